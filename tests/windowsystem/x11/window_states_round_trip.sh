#!/usr/bin/env bash
# Window states on a real X desktop (run inside scripts/x11-session.sh): a maximized and a
# minimized window are saved, shown again and moved, and the layout applied: the one must be
# maximized again and the other minimized again, each on its saved desktop. Read back with xprop.
# A window on all desktops stays out of the layout, and the save says so.
#
#   window_states_round_trip.sh STOWMERE X11_TEST_CLIENT
set -euo pipefail
stowmere=$1
client=$2
source "$(dirname "${BASH_SOURCE[0]}")/stowmere_clients.sh"
fail() { echo "window_states_round_trip: $*" >&2; exit 1; }
states() { xprop -id "$(window_id "$1")" _NET_WM_STATE; }
desktop() { wmctrl -l | awk -v title="$1" '$NF == title {print $2}'; }
has() { states "$1" | grep -q "$2"; }

"$client" StateWide Probe 100 100 500 300 > /dev/null & pids+=($!)
"$client" StateAway Probe 700 200 400 250 > /dev/null & pids+=($!)
# On all desktops from the start (desktop 0xFFFFFFFF, set before it is mapped).
"$client" --windows Probe StateEverywhere 300 600 300 200 -1 > /dev/null & pids+=($!)
for _ in $(seq 100); do
  [[ -n "$(window_id StateWide)" && -n "$(window_id StateAway)" && -n "$(window_id StateEverywhere)" ]] &&
    break
  sleep 0.1
done
[[ -n "$(window_id StateWide)" && -n "$(window_id StateAway)" && -n "$(window_id StateEverywhere)" ]] ||
  fail "the windows did not appear"
wmctrl -r StateWide -b add,maximized_vert,maximized_horz
xdotool windowminimize "$(window_id StateAway)"
sleep 0.2
wmctrl -r StateAway -t 1
for _ in $(seq 50); do
  has StateWide _NET_WM_STATE_MAXIMIZED_HORZ && has StateAway _NET_WM_STATE_HIDDEN &&
    [[ "$(desktop StateEverywhere)" == -1 ]] && break
  sleep 0.1
done
[[ "$(desktop StateEverywhere)" == -1 ]] || fail "StateEverywhere is not on all desktops"
has StateWide _NET_WM_STATE_MAXIMIZED_VERT || fail "StateWide was not maximized: $(states StateWide)"
has StateAway _NET_WM_STATE_HIDDEN || fail "StateAway was not minimized: $(states StateAway)"

run --json save Work > "$work/save.out" || fail "save failed: $(cat "$work/save.out")"
grep -q -F "1 window was left out: Probe “StateEverywhere” is on all Desktops." "$work/save.out" ||
  fail "the save didn't name the window on all desktops: $(cat "$work/save.out")"
layout=$(grep -l -r -F '"StateWide"' "$work/data") || fail "no layout file holds the windows"
python3 - "$layout" <<'PYTHON' || fail "the layout lacks the states: $(cat "$layout")"
import json, sys
states = {p["title"]: p.get("windowStates") for p in json.load(open(sys.argv[1]))["placements"]}
assert states["StateWide"] == {"maximizedVertically": True, "maximizedHorizontally": True,
                               "minimized": False}, states
assert states["StateAway"] == {"maximizedVertically": False, "maximizedHorizontally": False,
                               "minimized": True}, states
assert "StateEverywhere" not in states, states
PYTHON

# Back to normal: no longer maximized, shown again on the first desktop, both moved.
wmctrl -r StateWide -b remove,maximized_vert,maximized_horz
wmctrl -i -r "$(window_id StateAway)" -t 0
wmctrl -i -a "$(window_id StateAway)"
sleep 0.3
xdotool windowmove "$(window_id StateWide)" 300 400 windowmove "$(window_id StateAway)" 900 500
sleep 0.3
! has StateWide _NET_WM_STATE_MAXIMIZED || fail "StateWide is still maximized"
! has StateAway _NET_WM_STATE_HIDDEN || fail "StateAway is still minimized"

run apply Work > "$work/apply.out" 2>&1 || fail "apply failed: $(cat "$work/apply.out")"
for _ in $(seq 50); do
  has StateWide _NET_WM_STATE_MAXIMIZED_HORZ && has StateAway _NET_WM_STATE_HIDDEN && break
  sleep 0.1
done
has StateWide _NET_WM_STATE_MAXIMIZED_VERT || fail "StateWide is not maximized again: $(states StateWide)"
has StateWide _NET_WM_STATE_MAXIMIZED_HORZ || fail "StateWide is not maximized again: $(states StateWide)"
has StateAway _NET_WM_STATE_HIDDEN || fail "StateAway is not minimized again: $(states StateAway)"
[[ "$(desktop StateAway)" == 1 ]] || fail "StateAway is on desktop $(desktop StateAway), saved on 1"
echo "window_states_round_trip: passed"
