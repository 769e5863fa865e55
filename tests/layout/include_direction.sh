#!/usr/bin/env bash
# The floors include one way only, each from those below it:
#   textfile/base <- textfile/platform <- textfile <- gradient <- run
# base is what the whole program stands on (texts, block lists, storage),
# platform the seam to the operating system, textfile itself the line-file
# rules. A file that includes from a floor above its own fails the test,
# with its line; so does a source file that lies outside every floor.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
src=$1/src
check() {  # check FOLDER FORBIDDEN-PREFIX...
  local folder=$1 hits
  shift
  for forbidden in "$@"; do
    hits=$(grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\.\./)*$forbidden" \
             "$src/$folder"/*.h "$src/$folder"/*.cpp 2>/dev/null)
    if [ -n "$hits" ]; then
      fail "$folder/ includes $forbidden:"
      printf '%s\n' "$hits"
    fi
  done
}
# A file of textfile/ itself names its floor: textfile/x.h, not x.h.
textfile_own='textfile/[^/"]+[">]'
check textfile/base "$textfile_own" textfile/platform/ gradient/ run/
check textfile/platform "$textfile_own" gradient/ run/
check textfile gradient/ run/
check gradient run/
strays=$(cd "$src" && find . -type f \( -name '*.cpp' -o -name '*.h' \) |
         grep -vE '^\./(run|gradient|textfile|textfile/base|textfile/platform)/[^/]+$')
if [ -n "$strays" ]; then
  fail "files outside the floors:"
  printf '%s\n' "$strays"
fi
finish "include direction: textfile/base <- textfile/platform <- textfile <- gradient <- run"
