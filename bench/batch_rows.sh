#!/usr/bin/env bash
# A whole library in one call: tintgrove on 10,000 generated gradients of 2
# to 40 stops (bench/generate_batch.py, seeded) beside the floor for the same
# file work (bench/floor_batch.c), for creation (no include yet: the
# includes are deleted before every timed run) and for replacement (every
# include there; the floor also flushes before each rename, as a safe
# replacement must). The runs are paired and interleaved (bench/paired.c):
# a disk whose flushes slow down for a while weighs on every command alike. Then tintgrove's peak memory on 10,000
# and 100,000 files. Prints medians, ratios and MET or MISSED beside each
# target, and Markdown rows (also in bench/out/batch.md). A benchmark,
# never a test. bench/run.sh calls it; it also runs on its own.
#   bench/batch_rows.sh [RUNS]   (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
runs=${1:-10}
count=10000
many=100000
mkdir -p "$out"

. "$root/bench/common.sh"
need /usr/bin/time:time /usr/bin/python3:python3 cc:gcc
build_tintgrove
cc -O2 -Wall -Wextra -o "$out/floor_batch" "$root/bench/floor_batch.c"
cc -O2 -Wall -Wextra -o "$out/paired" "$root/bench/paired.c"

# A library folder: COUNT gradients, the table, and tintgrove's includes made
# once, whose sizes the floor writes ("BYTES NAME.json" per line in
# floor.list), so both write the same bytes.
library() {  # FOLDER COUNT
  local folder=$1 n=$2
  if [ "$(find "$folder" -maxdepth 1 -name 'g*.json' 2>/dev/null | wc -l)" -ne "$n" ]; then
    "$python" "$root/bench/generate_batch.py" "$n" "$folder"
  fi
  cp "$root/data/hex-bin.txt" "$folder/"
  (cd "$folder" && find . -maxdepth 1 -name 'g*.json' -printf '%P\n' | sort >names &&
    xargs "$bin" <names >/dev/null 2>&1 &&
    sed 's/\.json$/.inc/' names | xargs stat -c '%s %n' | sed 's/\.inc$/.json/' >floor.list)
  [ "$(wc -l <"$folder/floor.list")" -eq "$n" ] ||
    { echo "bench: tintgrove did not make $n includes in $folder" >&2; exit 1; }
}
library "$out/batch" "$count"
cd "$out/batch"
# The file names go to both programs without a shell: no glob, no shell
# start in the times.
mapfile -t names <names

echo "bench: $(nproc) cores, load average at the start:$(uptime | sed 's/.*load average://')"
echo "== $count gradients ($(du -sk . | cut -f1) KB on disk, $(cat g*.json | wc -c) bytes), $runs rounds each"
# Nothing of the last run left to write back before a timed run starts.
# Each command's median wall-clock time, one line each, in order.
"$out/paired" "$runs+1" "sh:rm -f g*.inc .g*.inc.new; sync" \
  "$bin" "${names[@]}" ";" "$out/floor_batch" hex-bin.txt floor.list |
  wall_medians >create.medians
"$out/paired" "$runs+1" "sh:sync" \
  "$bin" "${names[@]}" ";" "$out/floor_batch" -f hex-bin.txt floor.list \
  ";" "$out/floor_batch" hex-bin.txt floor.list |
  wall_medians >replace.medians

# Peak resident memory: one call on every file, and find's calls of as many
# files as fit (each call's own argument list then stays the same size).
# The target (the same peak within 10% on 100,000 files as on 10,000) is
# compared on the one call's peak less its argument list: the kernel copies
# the argument strings and their pointers onto the new program's stack,
# where they are resident before the program runs a line, about 21 bytes a
# file here (2 MB for 100,000), which no program given its files as
# arguments can help. The peak as measured is printed beside it, and find's
# largest call, whose list stays small, shows the same without subtracting.
library "$out/batch100k" "$many"
peak() {  # FOLDER N: "ONE-CALL-KB ARGUMENT-BYTES FIND-MAX-KB"
  local folder=$1 n=$2 one args most
  one=$(cd "$folder" && ulimit -s 65536 && mapfile -t list <names &&
    /usr/bin/time -o "$out/batch.rss" -f %M "$bin" "${list[@]}" >/dev/null 2>&1 &&
    tail -n 1 "$out/batch.rss")
  # Argument strings and their pointers, the kernel's copy on the stack.
  args=$(awk '{ bytes += length($0) + 1 + 8 } END { print bytes }' "$folder/names")
  most=$(cd "$folder" && find . -maxdepth 1 -name 'g*.json' -exec \
    /usr/bin/time -a -o "$out/batch.find.rss.$n" -f %M "$bin" {} + >/dev/null 2>&1;
    sort -n "$out/batch.find.rss.$n" | tail -n 1; rm -f "$out/batch.find.rss.$n")
  echo "$one $args $most"
}
read -r one10 args10 find10 < <(peak "$out/batch" "$count")
read -r one100 args100 find100 < <(peak "$out/batch100k" "$many")

"$python" - "$count" "$one10" "$args10" "$find10" "$one100" "$args100" "$find100" <<'PY' | tee "$out/batch.md"
import json, sys
count = int(sys.argv[1])
one10, args10, find10, one100, args100, find100 = map(int, sys.argv[2:])
def load(name, commands):
    medians = [float(line) / 1000 for line in open(name + ".medians")]
    assert len(medians) == len(commands), name
    return dict(zip(commands, medians))
create = load("create", ["tintgrove", "floor"])
replace = load("replace", ["tintgrove", "floor with flush", "floor without flush"])
def target(label, value, how, limit):
    met = value >= limit if how == ">=" else value <= limit
    print("  target %-40s %6.2f  %s %-4s %s" % (label + ":", value, how, limit,
          "MET" if met else "MISSED"), file=sys.stderr)
for title, medians in (("creation", create), ("replacement", replace)):
    print("%s:" % title, file=sys.stderr)
    for command, seconds in medians.items():
        print("  %-20s %8.1f ms %6.2fx" % (command, seconds * 1000, medians["tintgrove"] / seconds),
              file=sys.stderr)
target("creation: tintgrove / floor", create["tintgrove"] / create["floor"], "<=", 1.0)
target("replacement: tintgrove / floor with flush",
       replace["tintgrove"] / replace["floor with flush"], "<=", 1.0)
kb = lambda k: "%.1f MB" % (k * 1024 / 1e6)
less10, less100 = one10 - args10 / 1024, one100 - args100 / 1024
print("peak RSS, one call: %s on 10,000 files, %s on 100,000 as measured (%.2fx); less the"
      " argument lists (%s and %s): %s and %s; find -exec +, largest call: %s and %s (%.2fx)"
      % (kb(one10), kb(one100), one100 / one10, kb(args10 / 1024), kb(args100 / 1024),
         kb(less10), kb(less100), kb(find10), kb(find100), find100 / find10), file=sys.stderr)
target("peak RSS 100,000 / 10,000 files, one call, less the argument lists", less100 / less10,
       "<=", 1.1)
ms = lambda s: "%.0f ms" % (s * 1000)
print("| %s gradients, 2 to 40 stops, creation | %s | %s (%.2fx) | %s, %s on 100,000"
      " (%s and %s less the argument lists) |" % (
    format(count, ","), ms(create["tintgrove"]), ms(create["floor"]),
    create["tintgrove"] / create["floor"], kb(one10), kb(one100), kb(less10), kb(less100)))
print("| %s gradients, 2 to 40 stops, replacement | %s | %s with flush (%.2fx); %s without | |" % (
    format(count, ","), ms(replace["tintgrove"]), ms(replace["floor with flush"]),
    replace["tintgrove"] / replace["floor with flush"], ms(replace["floor without flush"])))
PY
echo "bench: load average at the end:$(uptime | sed 's/.*load average://')"
