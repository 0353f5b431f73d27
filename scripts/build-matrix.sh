#!/usr/bin/env bash
# Builds every target in Release, RelWithDebInfo and Debug with GCC and with clang, warnings as
# errors, and prints one line per build. Exit status 0 only when all six build.
#   scripts/build-matrix.sh [BUILD_ROOT]   (default build-matrix/; each build in its own folder)
set -uo pipefail
cd "$(dirname "$0")/.."
root=${1:-build-matrix}
jobs=$(nproc 2>/dev/null || echo 2)
scripts/install-deps.sh >&2 || exit 1
failed=0
for compiler in gcc clang; do
  case $compiler in
    gcc) cc=gcc cxx=g++ ;;
    clang) cc=clang cxx=clang++ ;;
  esac
  for mode in Release RelWithDebInfo Debug; do
    dir="$root/$compiler-$mode"
    log="$dir.log"
    mkdir -p "$root"
    start=$(date +%s)
    if CC=$cc CXX=$cxx cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$mode" -DTQ_WERROR=ON >"$log" 2>&1 &&
       cmake --build "$dir" -j"$jobs" >>"$log" 2>&1; then
      result=ok
    else
      result="FAILED (see $log)"
      failed=1
    fi
    warnings=$(grep -c 'warning:' "$log" || true)
    printf '%-6s %-15s %s, %s warnings, %ss\n' "$compiler" "$mode" "$result" "$warnings" "$(( $(date +%s) - start ))"
  done
done
exit $failed
