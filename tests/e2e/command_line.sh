#!/usr/bin/env bash
# The command line and the prompt as people use them: files given as
# arguments, the options, pasted paths, and where hex-bin.txt is found.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
bin=$1
root=$2
# Where the build installs hex-bin.txt: the last place it is looked for.
datadir=$3
fixtures=$root/tests/e2e/fixtures
make_work
headless
# same_entries FILE: the color_map of FILE is the fixture's (the name and the
# header lines differ with the file's name).
same_entries() { cmp -s <(tail -n +7 "$1") <(tail -n +7 "$fixtures/sunset.inc"); }

# check NAME EXPECTED-EXIT EXPECTED-STDOUT-FILE: compares what the last run
# left in $work/out, $work/err and $code.
check() {
  if [ "$code" != "$2" ] || ! cmp -s "$work/out" "$3"; then
    fail "$1: exit $code (want $2)"
    echo "--- got"; cat "$work/out"; echo "--- want"; cat "$3"; echo "--- stderr"; cat "$work/err"
  fi
}

mkdir "$work/elsewhere"
with_fixture "$work/data"
cp "$fixtures/sunset.json" "$work/data/second.json"
cd "$work/data"

# Several files, in order, one summary each, nothing asked: a missing one
# among them makes the exit code 1 and the others are still converted.
timeout 20 "$bin" sunset.json missing.json "$work/data/second.json" </dev/null \
  >"$work/out" 2>"$work/err"
code=$?
printf '%s\n' "$banner" "sunset.inc created " "2 colors in gradient" \
  "$banner" "missing.inc not created " "0 colors in gradient" \
  "cannot open $work/data/missing.json: not found" \
  "$banner" "second.inc created " "2 colors in gradient" >"$work/want"
check "several files" 1 "$work/want"
cmp -s sunset.inc "$fixtures/sunset.inc" || fail "several files: sunset.inc differs"
same_entries second.inc || fail "several files: second.inc differs"
[ -s "$work/err" ] && fail "several files: something was asked: $(cat "$work/err")"
rm -f sunset.inc second.inc

timeout 20 "$bin" sunset.json >"$work/out" 2>"$work/err" </dev/null
code=$?
printf '%s\n' "$banner" "sunset.inc created " "2 colors in gradient" >"$work/want"
check "one good file" 0 "$work/want"

# Many files in one call, each converted as the arguments are walked: an
# option after the files still applies to all of them, and an unknown one
# after them converts none; each file has its own summary, in order, the
# failed ones among them (here the 3rd and the 11th) too, and the exit code
# is 1. With --desktop (no desktop here: its one notice goes to standard
# output) the notice shows the first eight and counts the other four, one
# of them not converted.
mkdir "$work/many"
cp hex-bin.txt "$work/many/"
many=()
for i in 01 02 03 04 05 06 07 08 09 10 11 12; do
  many+=("g$i.json")
  [ "$i" = 03 ] || [ "$i" = 11 ] || cp sunset.json "$work/many/g$i.json"
done
cd "$work/many"
timeout 20 "$bin" "${many[0]}" "${many[1]}" --colour </dev/null >"$work/out" 2>"$work/err"
code=$?
: >"$work/want"
check "unknown option after the files" 2 "$work/want"
[ -e g01.inc ] || [ -e g02.inc ] && fail "unknown option after the files: a file was converted"
timeout 20 "$bin" "${many[@]}" --srgb </dev/null >"$work/out" 2>"$work/err"
code=$?
for i in 01 02 03 04 05 06 07 08 09 10 11 12; do
  if [ "$i" = 03 ] || [ "$i" = 11 ]; then
    printf '%s
' "$banner" "g$i.inc not created " "0 colors in gradient" \
      "cannot open $work/many/g$i.json: not found"
  else
    printf '%s
' "$banner" "g$i.inc created " "2 colors in gradient" "colors written as srgb"
  fi
done >"$work/want"
check "twelve files, two missing" 1 "$work/want"
# FF8000's orange in linear light (128 / 255 is 0.215861): the srgb entries.
srgb_end='    [1.000   rgb <1.000000, 0.215861, 0.000000>]'
grep -qF "$srgb_end" g01.inc && grep -qF "$srgb_end" g12.inc ||
  fail "twelve files: --srgb after the files did not reach them all"
rm -f g*.inc
timeout 20 "$bin" --desktop "${many[@]}" </dev/null >"$work/out" 2>"$work/err"
code=$?
{
  echo "$banner"
  for i in 01 02 03 04 05 06 07 08; do
    [ "$i" = 01 ] || echo
    if [ "$i" = 03 ]; then
      printf '%s
' "g03.inc not created " "0 colors in gradient" \
        "cannot open $work/many/g03.json: not found"
    else
      printf '%s
' "g$i.inc created " "2 colors in gradient"
    fi
  done
  printf '\n%s\n' "and 4 more files, 1 of them not converted"
} >"$work/want"
check "twelve files in one notice" 1 "$work/want"
[ "$(ls g*.inc | wc -l)" = 10 ] || fail "twelve files in one notice: not ten includes: $(ls)"
cd "$work/data"

# The options: help and version on standard output, exit 0; an unknown
# option one line on standard error, exit 2, nothing converted.
timeout 20 "$bin" --help >"$work/out" 2>"$work/err" </dev/null
code=$?
[ "$code" = 0 ] || fail "--help: exit $code"
grep -q '^Usage: tintgrove' "$work/out" && grep -q 'hex-bin.txt' "$work/out" &&
  grep -q 'Exit status' "$work/out" || fail "--help: $(cat "$work/out")"
grep -qx -- '  --srgb      write srgb colours, for scenes with assumed_gamma 1.0' "$work/out" ||
  fail "--help: no --srgb line"
# GNU style, the version as the project declares it.
version=$(sed -n 's/^project(Tintgrove VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
timeout 20 "$bin" --version >"$work/out" 2>"$work/err" </dev/null
code=$?
printf '%s\n' "tintgrove $version" "Copyright (c) 2026 the Tintgrove authors" \
  "License: MIT <https://opensource.org/licenses/MIT>" \
  "This is free software: you are free to change and redistribute it." \
  "There is NO WARRANTY, to the extent permitted by law." >"$work/want"
check "--version" 0 "$work/want"
# Neither may look successful when its text cannot be written.
for option in --help --version; do
  timeout 20 "$bin" "$option" >/dev/full 2>"$work/err" </dev/null
  code=$?
  [ "$code" = 1 ] || fail "$option to a full device: exit $code"
done
rm -f sunset.inc
timeout 20 "$bin" --colour sunset.json >"$work/out" 2>"$work/err" </dev/null
code=$?
: >"$work/want"
check "unknown option" 2 "$work/want"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q -- '--colour' "$work/err" ||
  fail "unknown option: $(cat "$work/err")"
[ -e sunset.inc ] && fail "unknown option: a file was converted"
# After "--" a name that starts with "-" is a file.
cp sunset.json ./-dash.json
timeout 20 "$bin" -- -dash.json >"$work/out" 2>"$work/err" </dev/null
code=$?
printf '%s\n' "$banner" "-dash.inc created " "2 colors in gradient" "declared as _dash" >"$work/want"
check "a file after --" 0 "$work/want"

# The prompt takes what people paste: quotes, ~/ and file:// URIs.
mkdir "$work/home" && cp sunset.json "$work/home/my sunset.json"
for answer in "'$work/home/my sunset.json'" "\"$work/home/my sunset.json\"" \
              "~/my sunset.json" "file://${work// /%20}/home/my%20sunset.json"; do
  rm -f "$work/home/my sunset.inc"
  printf '%s\n' "$answer" | HOME=$work/home timeout 20 "$bin" >"$work/out" 2>"$work/err"
  code=$?
  printf '%s\n' "$banner" "my sunset.inc created " "2 colors in gradient" \
    "declared as my_sunset" >"$work/want"
  check "pasted $answer" 0 "$work/want"
  same_entries "$work/home/my sunset.inc" || fail "pasted $answer: include"
done

# hex-bin.txt: the working folder first, then the program's own folder; the
# notice says where it looked when it is nowhere.
mkdir "$work/program"
cp "$bin" "$work/program/tintgrove"
cp sunset.json "$work/elsewhere/"
cd "$work/elsewhere"
timeout 20 "$work/program/tintgrove" sunset.json >"$work/out" 2>"$work/err" </dev/null
code=$?
grep -q "^cannot open hex-bin.txt: not found in the working folder, $work/program" "$work/out" &&
  [ "$code" = 1 ] || fail "no table anywhere: exit $code: $(cat "$work/out")"
# Every place looked in, the installed data folder last.
grep -qxF "cannot open hex-bin.txt: not found in the working folder, $work/program, $datadir" \
  "$work/out" || fail "no table anywhere: the places looked in: $(cat "$work/out")"
# A table beside the program, with every code one line further down.
{ printf 'zz\r\n'; cat "$root/data/hex-bin.txt"; } >"$work/program/hex-bin.txt"
timeout 20 "$work/program/tintgrove" sunset.json >"$work/out" 2>"$work/err" </dev/null
code=$?
printf '%s\n' "$banner" "sunset.inc created " "2 colors in gradient" \
  "1 color codes not found in hex-bin.txt (first in stop 2: #FF8000)" >"$work/want"
check "table beside the program" 0 "$work/want"
grep -q '0.000, 0.507, 0.008' sunset.inc || fail "table beside the program: not the program's table"
# One in the working folder wins.
cp "$root/data/hex-bin.txt" .
timeout 20 "$work/program/tintgrove" sunset.json >"$work/out" 2>"$work/err" </dev/null
code=$?
printf '%s\n' "$banner" "sunset.inc created " "2 colors in gradient" >"$work/want"
check "table in the working folder" 0 "$work/want"
cmp -s sunset.inc "$fixtures/sunset.inc" || fail "table in the working folder: include differs"

# Standard output a pipe whose reader is gone: the write fails (no SIGPIPE
# ends the run), standard error says so, exit 1, and the include is written
# all the same.
cd "$work/data"
rm -f sunset.inc
python3 - "$bin" "$work" <<'PYTHON'
import os, subprocess, sys
bin, work = sys.argv[1], sys.argv[2]
failures = 0
for name, args, stdin in (("cancel", [], b"\n"), ("argument", ["sunset.json"], b""),
                          ("prompt", [], b"sunset.json\n")):
    read_end, write_end = os.pipe()
    os.close(read_end)
    run = subprocess.run([bin] + args, input=stdin, stdout=write_end,
                         stderr=subprocess.PIPE, timeout=20)
    os.close(write_end)
    if run.returncode != 1 or b"cannot write the notice" not in run.stderr:
        print("FAIL closed pipe, %s: exit %d, stderr %r" % (name, run.returncode, run.stderr))
        failures += 1
sys.exit(failures)
PYTHON
[ $? = 0 ] || failures=$((failures + 1))
cmp -s sunset.inc "$fixtures/sunset.inc" || fail "closed pipe: the include was not written"

finish "command line: all cases passed"
