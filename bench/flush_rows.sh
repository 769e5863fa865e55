#!/usr/bin/env bash
# What flushing the new include before it replaces the old one costs:
# tintgrove on a 256-stop gradient (bench/generate.py) replacing an include
# that is there, against creating one where none is (only a replacement is
# flushed), and the floor (bench/floor_batch.c) replacing it with and
# without the flush. All start with nothing left to write back (sync
# beforehand, outside the time); many runs each, one hyperfine run. The
# difference of tintgrove's medians is the flush's cost in tintgrove, the
# floor's the flush's own. Prints the row, also into bench/out/flush.md.
# A benchmark, never a test; bench/run.sh calls it.
#   bench/flush_rows.sh [RUNS]   (default 200)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
runs=${1:-200}
. "$root/bench/common.sh"
need hyperfine:hyperfine /usr/bin/python3:python3
build_tintgrove

enter_folder flush 256
"$bin" grad256.json >/dev/null
# The floor (bench/floor_batch.c) replacing the same include with and
# without the flush: what the flush alone costs on this file system.
cc -O2 -Wall -Wextra -o "$out/floor_batch" "$root/bench/floor_batch.c"
echo "$(stat -c %s grad256.inc) grad256.json" >floor.list

echo "== flush: 256 stops, $runs runs each, load average:$(uptime | sed 's/.*load average://')"
hyperfine -N --style basic --warmup 10 --runs "$runs" --export-json flush.times.json \
  --prepare "sh -c 'rm -f grad256.inc; sync'" -n create "$bin grad256.json" \
  --prepare "sync" -n replace "$bin grad256.json" \
  --prepare "sync" -n "floor replace" "$out/floor_batch hex-bin.txt floor.list" \
  --prepare "sync" -n "floor replace, flushed" "$out/floor_batch -f hex-bin.txt floor.list" \
  >/dev/null

"$python" - <<'PY' | tee "$out/flush.md"
import json, sys
results = {r["command"]: r for r in json.load(open("flush.times.json"))["results"]}
create, replace = results["create"], results["replace"]
for name, r in results.items():
    print("  %-24s median %6.2f ms  mean %6.2f ms  +- %5.2f ms  (%d runs)" % (
        name, r["median"] * 1000, r["mean"] * 1000, r["stddev"] * 1000, len(r["times"])),
        file=sys.stderr)
difference = replace["median"] - create["median"]
print("  the flush (replacing less creating, medians): %.2f ms" % (difference * 1000), file=sys.stderr)
floor = results["floor replace, flushed"]["median"] - results["floor replace"]["median"]
print("  the floor's flush (flushed replacement less replacement, medians): %.2f ms" % (floor * 1000),
      file=sys.stderr)
print("| 256 stops: replacing an include against creating one | %.2f ms | %.2f ms | %+.2f ms"
      " (the floor's flush alone: %+.2f ms) |" % (
    replace["median"] * 1000, create["median"] * 1000, difference * 1000, floor * 1000))
PY
