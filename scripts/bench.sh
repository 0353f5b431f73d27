#!/usr/bin/env bash
# Runs every benchmark and prints what each measured against its target.
#
#   scripts/bench.sh [BUILD_DIR] [BENCHMARK_ARGS...]
#
# Configures BUILD_DIR (default build-bench; RelWithDebInfo, benchmarks on) when it has no build
# yet, builds torquelle_bench and torquelle (the web server's latency benchmark runs it), runs
# every benchmark with repetitions (their medians, the repetitions of different benchmarks
# interleaved so that a change of load spreads over all), measures the peak resident memory of a headless `torquelle demo`, and ends with a summary table:
# name, median, target, met or MISSED. The table also holds the ratios that are targets of their
# own (the level list with 100,000 levels against 30; the SQLite write against the JSON file).
#
# Environment: TQ_BENCH_REPETITIONS (default 5), TQ_BENCH_FILTER (a benchmark name regex, default
# all), TQ_BENCH_DEMO_RUNS (default 3), TQ_BENCH_DIR (where the store benchmarks write their files).
# Extra arguments go to torquelle_bench (e.g. --benchmark_min_time=0.2).
#
# The exit status is 0 when everything ran, whether the targets were met or not: it is a report.
# A build that fails, or a benchmark binary that fails, exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  build=$1
  shift
fi
reps=${TQ_BENCH_REPETITIONS:-5}
filter=${TQ_BENCH_FILTER:-.}
demo_runs=${TQ_BENCH_DEMO_RUNS:-3}
jobs=$(nproc 2>/dev/null || echo 2)

command -v python3 >/dev/null || { echo "bench.sh: python3 is needed for the summary (scripts/install-deps.sh)" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^TQ_BUILD_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_BUILD_BENCH=ON
fi
cmake --build "$build" -j"$jobs" --target torquelle_bench torquelle
[ -x "$build/torquelle_bench" ] || { echo "bench.sh: no $build/torquelle_bench (is Google Benchmark installed?)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
load_before=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")
echo "machine: nproc $jobs, ${cpu:-unknown CPU}, load average $load_before"

"$build/torquelle_bench" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true --benchmark_filter="$filter" \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json "$@"
load_after=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")

# The peak resident set of a whole headless demo session: the kernel's account of the child
# (getrusage's ru_maxrss, as wait4 returns it for that child).
echo
echo "demo peak memory: $demo_runs run(s) of torquelle demo --content content"
python3 - "$work/rss.json" "$demo_runs" "$build/torquelle" demo --content content <<'EOF'
import json, os, subprocess, sys
out, runs, cmd = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
peaks, statuses = [], []
for _ in range(runs):
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)  # this child's own account: ru_maxrss in KiB
    child.returncode = os.waitstatus_to_exitcode(status)
    peaks.append(usage.ru_maxrss)
    statuses.append(child.returncode)
    print(f"  peak {usage.ru_maxrss / 1024:.1f} MB, exit status {child.returncode}")
json.dump({"peaks_kb": peaks, "statuses": statuses}, open(out, "w"))
EOF

# The browser page's frame rate in headless Chromium during a level (bench/page_fps.py); skipped
# where Chromium or python3-selenium is missing.
echo
echo "page frame rate: headless Chromium at 844x390 and 1280x720 during a level"
if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import selenium' 2>/dev/null; then
  /usr/bin/python3 bench/page_fps.py "$build/torquelle" "$work/page.json" || echo "  (not measured)"
else
  echo "  skipped: /usr/bin/python3 with python3-selenium is needed"
fi

python3 - "$work/bench.json" "$work/rss.json" "$load_before" "$load_after" "$work/page.json" <<'EOF'
import json, os, re, statistics, sys

bench = json.load(open(sys.argv[1]))
rss = json.load(open(sys.argv[2]))
load_before, load_after = sys.argv[3], sys.argv[4]
page = json.load(open(sys.argv[5])) if os.path.exists(sys.argv[5]) else None

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

def pretty_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"

def pretty_number(x):
    return f"{x:,.0f}" if abs(x) >= 1000 else f"{x:.3g}"

def met(value, op, target):
    return {"<=": value <= target, ">=": value >= target, "<": value < target, ">": value > target, "==": value == target}[op]

medians, cvs = {}, {}
for b in bench["benchmarks"]:
    if b.get("run_type") != "aggregate":
        continue
    if b.get("aggregate_name") == "median":
        medians[b["run_name"]] = b
    elif b.get("aggregate_name") == "cv":
        cvs[b["run_name"]] = b

def shown(name):
    return name[: -len("/real_time")] if name.endswith("/real_time") else name

rows = []  # name, median, target, status
for name, b in sorted(medians.items()):
    ns = b["real_time"] * TO_NS[b["time_unit"]]
    label = b.get("label", "")
    spread = cvs.get(name, {}).get("real_time")
    figure = pretty_time(ns) + (f" (cv {spread * 100:.0f}%)" if spread is not None else "")
    m_time = re.fullmatch(r"target (<=|>=|<|>) ([0-9.e+-]+) (ns|us|ms|s)", label)
    m_counter = re.fullmatch(r"target (\w+) (<=|>=|<|>|==) ([0-9.e+-]+)(?: (ns|us|ms|s))?", label)
    m_within = re.fullmatch(r"target within ([0-9.]+)% of (\S+)", label)
    if m_time:
        op, value, unit = m_time.group(1), float(m_time.group(2)), m_time.group(3)
        rows.append((shown(name), figure, f"{op} {m_time.group(2)} {unit}", "met" if met(ns, op, value * TO_NS[unit]) else "MISSED"))
    elif m_counter:
        counter, op, value, unit = m_counter.group(1), m_counter.group(2), float(m_counter.group(3)), m_counter.group(4)
        if counter not in b:
            rows.append((shown(name), figure, label[7:], f"MISSED (no counter {counter})"))
            continue
        got = b[counter]
        if unit:  # a per-item time counter, in seconds
            figure_of_counter, ok = pretty_time(got * 1e9), met(got * 1e9, op, value * TO_NS[unit])
        else:
            figure_of_counter, ok = pretty_number(got), met(got, op, value)
        rows.append((shown(name), f"{counter} {figure_of_counter} ({pretty_time(ns)})", f"{counter} {op} {m_counter.group(3)}{' ' + unit if unit else ''}", "met" if ok else "MISSED"))
    elif m_within:
        share, base = float(m_within.group(1)), m_within.group(2)
        rows.append((shown(name), figure, "", ""))
        if base in medians:
            ratio = ns / (medians[base]["real_time"] * TO_NS[medians[base]["time_unit"]])
            rows.append((f"{shown(name)} / {base.split('/')[-1]}", f"ratio {ratio:.2f}", f"within {m_within.group(1)}%",
                         "met" if abs(ratio - 1) <= share / 100 else "MISSED"))
        else:
            rows.append((f"{shown(name)} / {base}", "not run", f"within {m_within.group(1)}%", "MISSED (base not run)"))
    elif label.startswith("reference"):
        rows.append((shown(name), figure, "(reference)", ""))
    else:
        rows.append((shown(name), figure, label, ""))

peaks = rss["peaks_kb"]
if peaks:
    peak_mb = statistics.median(peaks) / 1024
    failed = [s for s in rss["statuses"] if s != 0]
    status = "met" if peak_mb <= 32 else "MISSED"
    if failed:
        status += f" (demo exit status {failed[0]})"
    rows.append(("demo peak RSS", f"{peak_mb:.1f} MB (max {max(peaks) / 1024:.1f})", "<= 32 MB", status))

if page:
    for one in page["sizes"]:
        w, h = one["size"]
        rows.append((f"page frame rate (Chromium {w}x{h})", f"{one['fps']:.1f} fps (p95 frame {one['p95_ms']:.1f} ms)",
                     ">= 30 fps", "met" if one["fps"] >= 30 else "MISSED"))
else:
    rows.append(("page frame rate (Chromium)", "not measured", ">= 30 fps", ""))

width = [max(len(r[i]) for r in rows + [("benchmark", "median", "target", "")]) for i in range(4)]
print()
print(f"Summary (medians; load average {load_before} before, {load_after} after)")
print(f"  {'benchmark':<{width[0]}}  {'median':<{width[1]}}  {'target':<{width[2]}}  result")
for r in rows:
    print(f"  {r[0]:<{width[0]}}  {r[1]:<{width[1]}}  {r[2]:<{width[2]}}  {r[3]}")
missed = [r[0] for r in rows if r[3].startswith("MISSED")]
print()
print(f"MISSED: {', '.join(missed)}" if missed else "every target met")
EOF
