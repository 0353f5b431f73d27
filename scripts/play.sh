#!/usr/bin/env bash
# Sets up a fresh machine, builds, and plays the game (headless demo when there is no terminal).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
scripts/install-deps.sh >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build -j"$jobs" --target torquelle >&2
exec build/torquelle play "$@"
