#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz) and fuzzes them all at once for SECONDS
# each (default 600), one process each: the scene loader, the scenario-script reader and the
# reader of the messages a page sends to `torquelle serve`. Each starts from a scratch copy of its
# kept corpus in tests/fuzz/, plus seeds made from the shipped content (scenes, templates) or the
# scenario scripts (tests/scenarios, tests/fixtures/runner); the message reader's seeds are its
# kept seed_* inputs.
# The kept corpora are never changed: the run's corpus, its minimised merge and any crasher stay
# in the scratch folder (TQ_FUZZ_DIR, else a new /tmp/tq_fuzz.*), which the summary names. To keep
# what a run found, replace a kept corpus's hash-named files with those of its minimised merge;
# a crasher, once fixed, goes in as crash_WHAT. The unit tests replay every kept corpus.
#   scripts/fuzz.sh [SECONDS]
# Exits non-zero when a fuzzer found a crash, a timeout or an out-of-memory input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=${TQ_FUZZ_BUILD:-build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
scratch=${TQ_FUZZ_DIR:-$(mktemp -d /tmp/tq_fuzz.XXXXXX)}
mkdir -p "$scratch"

CC=clang CXX=clang++ cmake -S . -B "$build" -DTQ_FUZZ=ON -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$scratch/configure.log"
cmake --build "$build" -j"$jobs" --target scene_file_fuzz scenario_script_fuzz serve_message_fuzz >"$scratch/build.log" 2>&1 \
  || { tail -30 "$scratch/build.log"; exit 1; }

# name, kept corpus, dictionary
targets=(
  "scene_file_fuzz tests/fuzz/scene_corpus tests/fuzz/scene_file.dict"
  "scenario_script_fuzz tests/fuzz/scenario_corpus tests/fuzz/scenario_script.dict"
  "serve_message_fuzz tests/fuzz/serve_message_corpus tests/fuzz/serve_message.dict"
)
python3 scripts/fuzz_seeds.py scenes content "$scratch/scene_file_fuzz/seeds"
mkdir -p "$scratch/serve_message_fuzz/seeds"
python3 scripts/fuzz_seeds.py scripts "$scratch/scenario_script_fuzz/seeds" tests/scenarios/*.tqs tests/fixtures/runner/*.tqs

size() { echo "$(find "$1" -type f | wc -l) files, $(du -sb "$1" | cut -f1) bytes"; }

fuzz() {
  local name=$1 kept=$2 dict=$3 dir="$scratch/$1"
  mkdir -p "$dir/corpus" "$dir/artifacts"
  if [ -d "$kept" ]; then cp -r "$kept"/. "$dir/corpus/"; fi
  local start=$SECONDS rc=0
  "$build/$name" "$dir/corpus" "$dir/seeds" -dict="$dict" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" >"$dir/fuzz.log" 2>&1 || rc=$?
  echo $((SECONDS - start)) >"$dir/seconds"
  echo "$rc" >"$dir/rc"
  # The run's corpus, minimised for keeping: over the seeds and the named kept inputs (seed_*,
  # crash_*), the smallest inputs that reach code (edges, not hit counts) that those do not. The
  # seeds are taken out again, as every run makes them anew, and so are inputs over 16 KB: those
  # are mutants of the shipped scenes, which would make the kept corpus large.
  mkdir -p "$dir/merged"
  cp "$dir/seeds"/. "$dir/merged/" -r
  find "$kept" -regextype posix-extended -maxdepth 1 -type f ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$dir/merged/" \; 2>/dev/null || true
  "$build/$name" -merge=1 -use_counters=0 "$dir/merged" "$dir/corpus" >"$dir/merge.log" 2>&1 || true
  for f in "$dir/seeds"/*; do rm -f "$dir/merged/$(basename "$f")"; done
  find "$dir/merged" -regextype posix-extended -type f -regex '.*/[0-9a-f]{40}' -size +16k -delete
}

for t in "${targets[@]}"; do
  # shellcheck disable=SC2086
  fuzz $t &
done
wait

status=0
for t in "${targets[@]}"; do
  read -r name _ _ <<<"$t"
  dir="$scratch/$name"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$dir/fuzz.log" | tail -1 | grep -o '[0-9]*$' || echo "?")
  echo "$name: $(cat "$dir/seconds") s, $execs executions, exit $(cat "$dir/rc")"
  echo "  corpus: $(size "$dir/corpus"); minimised: $(size "$dir/merged") in $dir/merged"
  if [ -n "$(ls -A "$dir/artifacts")" ] || [ "$(cat "$dir/rc")" != 0 ]; then
    status=1
    echo "  FOUND: $(ls "$dir/artifacts" | tr '\n' ' ') (log: $dir/fuzz.log)"
    grep -m3 -E 'ERROR: |runtime error|SUMMARY' "$dir/fuzz.log" | sed 's/^/    /' || true
  fi
done
echo "scratch: $scratch"
exit $status
