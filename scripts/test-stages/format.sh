#!/usr/bin/env bash
# The tree as .clang-format and .editorconfig lay it out: C++ sources as
# clang-format writes them; every other text file without trailing blanks
# and with a final newline (data, fixtures and the corpus are kept byte for
# byte, as .editorconfig says). A file that is not fails the run, named.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
mapfile -t tracked < <(git ls-files)
bad=()
for file in "${tracked[@]}"; do
  [ -f "$file" ] || continue
  case "$file" in
    data/* | tests/corpus/* | tests/fuzz/corpus/* | tests/e2e/fixtures/* | *.png | *.ico) continue ;;
    *.cpp | *.h | *.c)
      clang-format --dry-run -Werror "$file" >/dev/null 2>&1 ||
        bad+=("$file: not as clang-format writes it (clang-format -i $file)") ;;
  esac
  case "$file" in *.md) continue ;; esac
  grep -qE '[[:space:]]$' "$file" && bad+=("$file: trailing blanks")
  [ ! -s "$file" ] || [ "$(tail -c1 "$file" | od -An -tx1 | tr -d ' ')" = 0a ] ||
    bad+=("$file: no newline at the end")
done
if [ ${#bad[@]} -gt 0 ]; then
  printf 'format: %s\n' "${bad[@]}"
  exit 1
fi
echo "format: ${#tracked[@]} files as .clang-format and .editorconfig lay them out"
