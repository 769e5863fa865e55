#!/usr/bin/env bash
# File systems the include meets: a read-only one, and two whose inode
# numbers coincide, as those of two fresh tmpfs mounts do: a file on one is
# not the file with the same number on the other. Mounting needs root;
# without it the cases are skipped.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
bin=$1
root=$2
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
}
make_work
headless

# A small tmpfs at FOLDER; false when this system will not mount one.
mount_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o size=1m tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
}
if [ "$(id -u)" != 0 ] || ! mount_tmpfs "$work/probe"; then
  echo "SKIP file systems: cannot mount a tmpfs here"
  exit 0
fi

# run FOLDER CHOSEN-PATH EXPECTED-STDOUT EXPECTED-EXIT: a terminal run in
# FOLDER (which holds hex-bin.txt) with the path typed.
run() {
  local out code
  out=$(cd "$1" && printf '%s\n' "$2" | timeout 60 "$bin" 2>"$work/stderr"; echo "exit $?")
  if [ "$out" != "$3"$'\n'"exit $4" ]; then
    fail "got"$'\n'"$out"$'\n'"--- want"$'\n'"$3"$'\n'"exit $4"
    tail -c 1000 "$work/stderr"
  fi
}
converted="$banner"$'\n'"sunset.inc created "$'\n'"2 colors in gradient"

mkdir "$work/home"
cp "$root/data/hex-bin.txt" "$work/home/"

# ---- Read-only: the include can be neither created nor replaced ----
ro="$work/ro"
mount_tmpfs "$ro"
cp "$root/tests/e2e/fixtures/sunset.json" "$ro/"
cp "$root/tests/e2e/fixtures/sunset.json" "$ro/old.json"
printf 'old include\r\n' >"$ro/old.inc"
mount -o remount,ro "$ro"
case="read-only, new include"
run "$work/home" "$ro/sunset.json" \
  "$banner"$'\n'"sunset.inc not created "$'\n'"2 colors in gradient"$'\n'"cannot write $ro/sunset.inc: read-only file system" 1
case="read-only, old include"
run "$work/home" "$ro/old.json" \
  "$banner"$'\n'"old.inc not created "$'\n'"2 colors in gradient"$'\n'"cannot write $ro/old.inc: read-only file system" 1
[ "$(cat "$ro/old.inc")" = $'old include\r' ] || fail "old include changed"

# ---- Two file systems, one inode number ----
# The first file made on a fresh tmpfs gets the same number on each.
table="$work/table"
mount_tmpfs "$table"
cp "$root/data/hex-bin.txt" "$table/"
for first in json inc; do
  case="the $first file has the table's inode number on another file system"
  other="$work/other-$first"
  mount_tmpfs "$other"
  if [ "$first" = inc ]; then
    printf 'old include\r\n' >"$other/sunset.inc"
  fi
  cp "$root/tests/e2e/fixtures/sunset.json" "$other/"
  if [ "$(stat -c %i "$table/hex-bin.txt")" != "$(stat -c %i "$other/sunset.$first")" ]; then
    echo "SKIP $case: the numbers differ here"
    continue
  fi
  # Neither taken for the table: the gradient is not "in use", the old
  # include is replaced.
  run "$table" "$other/sunset.json" "$converted" 0
  cmp -s "$other/sunset.inc" "$root/tests/e2e/fixtures/sunset.inc" || fail "include bytes"
done

finish "file systems: all cases passed"
