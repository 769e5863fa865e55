#!/usr/bin/env bash
# The fitted modes against what they are held to: --srgb on 256 stops against
# cat on the same file (target at most 1.3x), and --srgb and --fit on
# 1,000,000 stops against the default conversion of the same file (target
# under 2x each; the fitting has to be near-linear in the stops). The
# gradients are bench/generate.py's (random colours, the editor's layout).
# Every timed run creates its include, as bench/run.sh's rows do. Prints the
# medians and each ratio beside its target, and the rows into
# bench/out/fit.md. A benchmark, never a test; bench/run.sh calls it.
#   bench/fit_rows.sh [RUNS-FOR-THE-LARGE-FILE]   (default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
runs_large=${1:-7}
runs_small=300
. "$root/bench/common.sh"
need hyperfine:hyperfine /usr/bin/python3:python3
build_tintgrove

enter_folder fit 256 1000000
unset DISPLAY WAYLAND_DISPLAY

echo "== fitted modes, load average at the start:$(uptime | sed 's/.*load average://')"
for mode in --srgb --fit; do "$bin" "$mode" grad1m.json | tail -n 1; done
"$bin" --srgb grad256.json | tail -n 1
hyperfine -N --style basic --warmup 20 --runs "$runs_small" --export-json small.times.json \
  --prepare "rm -f grad256.inc" \
  -n "srgb" "$bin --srgb grad256.json" \
  -n "default" "$bin grad256.json" \
  -n "cat" "cat grad256.json" >/dev/null
hyperfine -N --style basic --warmup 2 --runs "$runs_large" --export-json large.times.json \
  --prepare "rm -f grad1m.inc" \
  -n "default" "$bin grad1m.json" \
  -n "srgb" "$bin --srgb grad1m.json" \
  -n "fit" "$bin --fit grad1m.json" >/dev/null

"$python" - <<'PY' | tee "$out/fit.md"
import json, sys
def medians(path):
    return {r["command"]: r["median"] for r in json.load(open(path))["results"]}
small, large = medians("small.times.json"), medians("large.times.json")
ms = lambda s: ("%.2f ms" % (s * 1000)) if s < 0.1 else ("%.0f ms" % (s * 1000))
rows = [
    ("256 stops, --srgb against cat", small["srgb"], small["cat"], 1.3),
    ("1,000,000 stops, --srgb against the default", large["srgb"], large["default"], 2.0),
    ("1,000,000 stops, --fit against the default", large["fit"], large["default"], 2.0),
]
print("  256 stops: default %s" % ms(small["default"]), file=sys.stderr)
print("| row | fitted mode | against | ratio | target |")
print("|---|---|---|---|---|")
for label, mode, base, limit in rows:
    ratio = mode / base
    print("| %s | %s | %s | %.2fx | %s %.1fx: %s |" % (
        label, ms(mode), ms(base), ratio, "at most" if limit == 1.3 else "under", limit,
        "MET" if (ratio <= limit if limit == 1.3 else ratio < limit) else "MISSED"))
PY
echo "bench: load average at the end:$(uptime | sed 's/.*load average://')"
