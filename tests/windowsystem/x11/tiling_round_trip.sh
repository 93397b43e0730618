#!/usr/bin/env bash
# Stowmere under i3, a tiling window manager (run inside scripts/x11-session.sh with
# STOWMERE_X11_WM=i3): i3 places tiled windows itself and ignores requests to move or size them,
# and places floating windows where it is asked. So:
# - `status` names i3 and says that Stowmere can place only floating windows;
# - applying a layout whose tiled window i3 has since made smaller does not report success: the
#   window is not counted as placed (exit 3) and the notice says why;
# - a floating window is put back where the layout has it, read back by wmctrl.
#
#   tiling_round_trip.sh STOWMERE X11_TEST_CLIENT
set -euo pipefail
stowmere=$1
client=$2
source "$(dirname "${BASH_SOURCE[0]}")/stowmere_clients.sh"
fail() { echo "tiling_round_trip: $*" >&2; exit 1; }
place() { wmctrl -lG | awk -v t="$1" '$NF == t {print $2, $3, $4, $5, $6}'; }
wait_for_window() {
  for _ in $(seq 100); do [[ -n "$(place "$1")" ]] && return 0; sleep 0.1; done
  fail "the window $1 did not appear"
}
limitation="i3 is a tiling window manager: it places tiled windows itself, so Stowmere can place only floating windows."

"$client" TiledA Tiling 60 80 640 400 > /dev/null & pids+=($!)
wait_for_window TiledA
sleep 0.3

run status > "$work/status" || { cat "$work/status" >&2; fail "status failed"; }
grep -qxF "Window manager: i3" "$work/status" || fail "status does not name i3: $(cat "$work/status")"
grep -qxF "✗ $limitation" "$work/status" || fail "status does not say what i3 keeps from Stowmere"
run --json status | grep -qF "\"limitation\": \"$limitation\"" || fail "status --json has no limitation"

# Saved filling its workspace; then a second window takes half of it.
run save Tiled > /dev/null 2>&1 || fail "save failed"
saved=$(place TiledA)
"$client" TiledB Tiling 100 100 500 300 > /dev/null & pids+=($!)
wait_for_window TiledB
sleep 0.5
halved=$(place TiledA)
[[ "$halved" != "$saved" ]] || fail "i3 did not make room for the second window"

set +e
run apply Tiled > "$work/apply.out" 2> "$work/apply.err"
status=$?
set -e
[[ $status -eq 3 ]] ||
  fail "apply of a tiled window i3 keeps in its tile should exit 3, got $status: $(cat "$work/apply.out" "$work/apply.err")"
grep -qF "was applied" "$work/apply.out" && fail "apply reported success: $(cat "$work/apply.out")"
grep -qF "$limitation" "$work/apply.out" || fail "apply does not say why: $(cat "$work/apply.out")"
[[ "$(place TiledA)" == "$halved" ]] || fail "i3 was expected to keep the tiled window in its tile"

# A floating window: i3 places it where it is asked.
i3-msg -q '[title="^TiledA$"] floating enable' || fail "i3-msg could not float the window"
wmctrl -r TiledA -e 0,200,150,600,350
sleep 0.5
run save Floating > /dev/null 2>&1 || fail "save failed"
floating=$(place TiledA)
xdotool windowmove "$(window_id TiledA)" 700 500 windowsize "$(window_id TiledA)" 400 250
sleep 0.5
[[ "$(place TiledA)" != "$floating" ]] || fail "the floating window did not move"
run apply Floating > "$work/floating.out" 2>&1 ||
  fail "apply of the floating window failed: $(cat "$work/floating.out")"
sleep 0.3
[[ "$(place TiledA)" == "$floating" ]] ||
  fail "the floating window is at $(place TiledA), the layout has it at $floating"
grep -qF "“Floating” was applied." "$work/floating.out" || fail "no success notice: $(cat "$work/floating.out")"
echo "tiling_round_trip: passed"
