#!/usr/bin/env bash
# Packages: the committed icons, the Debian package from a Release build in
# build-package/ checked by lintian, installed and removed for real (as root),
# and the Windows zip and installer from a mingw-w64 build in
# build-package-win/, the installer installed, run and removed under Wine
# (tests/package/).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
start=$SECONDS

echo "-- icons"
bash "$root/tests/package/icon_check.sh" "$root"

echo "-- Debian package"
build=$root/build-package
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTINTGROVE_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DTINTGROVE_LINK_STATIC=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/tintgrove_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/tintgrove_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single .deb"; exit 1; }
# lintian: no error and no warning (the package's overrides say why a rule
# does not fit).
lintian_out=$(lintian --fail-on none "${debs[0]}" 2>&1)
lintian_out=$(grep -v '^running with root privileges' <<<"$lintian_out" || true)
echo "lintian: ${lintian_out:-nothing to say}"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then
  echo "FAIL lintian reports errors or warnings"
  exit 1
fi
bash "$root/tests/package/deb_install.sh" "${debs[0]}" "$root"

echo "-- Windows zip"
if command -v x86_64-w64-mingw32-g++ >/dev/null; then
  build=$root/build-package-win
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTINTGROVE_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)"
  rm -f "$build"/tintgrove-*.zip
  (cd "$build" && cpack -G ZIP)
  zips=("$build"/tintgrove-*.zip)
  [ ${#zips[@]} = 1 ] && [ -f "${zips[0]}" ] || { echo "cpack made no single .zip"; exit 1; }
  unzip -l "${zips[0]}"
  bash "$root/tests/package/windows_zip.sh" "${zips[0]}" "$root"

  echo "-- Windows installer"
  rm -f "$build"/tintgrove-*.msi
  cmake --build "$build" --target msi
  msis=("$build"/tintgrove-*.msi)
  [ ${#msis[@]} = 1 ] && [ -f "${msis[0]}" ] || { echo "no single .msi"; exit 1; }
  bash "$root/tests/package/windows_msi.sh" "${msis[0]}" "$root"
else
  echo "SKIP: no mingw-w64 compiler"
fi
echo "package stage: $((SECONDS - start)) s"
