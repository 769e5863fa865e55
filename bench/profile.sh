#!/usr/bin/env bash
# Where tintgrove's time goes beside the floor's on the 1,000,000-stop
# gradient: both sampled with `perf record -e cpu-clock` (works where the
# machine has no hardware counters, as on a VM), then per symbol, user and
# kernel, in milliseconds per run, tintgrove less the floor. A benchmark,
# never a test. Run bench/run.sh first: it builds both and makes the file.
#   bench/profile.sh [RUNS]   (default 8)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
runs=${1:-8}
rate=20000

for needed in "$out/build/tintgrove" "$out/floor" "$out/grad1m.json" "$out/grad1m.inc"; do
  [ -e "$needed" ] || { echo "bench/profile.sh: $needed missing: run bench/run.sh first" >&2; exit 1; }
done
if ! command -v perf >/dev/null; then
  echo "bench: installing linux-perf with apt-get (missing here)"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
    --no-install-recommends linux-perf >/dev/null
fi

cd "$out"
bytes=$(stat -c %s grad1m.inc)
profile() {  # NAME COMMAND...: samples per symbol into NAME.symbols
  local name=$1
  shift
  perf record -q -e cpu-clock -F "$rate" -o "$name.perf" -- \
    sh -c 'n=$1; shift; i=0; while [ $i -lt $n ]; do "$@" >/dev/null 2>&1; i=$((i+1)); done' \
    sh "$runs" "$@"
  perf script -i "$name.perf" -F ip,sym 2>/dev/null | awk '{print $2}' | sort | uniq -c \
    >"$name.symbols"
}
profile tintgrove ./build/tintgrove grad1m.json
profile floor ./floor grad1m.json floor.inc "$bytes"

python3 - "$runs" "$rate" <<'PY'
import sys
runs, rate = int(sys.argv[1]), int(sys.argv[2])
def load(name):
    counts = {}
    for line in open(name + ".symbols"):
        count, _, symbol = line.strip().partition(" ")
        counts[symbol or "?"] = counts.get(symbol or "?", 0) + int(count)
    return counts
ms = lambda samples: samples * 1000.0 / rate / runs
t, f = load("tintgrove"), load("floor")
print("per run: tintgrove %.1f ms sampled, floor %.1f ms sampled (%d runs each)"
      % (ms(sum(t.values())), ms(sum(f.values())), runs))
print("%10s %10s %10s  %s" % ("extra ms", "tintgrove", "floor", "symbol"))
rows = sorted(set(t) | set(f), key=lambda s: t.get(s, 0) - f.get(s, 0), reverse=True)
for symbol in rows[:15]:
    a, b = t.get(symbol, 0), f.get(symbol, 0)
    print("%10.1f %10.1f %10.1f  %s" % (ms(a - b), ms(a), ms(b), symbol[:90]))
PY
