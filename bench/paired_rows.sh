#!/usr/bin/env bash
# The 256-stop rows timed paired and interleaved (bench/paired.c): --srgb and
# the default conversion against cat on the same file, every run creating its
# include. Given another tintgrove (an older build, say), it runs beside this
# one. For a machine that other work keeps busy: hyperfine times one command
# after another, and the load can change between them; here every round runs
# each command once. Prints median wall-clock and CPU times and their ratios
# to cat's. A benchmark, never a test.
#   bench/paired_rows.sh [ROUNDS] [OTHER-TINTGROVE]   (default 300 rounds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
rounds=${1:-300}
other=${2:+$(realpath "$2")}
. "$root/bench/common.sh"
need /usr/bin/python3:python3 cc:gcc
build_tintgrove
cc -O2 -Wall -Wextra -o "$out/paired" "$root/bench/paired.c"

enter_folder fit 256
unset DISPLAY WAYLAND_DISPLAY

echo "== 256 stops, paired, load average at the start:$(uptime | sed 's/.*load average://')"
commands=("$bin" --srgb grad256.json ";" "$bin" grad256.json ";")
if [ -n "$other" ]; then
  commands+=("$other" --srgb grad256.json ";" "$other" grad256.json ";")
fi
"$out/paired" "$rounds" grad256.inc "${commands[@]}" "$(command -v cat)" grad256.json
echo "bench: load average at the end:$(uptime | sed 's/.*load average://')"
