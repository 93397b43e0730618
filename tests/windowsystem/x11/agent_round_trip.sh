#!/usr/bin/env bash
# The agent on a real X desktop (run inside scripts/x11-session.sh): with a layout automatic for
# the two connected monitors, the right-hand monitor is removed and added again after a window was
# moved away; the agent must put the window back by itself. Then a dry run, `apply` and `undo`
# from the command line go through the agent, which ends with status 0 on SIGTERM.
#
#   agent_round_trip.sh STOWMERE X11_TEST_CLIENT
set -euo pipefail
stowmere=$1
client=$2
source "$(dirname "${BASH_SOURCE[0]}")/stowmere_clients.sh"
fail() {
  echo "agent_round_trip: $*" >&2
  echo "--- agent output:" >&2; cat "$work/agent.out" >&2 || true
  echo "--- agent log:" >&2; cat "$work/agent.err" >&2 || true
  exit 1
}
place() { wmctrl -lG | awk '$NF == "AgentWindow" {print $2, $3, $4, $5, $6}'; }
# Waits until the agent has printed `text` `count` times.
wait_for() {
  for _ in $(seq 300); do
    [[ $(grep -c -F "$1" "$work/agent.out" 2>/dev/null || true) -ge $2 ]] && return 0
    sleep 0.1
  done
  fail "the agent never printed “$1” ($2 times)"
}

"$client" AgentWindow Agent 100 100 500 300 > /dev/null & pids+=($!)
for _ in $(seq 100); do [[ -n "$(place)" ]] && break; sleep 0.1; done
[[ -n "$(place)" ]] || fail "the test window did not appear"
saved=$(place)
run save Work > /dev/null || fail "save failed"
run auto Work on > /dev/null || fail "auto failed"

mkdir -m 0700 "$work/runtime"
# Started directly, not through `run`, so that $! is the agent itself.
XDG_RUNTIME_DIR="$work/runtime" "$stowmere" --window-system x11 --data-dir "$work/data" \
  --config-dir "$work/config" run > "$work/agent.out" 2> "$work/agent.err" &
agent=$!
pids+=($agent)
applied="“Work” was applied automatically."
wait_for "$applied" 1  # the check at start

wmctrl -r AgentWindow -e 0,900,500,400,250
sleep 0.3
[[ "$(place)" != "$saved" ]] || fail "the window did not move away"
right=$(xrandr --listmonitors | awk '$2 ~ /R$/ {print $3}')
[[ -n "$right" ]] || fail "no monitor R: run inside x11-session.sh"
xrandr --delmonitor R > /dev/null
sleep 0.5
[[ $(grep -c -F "$applied" "$work/agent.out") -eq 1 ]] || fail "applied with one monitor gone"
xrandr --setmonitor R "$right" none > /dev/null
wait_for "$applied" 2
sleep 0.3
[[ "$(place)" == "$saved" ]] || fail "the window is at $(place), saved at $saved"

# From the command line, through the agent: apply puts the window back, undo moves it away again.
wmctrl -r AgentWindow -e 0,900,500,400,250
sleep 0.3
moved=$(place)
[[ "$moved" != "$saved" ]] || fail "the window did not move away"
# A dry run through the agent prints what one in its own process prints (another runtime folder
# has no agent) and moves nothing.
mkdir -m 0700 "$work/no-agent"
XDG_RUNTIME_DIR="$work/no-agent" run --json apply Work --dry-run > "$work/plan.alone" ||
  fail "the dry run in its own process failed"
XDG_RUNTIME_DIR="$work/runtime" run --json apply Work --dry-run > "$work/plan.agent" ||
  fail "the dry run through the agent failed"
grep -q -F "request: dry run of “Work”" "$work/agent.err" ||
  fail "the dry run did not go through the agent"
cmp -s "$work/plan.alone" "$work/plan.agent" ||
  fail "the agent's plan differs: $(diff "$work/plan.alone" "$work/plan.agent")"
grep -q -F '"outcome": "place"' "$work/plan.agent" ||
  fail "the plan places nothing: $(cat "$work/plan.agent")"
[[ "$(place)" == "$moved" ]] || fail "the dry run moved the window to $(place)"
XDG_RUNTIME_DIR="$work/runtime" run apply Work > "$work/apply.out" 2>&1 ||
  fail "apply through the agent failed: $(cat "$work/apply.out")"
grep -q -F "“Work” was applied." "$work/agent.out" || fail "the apply did not go through the agent"
sleep 0.3
[[ "$(place)" == "$saved" ]] || fail "apply left the window at $(place), saved at $saved"
XDG_RUNTIME_DIR="$work/runtime" run undo > "$work/undo.out" 2>&1 ||
  fail "undo through the agent failed: $(cat "$work/undo.out")"
sleep 0.3
[[ "$(place)" == "$moved" ]] || fail "undo left the window at $(place), it was at $moved"

kill -TERM "$agent"
status=0
wait "$agent" || status=$?
[[ $status -eq 0 ]] || fail "the agent ended with status $status"
grep -q "started (matched_profile)" "$work/agent.err" || fail "no decision in the log"
echo "agent_round_trip: passed"
