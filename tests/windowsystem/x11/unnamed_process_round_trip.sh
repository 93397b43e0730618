#!/usr/bin/env bash
# Programs whose windows don't name their process (no `_NET_WM_PID`, as xcalc and xeyes, each with
# a client leader that holds WM_COMMAND) on a real X desktop (run inside scripts/x11-session.sh):
# two of them and one ordinary window are saved, swapped and scattered, and the layout applied
# through the agent must put each window back in its own place, never one program in another's.
# Undo must then put every window back where the apply found it, and say so.
#
#   unnamed_process_round_trip.sh STOWMERE X11_TEST_CLIENT
set -euo pipefail
stowmere=$1
client=$2
source "$(dirname "${BASH_SOURCE[0]}")/stowmere_clients.sh"
fail() {
  echo "unnamed_process_round_trip: $*" >&2
  echo "--- agent log:" >&2; cat "$work/agent.err" >&2 || true
  exit 1
}
# Desktop, x, y, width and height of each test window, by title, as wmctrl reports them.
places() { wmctrl -lG | awk '$NF ~ /^Unnamed/ {print $NF, $2, $3, $4, $5, $6}' | sort; }

"$client" --like-xt UnnamedCalc XCalc 80 90 300 420 > /dev/null & pids+=($!)
"$client" --like-xt UnnamedEyes XEyes 2200 150 520 260 > /dev/null & pids+=($!)
"$client" UnnamedTerm Probe 700 500 640 380 > /dev/null & pids+=($!)
for _ in $(seq 100); do
  [[ $(places | wc -l) -eq 3 ]] && break
  sleep 0.1
done
[[ $(places | wc -l) -eq 3 ]] || fail "the test windows did not appear"
wmctrl -r UnnamedEyes -t 1
sleep 0.3
saved=$(places)

run save Work > "$work/save.out" || fail "save failed: $(cat "$work/save.out")"
# Each program is saved as itself: its application is its own window class, not another's.
layout=$(grep -l -r -F '"UnnamedCalc"' "$work/data") || fail "no layout file holds the windows"
python3 - "$layout" <<'PYTHON' || fail "the layout mixes up the programs: $(cat "$layout")"
import json, sys
placements = json.load(open(sys.argv[1]))["placements"]
seen = {p["title"]: p.get("bundleIdentifier") for p in placements}
assert seen.get("UnnamedCalc") == "XCalc" and seen.get("UnnamedEyes") == "XEyes", seen
PYTHON

mkdir -m 0700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" "$stowmere" --window-system x11 --data-dir "$work/data" \
  --config-dir "$work/config" run > "$work/agent.out" 2> "$work/agent.err" &
pids+=($!)
for _ in $(seq 100); do
  XDG_RUNTIME_DIR="$work/runtime" run status > /dev/null 2>&1 && break
  sleep 0.1
done

# Swap the two programs' places and desktops, move the third.
wmctrl -r UnnamedCalc -t 1
wmctrl -r UnnamedEyes -t 0
xdotool windowmove "$(window_id UnnamedCalc)" 2300 300
xdotool windowmove "$(window_id UnnamedEyes)" 60 60
xdotool windowmove "$(window_id UnnamedTerm)" 1000 200
sleep 0.5
scattered=$(places)
[[ "$scattered" != "$saved" ]] || fail "the windows were not scattered"

XDG_RUNTIME_DIR="$work/runtime" run apply Work > "$work/apply.out" 2>&1 ||
  fail "apply failed: $(cat "$work/apply.out")"
sleep 0.3
applied=$(places)
if [[ "$applied" != "$saved" ]]; then
  echo "saved:"; echo "$saved"; echo "after apply:"; echo "$applied"; cat "$work/apply.out"
  fail "the windows are not where the layout has them"
fi

XDG_RUNTIME_DIR="$work/runtime" run undo > "$work/undo.out" 2>&1 ||
  fail "undo failed: $(cat "$work/undo.out")"
grep -q -F "Your windows are back in their previous positions." "$work/undo.out" ||
  fail "undo did not say it put every window back: $(cat "$work/undo.out")"
sleep 0.3
undone=$(places)
if [[ "$undone" != "$scattered" ]]; then
  echo "before the apply:"; echo "$scattered"; echo "after undo:"; echo "$undone"
  fail "undo did not put every window back"
fi
echo "unnamed_process_round_trip: passed"
