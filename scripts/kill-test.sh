#!/usr/bin/env bash
# The save's crash-safety run: game sessions on one real save, each killed with SIGKILL at a random
# moment, the save checked after every kill (no returned write lost, no value invented, the file
# sound). The test suite runs 50 kills; this runs KILLS (default 250).
#
#   scripts/kill-test.sh [KILLS] [HARNESS_ARGS...]
#
# Builds torquelle and torquelle_kill_test in TQ_KILL_BUILD (default build; configured when it has
# no build yet), then runs the harness. It prints its seed: `--seed S` replays the same plan.
# Other arguments go to the harness (--verbose, --keep, --max-delay SECONDS, --work DIR).
# Exits non-zero when a check failed; the harness then keeps its work folder and names it.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=250
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  kills=$1
  shift
fi
build=${TQ_KILL_BUILD:-build}
jobs=$(nproc 2>/dev/null || echo 2)
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target torquelle torquelle_kill_test >/dev/null
exec "$build/torquelle_kill_test" --kills "$kills" "$@"
