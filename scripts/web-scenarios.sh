#!/usr/bin/env bash
# Plays the shipped scenarios (tests/scenarios/*.tqs, or the files given) in the WebAssembly build
# under Node, from the repository's folder as the native suite does: the same engine and game code,
# the same scripts, the same expectations. Build it first with scripts/web-build.sh; without it the
# script exits 77 (the test suite's skip).
set -euo pipefail
cd "$(dirname "$0")/.."
module=build-web/torquelle_run.js
if [ "${1:-}" = --module ]; then
  module=$2
  shift 2
fi
[ -f "$module" ] || { echo "$module missing: run scripts/web-build.sh first" >&2; exit 77; }
command -v node >/dev/null 2>&1 || { echo "no node to run $module in" >&2; exit 77; }
[ $# -gt 0 ] || set -- tests/scenarios/*.tqs
# Node 18 and later fetch the .wasm through a URL, which emscripten 3.1.6's loader cannot parse.
exec node --no-experimental-fetch "$module" --content content "$@"
