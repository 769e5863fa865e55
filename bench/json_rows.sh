#!/usr/bin/env bash
# The JSON reading against the fixed-column scan, for the same 1,000,000
# stops: the editor's layout (bench/generate.py) and that gradient minified to
# one line (bench/minify.py). Both converted in runs paired and
# interleaved, each include checked against the other, then the peak memory of each. Targets:
# the JSON file within 1.5x the time of the editor's layout, and peak memory
# within 0.75x its own size. A benchmark, never a test.
#   bench/json_rows.sh [RUNS]   (default 5; twice as many rounds, and one)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
runs=${1:-5}
mkdir -p "$out/json-editor" "$out/json-minified"
[ -x /usr/bin/time ] && command -v cc >/dev/null ||
  { echo "bench: needs GNU time and a C compiler (bench/run.sh installs them)" >&2; exit 1; }
. "$root/bench/common.sh"

cmake -S "$root" -B "$out/build" -DCMAKE_BUILD_TYPE=Release -DTINTGROVE_TESTS=OFF >/dev/null
cmake --build "$out/build" -j2 >/dev/null
bin="$out/build/tintgrove"
cc -O2 -Wall -Wextra -o "$out/paired" "$root/bench/paired.c"

editor="$out/json-editor/stops1m.json"
minified="$out/json-minified/stops1m.json"
[ -f "$editor" ] || "$python" "$root/bench/generate.py" 1000000 "$editor"
[ -f "$minified" ] || "$python" "$root/bench/minify.py" "$editor" "$minified"
cp "$root/data/hex-bin.txt" "$out/json-editor/"
cp "$root/data/hex-bin.txt" "$out/json-minified/"

# Same include from both before anything is timed; the minified one is read
# as JSON.
(cd "$out/json-editor" && "$bin" stops1m.json >/dev/null)
(cd "$out/json-minified" && "$bin" stops1m.json | grep -q "read as JSON") ||
  { echo "bench: the minified file was not read as JSON" >&2; exit 1; }
cmp "$out/json-editor/stops1m.inc" "$out/json-minified/stops1m.inc" ||
  { echo "bench: the two includes differ" >&2; exit 1; }

unset DISPLAY WAYLAND_DISPLAY
editor_size=$(stat -c %s "$editor")
minified_size=$(stat -c %s "$minified")
echo "== 1,000,000 stops: editor layout $editor_size bytes, one line of JSON" \
     "$minified_size bytes, $runs runs each"
# Every run creates its include, as in bench/run.sh's rows: replacing one
# adds the flush of 41 MB, whose time the disk decides. The runs are paired
# and interleaved (bench/paired.c), so that a change of the machine's speed
# weighs on both alike; each gradient is named on the command line, its
# include written beside it (the table is the working folder's).
(cd "$out/json-editor" &&
  "$out/paired" "$((runs * 2 + 1))+2" "$out/json-editor/stops1m.inc:$out/json-minified/stops1m.inc" \
    "$bin" "$editor" ";" "$bin" "$minified") |
  wall_medians >"$out/json.medians"
[ "$(wc -l <"$out/json.medians")" -eq 2 ] || { echo "bench: the paired runs failed" >&2; exit 1; }
rss() {  # peak resident set of one conversion, in KiB
  (cd "$1" && /usr/bin/time -f %M "$bin" stops1m.json 2>&1 >/dev/null | tail -1)
}
editor_rss=$(rss "$out/json-editor")
minified_rss=$(rss "$out/json-minified")
"$python" - "$out/json.medians" "$editor_size" "$minified_size" "$editor_rss" \
  "$minified_rss" <<'PY'
import sys
times, editor_size, minified_size, editor_rss, minified_rss = sys.argv[1:]
median = dict(zip(("columns", "json"), (float(line) / 1000 for line in open(times))))
editor_rss, minified_rss = int(editor_rss) * 1024, int(minified_rss) * 1024
print("columns (editor layout) %8.1f ms   peak RSS %6.1f MB (%.2fx its file)" % (
    median["columns"] * 1000, editor_rss / 1e6, editor_rss / int(editor_size)))
print("json (one line)         %8.1f ms   peak RSS %6.1f MB (%.2fx its file)" % (
    median["json"] * 1000, minified_rss / 1e6, minified_rss / int(minified_size)))
for label, value, limit in [("json / columns time", median["json"] / median["columns"], 1.5),
                            ("json peak RSS / file size", minified_rss / int(minified_size), 0.75)]:
    print("  target %-26s %5.2f  <= %-4s %s" % (label + ":", value, limit,
          "MET" if value <= limit else "MISSED"))
PY
