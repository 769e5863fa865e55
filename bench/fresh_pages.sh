#!/usr/bin/env bash
# What a fresh page of memory costs a process on this machine: a static
# program touching 1 and then PAGES (default 200) fresh pages, timed with
# hyperfine, and the difference per page. On this project's VM it is several
# microseconds, which is why a small run's page faults weigh as much as its
# instructions (docs/PERFORMANCE.md, "Fresh memory"). A benchmark, never a test.
#   bench/fresh_pages.sh [PAGES]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
pages=${1:-200}
mkdir -p "$out"
. "$root/bench/common.sh"
need hyperfine:hyperfine cc:gcc
cc -O2 -static -Wall -Wextra -o "$out/fresh_pages" "$root/bench/fresh_pages.c"
hyperfine -N --style basic --warmup 20 --runs 300 --export-json "$out/fresh_pages.json" \
  "$out/fresh_pages 1" "$out/fresh_pages $pages" >/dev/null
"$python" - "$out/fresh_pages.json" "$pages" <<'PY'
import json, sys
one, many = (r["median"] for r in json.load(open(sys.argv[1]))["results"])
pages = int(sys.argv[2])
print("1 page: %.2f ms, %d pages: %.2f ms: %.1f us a page" % (
    one * 1e3, pages, many * 1e3, (many - one) / (pages - 1) * 1e6))
PY
