#!/usr/bin/env bash
# Where each row's time goes, in instructions, which do not change with the
# machine's load: callgrind on a Release build with symbols, per phase (the
# fixed-column scan, the JSON reading, the include's entries, the rest), for
# the four rows of bench/run.sh, and RapidJSON's own reading of the minified
# file (bench/json_floor.cpp: the file in memory, parsed in place, nothing
# kept), the least the JSON row can cost. Also the page faults of one run
# (perf stat, where it works). Run bench/run.sh first: it makes the files.
# A benchmark, never a test.
#   bench/instructions.sh [PROGRAM]   (default: this tree, built with symbols;
#                                      another build of the program to compare)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
build="$out/build-symbols"
for needed in "$out/grad256.json" "$out/grad1m.json" "$out/json-minified/stops1m.json" \
              "$out/batch/names"; do
  [ -e "$needed" ] ||
    { echo "bench/instructions.sh: $needed missing: run bench/run.sh first" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "bench/instructions.sh: needs valgrind" >&2; exit 1; }
if [ $# -ge 1 ]; then
  bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
else
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
    -DTINTGROVE_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target tintgrove >/dev/null
  bin="$build/tintgrove"
fi
c++ -std=c++20 -O2 -DNDEBUG -o "$out/json_floor" "$root/bench/json_floor.cpp"

# ROW FOLDER INPUT COMMAND...: the instructions of one run in FOLDER with
# standard input from INPUT, in total and per phase (inclusive, so a phase
# counts what it calls), and its page faults.
row() {
  local name=$1 folder=$2 input=$3
  shift 3
  (cd "$folder" && rm -f ./*.inc &&
    valgrind --tool=callgrind --callgrind-out-file="$out/$name.callgrind" "$@" \
      >/dev/null 2>"$out/$name.valgrind" <"$input")
  local faults=""
  if perf stat -e page-faults true >/dev/null 2>&1; then
    faults=$(cd "$folder" && rm -f ./*.inc &&
      perf stat -x, -o "$out/$name.perf" -e page-faults "$@" >/dev/null 2>&1 <"$input" &&
      grep page-faults "$out/$name.perf" | cut -d, -f1)
  fi
  callgrind_annotate --inclusive=yes "$out/$name.callgrind" 2>/dev/null |
    python3 -c '
import re, sys
name, faults = sys.argv[1], sys.argv[2]
phases = [("scan", "tintgrove::gradient::scan("), ("json", "tintgrove::json::read("),
          ("entries", "tintgrove::colorMap::write(")]
total, seen = 0, {}
for line in sys.stdin:
    m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+(\S.*)", line)
    if not m:
        continue
    count, where = int(m.group(1).replace(",", "")), m.group(2)
    if "PROGRAM TOTALS" in where:
        total = count
    for phase, symbol in phases:
        if symbol in where and phase not in seen:
            seen[phase] = count
rest = total - sum(seen.values())
shown = "  ".join("%s %.1fM" % (p, seen[p] / 1e6) for p, _ in phases if p in seen)
print("%-18s %8.1fM instructions: %s  rest %.1fM%s" % (
    name, total / 1e6, shown, rest / 1e6, ("  page faults " + faults) if faults else ""))
' "$name" "$faults"
}

printf '%s\n' "$out/grad256.json" >"$out/grad256.path"
printf '%s\n' "$out/grad1m.json" >"$out/grad1m.path"
row small "$out" "$out/grad256.path" "$bin"
row large "$out" "$out/grad1m.path" "$bin"
row json "$out/json-minified" /dev/null "$bin" stops1m.json
row columns "$out/json-editor" /dev/null "$bin" stops1m.json
mapfile -t names <"$out/batch/names"
row batch "$out/batch" /dev/null "$bin" "${names[@]}"
valgrind --tool=callgrind --callgrind-out-file="$out/json_floor.callgrind" \
  "$out/json_floor" "$out/json-minified/stops1m.json" 2>"$out/json_floor.valgrind"
printf '%-18s %8.1fM instructions (RapidJSON alone, in place, nothing kept)\n' "json floor" \
  "$(sed -n 's/.*refs: *//p' "$out/json_floor.valgrind" | tr -d , | awk '{print $1 / 1e6}')"
