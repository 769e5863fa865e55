#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (scripts/packages.sh);
# does nothing when all are there.
set -euo pipefail
. "$(dirname "$0")/packages.sh"
mapfile -t missing < <(missing_packages "${build_packages[@]}" "${test_packages[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
  --no-install-recommends "${missing[@]}" >/dev/null
