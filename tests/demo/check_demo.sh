#!/bin/sh
# Plays `torquelle demo` and checks its summary: the three winnable modes completed, the coins grown
# by exactly what the complete panels, the double reward and the daily reward paid, an interstitial
# and a rewarded ad shown, and every shipped mini-game claimed. Prints the demo's wall time.
# Usage: check_demo.sh TORQUELLE CONTENT_DIR
set -u
bin=$1
content=$2
out=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$out" "$errors"' EXIT

start=$(date +%s.%N)
"$bin" demo --content "$content" >"$out" 2>"$errors"
status=$?
end=$(date +%s.%N)
cat "$out" "$errors"
echo "demo wall time: $(echo "$start $end" | awk '{printf "%.2f", $2 - $1}') s"

fail=0
problem() {
    echo "CHECK FAILED: $*"
    fail=1
}

[ "$status" -eq 0 ] || problem "torquelle demo exited with $status"
# A run on a fresh save logs nothing a player should worry about (the app-open ad that is not ready
# at the first start is expected: it stays in the log, not on standard error).
[ -s "$errors" ] && problem "the demo wrote to standard error: $(head -3 "$errors")"

value() {  # the number after a summary label
    awk -v label="$1" 'index($0, "  " label " ") == 1 { sub("^  " label " +", ""); split($0, w, " "); print w[1]; exit }' "$out"
}

before=$(value "coins before")
after=$(value "coins after")
daily=$(value "reward daily")
double=$(value "reward double")
[ -n "$before" ] && [ -n "$after" ] || problem "no coins lines in the summary"
[ "${daily:-0}" -gt 0 ] || problem "no daily reward paid"
[ "${double:-0}" -gt 0 ] || problem "no double reward paid"

levels=0
for mode in 0 1 2; do
    r=$(value "reward level mode $mode")
    if [ -z "$r" ]; then
        problem "mode $mode was not completed"
    elif [ "$r" -le 0 ]; then
        problem "the complete panel of mode $mode paid $r"
    else
        levels=$((levels + r))
    fi
done
grep -q '^  levels completed    3 (mode 0, mode 1, mode 2)$' "$out" || problem "not the three winnable modes in 'levels completed'"

if [ -n "$before" ] && [ -n "$after" ]; then
    grown=$((after - before))
    paid=$((levels + ${daily:-0} + ${double:-0}))
    [ "$grown" -eq "$paid" ] || problem "the coins grew by $grown, the panels and rewards paid $paid"
fi

ads=$(awk 'index($0, "  ads shown ") == 1' "$out")
echo "$ads" | grep -q 'interstitial [1-9]' || problem "no interstitial shown: $ads"
echo "$ads" | grep -Eq '(rewarded|rewarded-interstitial) [1-9]' || problem "no rewarded ad shown: $ads"

grep -q '^  lucky wheel         spun' "$out" || problem "the lucky wheel was not spun"
games=$(grep -c '^  mini-game ' "$out")
[ "$games" -ge 2 ] || problem "only $games mini-games in the summary"
unclaimed=$(grep '^  mini-game ' "$out" | grep ' not claimed')
[ -z "$unclaimed" ] || problem "a shipped mini-game was not claimed: $unclaimed"
grep '^  mini-game ' "$out" | grep -v ' not claimed' | grep -q ' claimed' || problem "no mini-game claimed"

grep -q '^  result              ok$' "$out" || problem "the demo's own result is not ok"
[ "$fail" -eq 0 ] && echo "demo summary checked: ok"
exit "$fail"
