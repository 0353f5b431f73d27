#!/usr/bin/env bash
# Instructions per iteration of the frame benchmarks, counted by callgrind: what a shared machine
# does not disturb. Only the timed loops are counted (the benchmarks toggle the collection around
# them, bench/frame_counts.h); each loop's dump is named "NAME iterations N".
#
#   scripts/bench_counts.sh [BUILD_DIR] [FILTER]
#
# Default build-bench and the frame benchmarks (gameplay, its bare floor, the menu, the
# mini-games). Prints NAME, instructions per iteration. Needs valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
filter=${2:-BM_GameplayFrame|BM_GameplayBare|BM_MenuFrame|BM_MiniGameFrame}
command -v valgrind >/dev/null || { echo "bench_counts.sh: valgrind is needed" >&2; exit 2; }
[ -x "$build/torquelle_bench" ] || { echo "bench_counts.sh: no $build/torquelle_bench" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/cg.out.%p" \
  "$build/torquelle_bench" --benchmark_filter="$filter" --benchmark_min_time=0.05 >"$work/bench.txt" 2>"$work/valgrind.txt" || {
  tail -20 "$work/valgrind.txt" >&2
  exit 1
}
python3 - "$work" <<'PY'
import glob, re, sys
from collections import defaultdict
ir, its = defaultdict(int), defaultdict(int)
for f in glob.glob(sys.argv[1] + "/cg.out.*"):
    desc = total = None
    with open(f, errors="replace") as fh:
        for line in fh:
            if line.startswith("desc: Trigger: Client Request: "):
                desc = line.split("Client Request: ", 1)[1].strip()
            elif line.startswith("totals:") or line.startswith("summary:"):
                total = int(line.split()[1])
    m = re.match(r"(.*) iterations (\d+)$", desc or "")
    if m and total is not None:
        ir[m.group(1)] += total
        its[m.group(1)] += int(m.group(2))
for name in sorted(ir):
    print(f"{name:34s} {ir[name] / max(its[name], 1):12,.0f} instructions per iteration")
PY
