#!/usr/bin/env bash
# Hostile input through the real process in terminal mode: each case gives the
# exact notice and exit code, never hangs, and loses nothing it was given.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
bin=$1
root=$2
make_work
chmod 755 "$work"
with_fixture "$work"
headless

# run NAME CHOSEN-PATH EXPECTED-NOTICE EXPECTED-EXIT [PREFIX-COMMAND...]
# The chosen path is typed on standard input; every run has a time limit.
run() {
  local name=$1 chosen=$2 expected=$3 expected_code=$4 out code
  shift 4
  out=$(cd "${folder:-$work}" && printf '%s\n' "$chosen" |
        timeout 60 "$@" "$bin" 2>"$work/stderr")
  code=$?
  if [ "$out" != "$expected" ] || [ "$code" != "$expected_code" ]; then
    fail "$name: exit $code (want $expected_code)"
    echo "--- got";  printf '%s\n' "$out"
    echo "--- want"; printf '%s\n' "$expected"
    echo "--- stderr"; tail -c 2000 "$work/stderr"
  fi
}

# notice BASE COUNT [EXTRA-LINE...]: the summary the run prints.
notice() {
  local text="$banner"$'\n'"$1"$'\n'"$2 colors in gradient"
  shift 2
  for line in "$@"; do text+=$'\n'"$line"; done
  printf '%s' "$text"
}

unchanged() {  # unchanged NAME FILE COPY
  cmp -s "$2" "$3" || fail "$1: $2 changed"
}

# Only regular files are read: anything else is refused at once, no hang.
mkdir "$work/folder.json"
run "a directory" "$work/folder.json" \
  "$(notice "folder.inc not created " 0 "cannot open $work/folder.json: not a regular file")" 1
mkfifo "$work/pipe.json"
run "a FIFO" "$work/pipe.json" \
  "$(notice "pipe.inc not created " 0 "cannot open $work/pipe.json: not a regular file")" 1
run "/dev/zero" /dev/zero "$(notice "zero.inc not created " 0 "cannot open /dev/zero: not a regular file")" 1
run "/dev/urandom" /dev/urandom \
  "$(notice "urandom.inc not created " 0 "cannot open /dev/urandom: not a regular file")" 1
[ -e /dev/zero.inc ] || [ -e /dev/urandom.inc ] && fail "a file was written into /dev"
[ -e "$work/folder.inc" ] || [ -e "$work/pipe.inc" ] && fail "an include file was written"
[ -d "$work/folder.json" ] && [ -p "$work/pipe.json" ] || fail "directory or FIFO changed"

# Readers share: a lock another process holds on the gradient stops no run,
# and the gradient keeps its content.
cp "$work/sunset.json" "$work/locked.json"
cp "$work/sunset.json" "$work/locked.copy"
run "locked by another process" "$work/locked.json" \
  "$(notice "locked.inc created " 2)" 0 \
  flock --exclusive "$work/locked.json"
unchanged "locked" "$work/locked.json" "$work/locked.copy"
[ -f "$work/locked.inc" ] || fail "locked: no include file was written"

# A file we may not read. Root reads everything, so as root the run is made
# as an unprivileged user.
cp "$work/sunset.json" "$work/secret.json"
chmod 000 "$work/secret.json"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  elif command -v runuser >/dev/null; then
    as_user=(runuser -u nobody --)
  fi
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  run "no read permission" "$work/secret.json" \
    "$(notice "secret.inc not created " 0 "cannot open $work/secret.json: permission denied")" 1 \
    "${as_user[@]}"
else
  echo "SKIP no read permission: no way to run as an unprivileged user"
fi

# A 100 MB line comes back whole and the lines after it still count.
big="$work/long.json"
head -c 100000000 /dev/zero | tr '\0' 'a' >"$big"
printf '\r\n    "position": 0.5,\r\n    "color": "#FF8000",\r\n' >>"$big"
run "a 100 MB line" "$big" "$(notice "long.inc created " 1)" 0
[ "$(sed -n 8p "$work/long.inc")" = $'    [0.500   rgb <0.998, 0.503, 0.004>]\r' ] ||
  fail "100 MB line: wrong entry"

# Memory is bounded by the number of stops, not by the length of a line:
# the 100 MB line, in the gradient or in the table, fits in 40 MB. Address
# space limits do not work under AddressSanitizer, so that build skips them.
if sanitized "$bin"; then
  echo "SKIP memory limits: sanitized build"
else
  run "a 100 MB line in 40 MB" "$big" "$(notice "long.inc created " 1)" 0 \
    bash -c 'ulimit -v 40000 && exec "$0"'
  mkdir "$work/huge-table"
  { head -n 1 "$big"; cat "$work/hex-bin.txt"; } >"$work/huge-table/hex-bin.txt"
  # Line 1 is the long line: every code is found one line further down, and
  # FF, now on line 257, not at all.
  folder="$work/huge-table" run "a 100 MB table line in 40 MB" "$work/sunset.json" \
    "$(notice "sunset.inc created " 2 "1 color codes not found in hex-bin.txt (first in stop 2: #FF8000)")" 0 \
    bash -c 'ulimit -v 40000 && exec "$0"'
  grep -q $'^    \\[1.000   rgb <0.000, 0.507, 0.008>\\]\r$' "$work/sunset.inc" ||
    fail "huge table: entries not one line further down"
  rm -rf "$work/huge-table" "$work/sunset.inc"
fi
rm -f "$big"

# A million stops: all are counted and written, with the POV-Ray limit shown.
stop=$'    {\r\n    "position": 0.500000,\r\n    "color": "#1A2B3C",\r\n    "opacity": 1.000000\r\n    },\r'
{ printf '{\r\n    "stops": [\r\n'; yes "$stop" | head -n 5000000; printf '    ]\r\n}\r\n'; } \
  >"$work/million.json"
run "a million stops" "$work/million.json" \
  "$(notice "million.inc created " 1000000 \
      "POV-Ray accepts at most 256 colors per color_map")" 0
[ "$(wc -l <"$work/million.inc")" = 1000008 ] || fail "million: wrong line count"
[ "$(grep -c -x $'    \\[0.500   rgb <0.105, 0.172, 0.238>\\]\r' "$work/million.inc")" = 1000000 ] ||
  fail "million: not every entry as expected"
# Memory runs out with too many stops: a clear notice and exit 1, no crash,
# and the include file of that name is left as it was.
if ! sanitized "$bin"; then
  echo keep >"$work/million.inc"
  out=$(cd "$work" && printf '%s\n' "$work/million.json" |
        timeout 60 bash -c 'ulimit -v 15000 && exec "$0"' "$bin" 2>/dev/null)
  code=$?
  [ "$code" = 1 ] || fail "out of memory: exit $code"
  printf '%s\n' "$out" | grep -qx "cannot read all of $work/million.json: not enough memory" ||
    fail "out of memory: notice $out"
  # Nothing is written from a partial read, so no "cannot write" line
  # either: banner, name, count and the reason, four lines.
  [ "$(printf '%s\n' "$out" | wc -l)" = 4 ] || fail "out of memory: notice $out"
  [ "$(cat "$work/million.inc")" = keep ] || fail "out of memory: include file changed"
fi
rm -f "$work/million.json" "$work/million.inc"

# The include file cannot be written: a full device, a directory.
cp "$work/sunset.json" "$work/full.json"
ln -s /dev/full "$work/full.inc"
run "include on a full device" "$work/full.json" \
  "$(notice "full.inc not created " 2 "cannot write $work/full.inc: not a regular file")" 1
[ -L "$work/full.inc" ] || fail "full device: the link was replaced"
unchanged "full device" "$work/full.json" "$work/sunset.json"
cp "$work/sunset.json" "$work/taken.json"
mkdir "$work/taken.inc"
run "include is a directory" "$work/taken.json" \
  "$(notice "taken.inc not created " 2 "cannot write $work/taken.inc: not a regular file")" 1
[ -d "$work/taken.inc" ] && [ -z "$(ls -A "$work/taken.inc")" ] ||
  fail "directory include: the directory changed"

# A write that fails part way leaves the old include exactly as it was and
# no partial file beside it: past a file size limit (the signal it raises
# must not end the run) and on a full file system.
cp "$work/sunset.json" "$work/limited.json"
printf 'old include\r\n' >"$work/limited.inc"
run "file size limit" "$work/limited.json" \
  "$(notice "limited.inc not created " 2 "cannot write $work/limited.inc: file too large")" 1 \
  bash -c 'ulimit -f 0 && exec "$0"'
[ "$(cat "$work/limited.inc")" = $'old include\r' ] || fail "file size limit: include changed"
ls -A "$work" | grep -q '^\.tintgrove-' && fail "file size limit: a partial file was left"
small="$work/small"
mkdir "$small"
if mount -t tmpfs -o size=256k tmpfs "$small" 2>/dev/null; then
  cp "$work/hex-bin.txt" "$small/"
  { printf '{\r\n'; for i in $(seq 2000); do printf '    "position": 0.5,\r\n    "color": "#1A2B3C",\r\n'; done; printf '}\r\n'; } \
    >"$small/big.json"
  printf 'old include\r\n' >"$small/big.inc"
  # Fill what is left, so the new include cannot fit.
  head -c 1000000 /dev/zero >"$small/filler" 2>/dev/null
  folder="$small" run "disk full" "$small/big.json" \
    "$(notice "big.inc not created " 2000 "cannot write $small/big.inc: disk full")" 1
  [ "$(cat "$small/big.inc")" = $'old include\r' ] || fail "disk full: include changed"
  ls -A "$small" | grep -q '^\.tintgrove-' && fail "disk full: a partial file was left"
  umount "$small"
else
  echo "SKIP disk full: cannot mount a small file system here"
fi

# A gradient without stops makes no include: exit 1 and the reason.
printf '{\r\n    "stops": []\r\n}\r\n' >"$work/nostops.json"
run "no color stops" "$work/nostops.json" \
  "$(notice "nostops.inc not created " 0 "no color stops found in nostops.json")" 1

# Only "/" separates folders here: a backslash is part of the file name.
cp "$work/sunset.json" "$work/a\\b.json"
run "backslash in a name" "$work/a\\b.json" \
  "$(notice 'a\b.inc created ' 2 "declared as a_b")" 0
[ -f "$work/a\\b.inc" ] || fail "backslash: a\\b.inc not written"
[ -e "$work/b.inc" ] && fail "backslash: b.inc written"

# Names: bytes that are not UTF-8, UTF-8 beyond the code page, markup and
# quotes. The notice shows the name as given; the file lands next to it.
names=($'caf\xe9' 'grün' $'<b>"q" \'x\' &amp; y<b>')
declared=(caf_ gr_n _b__q___x___amp__y_b_)
for i in "${!names[@]}"; do
  name=${names[$i]}
  cp "$work/sunset.json" "$work/$name.json"
  run "name $name" "$work/$name.json" \
    "$(notice "$name.inc created " 2 "declared as ${declared[$i]}")" 0
  [ -f "$work/$name.inc" ] || fail "name $name: no include file"
  [ "$(sed -n 8p "$work/$name.inc" | tr -d '\r')" = '    [0.000   rgb <0.004, 0.004, 0.004>]' ] ||
    fail "name $name: wrong first entry"
done
# The header names the file in the code page; what it cannot show is a "?".
head -1 "$work/"$'caf\xe9'.inc | grep -q 'from caf?\.json' || fail "non-UTF-8 header"
head -1 "$work/grün.inc" | grep -q $'from gr\xfcn\\.json' || fail "code page header"

finish "hostile input: all cases passed"
