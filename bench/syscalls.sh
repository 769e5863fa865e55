#!/usr/bin/env bash
# tintgrove's system calls per file when it converts many files in one call:
# counted with `strace -f -c` on N and on 2N generated gradients
# (bench/generate_batch.py), per name (calls for 2N less calls for N) / N,
# for creation (no include yet) and for replacement (every include there),
# beside the calls made once per run. Then the plain trace of a run on 3
# files (creation of the first, replacement of the others) from the table's
# open on, without the memory calls. A measurement, never a test.
#   bench/syscalls.sh [N]   (default 1000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/bench/out"
n=${1:-1000}
folder="$out/syscalls"
mkdir -p "$folder"

. "$root/bench/common.sh"
need strace:strace /usr/bin/python3:python3
build_tintgrove

cd "$folder"
"$python" "$root/bench/generate_batch.py" $((2 * n)) .
cp "$root/data/hex-bin.txt" .
ls g*.json | sort >names
count() {  # FILES CASE: strace -c's table for the first FILES gradients
  local files=$1 case=$2
  [ "$case" = create ] && rm -f g*.inc
  [ "$case" = replace ] && head -n "$files" names | xargs -r "$bin" >/dev/null 2>&1
  mapfile -t list < <(head -n "$files" names)
  strace -f -c -U name,calls,errors -o "$case.$files.calls" "$bin" "${list[@]}" >/dev/null 2>&1
}
for case in create replace; do
  count "$n" "$case"
  count $((2 * n)) "$case"
done

"$python" - "$n" <<'PY'
import sys
n = int(sys.argv[1])
def load(name):
    calls = {}
    for line in open(name):
        parts = line.split()
        if len(parts) >= 2 and parts[1].isdigit() and parts[0] != "total":
            calls[parts[0]] = (int(parts[1]), int(parts[2]) if len(parts) > 2 else 0)
    return calls
table = {}
for case in ("create", "replace"):
    one, two = load("%s.%d.calls" % (case, n)), load("%s.%d.calls" % (case, 2 * n))
    for name in set(one) | set(two):
        a, b = one.get(name, (0, 0)), two.get(name, (0, 0))
        per = (b[0] - a[0]) / n
        table.setdefault(name, {})[case] = (per, (b[1] - a[1]) / n, a[0] - per * n)
print("system calls per file, (calls for %d files - calls for %d) / %d; 'once': the rest of a run"
      % (2 * n, n, n))
print("%-18s %12s %8s %12s %8s %6s" % ("call", "creation", "failed", "replacement", "failed", "once"))
total = {"create": 0, "replace": 0}
def key(name):
    return -max(table[name].get(c, (0, 0, 0))[0] for c in total), name
for name in sorted(table, key=key):
    row = table[name]
    c, r = row.get("create", (0, 0, 0)), row.get("replace", (0, 0, 0))
    total["create"] += c[0]
    total["replace"] += r[0]
    print("%-18s %12.2f %8.2f %12.2f %8.2f %6.0f" % (name, c[0], c[1], r[0], r[1], max(c[2], r[2])))
print("%-18s %12.2f %8s %12.2f" % ("total", total["create"], "", total["replace"]))
PY

echo
echo "plain trace of a run on 3 files (g000001.inc made anew, the other two replaced):"
rm -f g000001.inc
"$bin" g000002.json g000003.json >/dev/null 2>&1
strace -o plain.trace "$bin" g000001.json g000002.json g000003.json >/dev/null 2>&1
sed -n '/hex-bin\.txt/,$p' plain.trace | grep -v -E '^(mmap|munmap|mprotect|brk)\(' |
  sed -E 's/(\) += [^<]*).*/\1/' | cut -c1-120
