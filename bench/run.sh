#!/usr/bin/env bash
# Benchmarks tintgrove on generated gradients (256 and 1,000,000 stops)
# against what the file rules alone cost (the floor: bench/floor.c), against
# cat, and against two peers that write the same include file (mawk and
# Python). Prints hyperfine medians, every ratio beside its target with MET or
# MISSED, peak memory, and a Markdown table for the README (also written to
# bench/out/performance.md). A benchmark, never a test.
#   bench/run.sh [RUNS-FOR-THE-LARGE-FILE]   (default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
runs_large=${1:-7}
runs_small=300
mkdir -p "$out"

. "$root/bench/common.sh"
need hyperfine:hyperfine /usr/bin/time:time mawk:mawk /usr/bin/python3:python3 cc:gcc \
  taskset:util-linux
build_tintgrove
cc -O2 -Wall -Wextra -o "$out/floor" "$root/bench/floor.c"
cc -O2 -Wall -Wextra -pthread -o "$out/handoff_floor" "$root/bench/handoff_floor.c"
cc -O2 -Wall -Wextra -o "$out/paired" "$root/bench/paired.c"

cp "$root/data/hex-bin.txt" "$out/"
mkdir -p "$out/awk" "$out/py"
[ -f "$out/grad256.json" ] || "$python" "$root/bench/generate.py" 256 "$out/grad256.json"
[ -f "$out/grad1m.json" ] || "$python" "$root/bench/generate.py" 1000000 "$out/grad1m.json"

cd "$out"
unset DISPLAY WAYLAND_DISPLAY
echo "bench: $(nproc) cores, load average at the start:$(uptime | sed 's/.*load average://')"
rows=()
for name in grad256 grad1m; do
  file="$out/$name.json"
  size=$(stat -c %s "$file")
  printf '%s\n' "$file" >"$name.path"
  tintgrove="$bin < $name.path > /dev/null 2>&1"
  awk_peer="mawk -v table=hex-bin.txt -v out=awk/$name.inc -v base=$name -f $root/bench/peer.awk $file"
  py_peer="$python $root/bench/peer.py hex-bin.txt $file py/$name.inc"

  # Same include file from all three before anything is timed.
  eval "$tintgrove"; eval "$awk_peer"; eval "$py_peer"
  cmp "$name.inc" "awk/$name.inc" && cmp "$name.inc" "py/$name.inc" ||
    { echo "the peers disagree with tintgrove on $name" >&2; exit 1; }

  # The file rules' input and output alone: the gradient read and as many
  # bytes as the include file has written, 4096 bytes per call.
  inc_bytes=$(stat -c %s "$name.inc")
  floor="./floor $file floor.inc $inc_bytes"
  # The same calls made on a second thread, as tintgrove makes a long
  # file's, and nothing else: what the handing over alone costs.
  handoff=(-n handoff "exec ./handoff_floor $file floor.inc $inc_bytes")
  [ "$name" = grad1m ] || handoff=()

  if [ "$name" = grad256 ]; then
    # A run takes a few milliseconds: many runs, after a warm-up, so that
    # the ratio to cat holds still.
    runs=$runs_small warmup=20
  else
    runs=$runs_large warmup=2
  fi
  # Standard input comes from a file, which needs a shell: each command
  # replaces the shell (exec) and hyperfine subtracts the shell's own start,
  # which it measures, so every row is one process of the command, cat's too.
  echo "== $name.json: $size bytes, $runs runs each (warm-up $warmup)," \
       "through sh -c 'exec ...', the shell's start subtracted"
  # Every run creates its include (none there before it): replacing an old
  # one adds the flush that keeps it safe, which bench/flush_rows.sh times
  # on its own, beside the floor's own flush.
  hyperfine --style basic --warmup "$warmup" --runs "$runs" \
    --prepare "rm -f $name.inc floor.inc awk/$name.inc py/$name.inc" \
    --export-json "$name.times.json" \
    -n tintgrove "exec $tintgrove" -n floor "exec $floor" "${handoff[@]}" \
    -n cat "exec cat $file > /dev/null" \
    -n mawk "exec $awk_peer" -n python "exec $py_peer" >/dev/null

  # The large row's ratios from runs paired and interleaved (bench/paired.c):
  # hyperfine runs each command's in one block, and a change of the
  # machine's speed between blocks (on a VM, one virtual core may run the
  # same calls a third slower than the other for minutes) would weigh on
  # one command only. The gradient is named on the command line here, which
  # converts it as the dialog does.
  if [ "$name" = grad1m ]; then
    "$out/paired" "$((runs * 2 + 1))+2" "$name.inc:floor.inc" \
      "$bin" "$file" ";" ./floor "$file" floor.inc "$inc_bytes" ";" \
      ./handoff_floor "$file" floor.inc "$inc_bytes" |
      wall_medians >"$name.paired.medians"
    # The floor on each core in turn: this VM's two are not alike, and
    # which one a run lands on sets the floor.
    rm -f "$name.cores.medians"
    if [ "$(nproc)" -ge 2 ]; then
      "$out/paired" "$((runs * 2 + 1))+2" floor.inc \
        "$(command -v taskset)" -c 0 ./floor "$file" floor.inc "$inc_bytes" ";" \
        "$(command -v taskset)" -c 1 ./floor "$file" floor.inc "$inc_bytes" |
        wall_medians >"$name.cores.medians"
    fi
  fi

  # Peak resident memory of each conversion.
  for tool in tintgrove mawk python; do
    case $tool in
      tintgrove) command=(sh -c "$tintgrove") ;;
      mawk) command=(sh -c "$awk_peer") ;;
      python) command=(sh -c "$py_peer") ;;
    esac
    /usr/bin/time -v "${command[@]}" 2>&1 >/dev/null |
      sed -n 's/.*Maximum resident set size (kbytes): //p' >"$name.$tool.rss"
  done

  rows+=("$("$python" - "$name" "$size" <<'PY'
import json, sys
name, size = sys.argv[1], int(sys.argv[2])
results = json.load(open(name + ".times.json"))["results"]
median = {r["command"]: r["median"] for r in results}
base = median["tintgrove"]
print("%-10s %10s %14s %s" % ("command", "median", "to tintgrove", "peak RSS"), file=sys.stderr)
for command, seconds in median.items():
    try:
        rss = int(open("%s.%s.rss" % (name, command)).read()) * 1024
        shown = "%.1f MB (%.2fx the file)" % (rss / 1e6, rss / size)
    except (FileNotFoundError, ValueError):
        shown = ""
    print("%-10s %7.2f ms %13.2fx %s" % (command, seconds * 1000, seconds / base, shown),
          file=sys.stderr)
rss = int(open(name + ".tintgrove.rss").read()) * 1024
if name == "grad1m":
    # The ratios to the floor from the paired runs.
    paired = [float(line) / 1000 for line in open(name + ".paired.medians")]
    median["tintgrove"], median["floor"], median["handoff"] = paired
    base = median["tintgrove"]
    print("  paired and interleaved: tintgrove %.2f ms, floor %.2f ms, the handing over alone"
          " %.2f ms (%.2fx the floor)" % (paired[0] * 1000, paired[1] * 1000, paired[2] * 1000,
                                          paired[2] / paired[1]), file=sys.stderr)
    try:
        cores = [float(line) for line in open(name + ".cores.medians")]
        print("  the floor on core 0: %.2f ms, on core 1: %.2f ms" % tuple(cores[:2]),
              file=sys.stderr)
    except (FileNotFoundError, TypeError):
        pass
    targets = [
        ("tintgrove / floor", base / median["floor"], "<=", 1.25),
        ("mawk / tintgrove", median["mawk"] / base, ">=", 15),
        ("peak RSS / file size", rss / size, "<=", 0.5),
    ]
else:
    targets = [
        ("tintgrove / cat", base / median["cat"], "<=", 1.2),
        ("python / tintgrove", median["python"] / base, ">=", 10),
    ]
for label, value, how, limit in targets:
    met = value >= limit if how == ">=" else value <= limit
    print("  target %-22s %6.2f  %s %-4s %s" % (label + ":", value, how, limit,
          "MET" if met else "MISSED"), file=sys.stderr)
stops = "256 stops" if name == "grad256" else "1,000,000 stops"
shown_size = "%.0f KB" % (size / 1e3) if size < 1e6 else "%.0f MB" % (size / 1e6)
ms = lambda s: ("%.1f ms" % (s * 1000)) if s < 0.1 else ("%.0f ms" % (s * 1000))
print("| %s (%s) | %s | %s (%.2fx) | %s (%.2fx) | %s (%.1fx) | %s (%.1fx) | %.1f MB (%.2fx the file) |" % (
    stops, shown_size, ms(base),
    ms(median["floor"]), base / median["floor"], ms(median["cat"]), base / median["cat"],
    ms(median["mawk"]), median["mawk"] / base, ms(median["python"]), median["python"] / base,
    rss / 1e6, rss / size))
PY
)")
  echo
done
"$root/bench/json_rows.sh" "$runs_large"  # the JSON reading beside the columns
"$root/bench/fit_rows.sh" "$runs_large"  # --srgb and --fit against cat and the default
echo "bench: load average at the end:$(uptime | sed 's/.*load average://')"
{
  echo "| gradient | tintgrove | floor (ratio) | \`cat\` (ratio) | mawk peer (times slower) | Python peer (times slower) | tintgrove peak RSS |"
  echo "|---|---|---|---|---|---|---|"
  printf '%s\n' "${rows[@]}"
} | tee performance.md
"$root/bench/batch_rows.sh" && "$root/bench/flush_rows.sh"  # many small files in one call; the flush before a replacement
