#!/usr/bin/env bash
# Applications that an apply opens leave the focus where it was (run inside
# scripts/x11-session.sh): two programs with desktop entries are saved in a layout and closed, the
# user types in another window, and the layout is applied, which opens both. One honours the
# startup-notification timestamp it is given, as GTK and Qt programs do; the other ignores it and
# is focused by the window manager, so Stowmere must give the focus back. Either way the window
# the user was typing in must have the focus at the end.
#
#   launch_focus_round_trip.sh STOWMERE X11_TEST_CLIENT
set -euo pipefail
stowmere=$1
client=$2
source "$(dirname "${BASH_SOURCE[0]}")/stowmere_clients.sh"
fail() { echo "launch_focus_round_trip: $*" >&2; exit 1; }
active() { printf '0x%08x\n' "$(xdotool getactivewindow 2>/dev/null || echo 0)"; }
hex() { printf '0x%08x\n' "$(window_id "$1")"; }

export XDG_DATA_HOME="$work/share"
mkdir -p "$XDG_DATA_HOME/applications"
# NAME CLASS X [OPTION]: a desktop entry that opens one test window, with a program of its own
# (an application counts as running while a process runs its entry's program).
entry() {
  cp "$client" "$work/$1-probe"
  cat > "$XDG_DATA_HOME/applications/stowmere-$1.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=$1
Exec=$work/$1-probe ${4:-} $2 $2 $3 300 420 260
StartupWMClass=$2
ENTRY
}
entry quiet QuietProbe 300
entry loud LoudProbe 900 --ignore-startup-id

"$client" FocusKeeper Keeper 1200 600 500 300 > /dev/null & pids+=($!)
"$work/quiet-probe" QuietProbe QuietProbe 300 300 420 260 > /dev/null & quiet=$!; pids+=($quiet)
"$work/loud-probe" LoudProbe LoudProbe 900 300 420 260 > /dev/null & loud=$!; pids+=($loud)
for _ in $(seq 100); do
  [[ -n "$(window_id FocusKeeper)" && -n "$(window_id QuietProbe)" && -n "$(window_id LoudProbe)" ]] &&
    break
  sleep 0.1
done
[[ -n "$(window_id QuietProbe)" && -n "$(window_id LoudProbe)" ]] || fail "the windows did not appear"
run save Work > "$work/save.out" || fail "save failed: $(cat "$work/save.out")"
grep -r -q -F '"bundleIdentifier": "stowmere-loud"' "$work/data" ||
  fail "the layout doesn't know the programs by their desktop entries"
kill "$quiet" "$loud"; wait "$quiet" "$loud" 2>/dev/null || true
for _ in $(seq 50); do [[ -z "$(window_id LoudProbe)" ]] && break; sleep 0.1; done

keeper=$(hex FocusKeeper)
xdotool windowactivate --sync "$(window_id FocusKeeper)"
[[ "$(active)" == "$keeper" ]] || fail "the keeper window didn't get the focus"

run apply Work > "$work/apply.out" 2>&1 || fail "apply failed: $(cat "$work/apply.out")"
[[ -n "$(window_id QuietProbe)" && -n "$(window_id LoudProbe)" ]] ||
  fail "the apply didn't open both programs: $(cat "$work/apply.out")"
sleep 0.5
[[ "$(active)" == "$keeper" ]] ||
  fail "the focus went to $(active) (quiet $(hex QuietProbe), loud $(hex LoudProbe)), not the keeper $keeper"
echo "launch_focus_round_trip: passed"
