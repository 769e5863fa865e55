#!/usr/bin/env bash
# Fuzz smoke runs: the libFuzzer targets of tests/fuzz, built with clang,
# AddressSanitizer and UBSan. Each replays its committed seeds, then runs a
# fixed number of inputs from a fixed seed, so the result is the same on
# every machine. A crash prints its input in base64: decode it into
# tests/fuzz/corpus/<target>/ and commit it with the fix. Longer runs by
# hand, e.g.:
#   build-fuzz/tests/fuzz/fuzz_conversion -max_total_time=600 \
#     build-fuzz/tests/fuzz/found_conversion tests/fuzz/corpus/conversion
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTINTGROVE_SANITIZE=ON -DTINTGROVE_FUZZ=ON \
  >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_line_reader fuzz_conversion fuzz_format_readers
rm -f "$build"/tests/fuzz/{crash,leak,timeout,oom,slow-unit}-*
status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build" -R '^fuzz_' --output-on-failure -j"$(nproc)" || status=$?
for found in "$build"/tests/fuzz/{crash,leak,timeout,oom,slow-unit}-*; do
  [ -e "$found" ] || continue
  echo "fuzz: $(basename "$found"), to commit as a seed (base64):"
  base64 -w0 "$found"
  echo
done
exit "$status"
