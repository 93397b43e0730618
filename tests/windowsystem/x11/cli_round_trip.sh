#!/usr/bin/env bash
# End to end on a real X desktop (run inside scripts/x11-session.sh): real client windows are
# saved as a layout with the stowmere binary, scattered over desktops, positions and sizes with
# wmctrl and xdotool (one of them from the right-hand monitor to the left-hand one), and the
# layout applied again. An independent reader (wmctrl -lG) must then show every window on its
# saved desktop with its saved geometry. Run under every window manager by
# scripts/x11-wm-matrix.sh.
#
#   cli_round_trip.sh STOWMERE X11_TEST_CLIENT
set -euo pipefail
stowmere=$1
client=$2
source "$(dirname "${BASH_SOURCE[0]}")/stowmere_clients.sh"
fail() { echo "cli_round_trip: $*" >&2; exit 1; }

# Desktop, x, y, width and height of each test window, by title, as wmctrl reports them.
places() { wmctrl -lG | awk '$NF ~ /^RoundTrip/ {print $NF, $2, $3, $4, $5, $6}' | sort; }

"$client" RoundTripA RoundTrip 60 80 640 400 > "$work/a" & pids+=($!)
"$client" RoundTripB RoundTrip 800 120 500 300 > "$work/b" & pids+=($!)
"$client" RoundTripC RoundTrip 300 500 420 260 > "$work/c" & pids+=($!)
# One on the right-hand monitor, which the scatter moves to the left-hand one.
"$client" RoundTripD RoundTrip 2300 200 600 350 > "$work/d" & pids+=($!)
for _ in $(seq 100); do
  [[ $(places | wc -l) -eq 4 ]] && break
  sleep 0.1
done
[[ $(places | wc -l) -eq 4 ]] || fail "the test windows did not appear"
wmctrl -r RoundTripB -t 1  # one window saved on the second desktop
sleep 0.3
saved=$(places)

run save Work || fail "save failed"

# Scatter: other desktops, other positions, other sizes.
wmctrl -r RoundTripA -t 2
wmctrl -r RoundTripB -t 0
xdotool windowmove "$(window_id RoundTripC)" 1500 40 windowsize "$(window_id RoundTripC)" 300 200
wmctrl -r RoundTripA -e 0,900,600,700,380
xdotool windowmove "$(window_id RoundTripD)" 100 600
sleep 0.5
[[ "$(places)" != "$saved" ]] || fail "the windows were not scattered"

run apply Work > "$work/apply.out" 2>&1 || { cat "$work/apply.out" >&2; fail "apply failed"; }
sleep 0.3
applied=$(places)
if [[ "$applied" != "$saved" ]]; then
  echo "saved:"; echo "$saved"; echo "after apply:"; echo "$applied"
  fail "the windows are not where the layout has them"
fi
grep -q "“Work” was applied." "$work/apply.out" || fail "no success notice: $(cat "$work/apply.out")"

# A window closed before the apply is reported, the others are still placed.
kill "${pids[2]}"; wait "${pids[2]}" 2>/dev/null || true
wmctrl -r RoundTripA -t 3
sleep 0.3
set +e
run apply Work > "$work/partial.out" 2>&1
status=$?
set -e
[[ $status -eq 3 ]] || { cat "$work/partial.out" >&2; fail "a partial apply should exit 3, got $status"; }
places | grep -q "^RoundTripA 0 " || fail "RoundTripA was not put back on its desktop"
echo "cli_round_trip: passed"
