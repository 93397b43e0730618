#!/usr/bin/env bash
# Runs a command on a private X desktop and tears the desktop down afterwards: Xvfb with two
# RandR monitors side by side (L on the left over the screen's output, R to its right, each
# 1920×1080), and Openbox as the window manager. The command finds it through DISPLAY.
#
#   scripts/x11-session.sh COMMAND [ARGUMENT …]
#
# Xvfb picks a free display number itself, so sessions can run side by side.
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: x11-session.sh COMMAND [ARGUMENT …]" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# -noreset: by default the server resets whenever its last client leaves, which drops the monitors
# set below (each xrandr call is the only client at that moment) and can greet a window manager
# that connects in that instant with a closed door.
Xvfb -displayfd 3 -screen 0 3840x1080x24 +extension RANDR -nolisten tcp -noreset \
  3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
if [[ ! -s "$work/display" ]]; then
  echo "x11-session.sh: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# The first --setmonitor right after Xvfb starts can be lost: set what is missing, twice at most.
output=$(xrandr --listmonitors | awk 'NR==2{print $NF}')
has_monitor() { xrandr --listmonitors | awk '{print $2}' | grep -qx "[*+]*$1"; }
for _ in 1 2; do
  has_monitor L || xrandr --setmonitor L 1920/508x1080/286+0+0 "$output" || true
  has_monitor R || xrandr --setmonitor R 1920/508x1080/286+1920+0 none || true
  has_monitor L && has_monitor R && break
  sleep 0.5
done
if ! has_monitor L || ! has_monitor R; then
  echo "x11-session.sh: Xvfb did not take the two monitors:" >&2
  xrandr --listmonitors >&2
  exit 1
fi

# Openbox is ready once it publishes its desktops. Now and then it fails to open a display that
# answers everyone else a moment later: start it again, three times at most.
openbox_ready() { xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q '= '; }
for attempt in 1 2 3; do
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openbox_pid=$!
  for _ in $(seq 100); do
    openbox_ready && break
    kill -0 "$openbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  openbox_ready && { pids+=("$openbox_pid"); break; }
  kill "$openbox_pid" 2>/dev/null || true
  wait "$openbox_pid" 2>/dev/null || true
  sleep 0.2
done
if ! openbox_ready; then
  echo "x11-session.sh: Openbox did not start on $DISPLAY" >&2
  cat "$work/openbox.log" >&2
  echo "--- Xvfb:" >&2; cat "$work/xvfb.log" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
