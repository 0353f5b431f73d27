#!/usr/bin/env bash
# Sets up a fresh machine, builds, and plays the game in the browser: starts `torquelle serve`,
# prints its address and opens a browser where there is a display. `--terminal` plays in the
# terminal instead (`torquelle play`). Other arguments go to the command that runs.
#
#   scripts/play.sh [--terminal] [ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
terminal=0
args=()
for arg in "$@"; do
  if [ "$arg" = "--terminal" ]; then terminal=1; else args+=("$arg"); fi
done
jobs=$(nproc 2>/dev/null || echo 2)
scripts/install-deps.sh >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build -j"$jobs" --target torquelle >&2

if [ "$terminal" = 1 ]; then
  exec build/torquelle play "${args[@]}"
fi

# The server prints one line, "serving http://HOST:PORT/...", once it listens; everything else it
# says goes on to the terminal as it comes.
out=$(mktemp -u "${TMPDIR:-/tmp}/torquelle-serve.XXXXXX")
mkfifo "$out"
build/torquelle serve "${args[@]}" >"$out" &
server=$!
# A background job of a script ignores Ctrl-C: pass it on as SIGTERM, which ends the server with the
# save flushed, and wait for it.
trap 'kill -TERM "$server" 2>/dev/null || true; wait "$server" || true; rm -f "$out"; exit 130' INT TERM
trap 'rm -f "$out"' EXIT
exec 3<"$out"
address=
while IFS= read -r line <&3; do
  echo "$line"
  case $line in
    "serving "*) address=${line#serving }; break ;;
  esac
done
if [ -z "$address" ]; then
  wait "$server"
  exit $?
fi
echo "Play at $address (Ctrl-C ends the game with the save flushed)"
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && command -v xdg-open >/dev/null; then
  # The address carries the session token: the browser gets it from a page in a folder only this
  # user can read, not on a command line that any user of the machine can list.
  opener=$(mktemp -d "${TMPDIR:-/tmp}/torquelle-open.XXXXXX")
  trap 'rm -f "$out"; rm -rf "$opener"' EXIT
  printf '<!doctype html><meta http-equiv="refresh" content="0; url=%s"><a href="%s">Play</a>\n' \
    "$address" "$address" >"$opener/play.html"
  xdg-open "$opener/play.html" >/dev/null 2>&1 || echo "Could not open a browser: open $address yourself"
fi
# Pass on what the server still prints, until it ends.
cat <&3 &
status=0
wait "$server" || status=$?
exit "$status"
