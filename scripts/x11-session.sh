#!/usr/bin/env bash
# Runs a command on a private X desktop and tears the desktop down afterwards: Xvfb with two
# RandR monitors side by side (L on the left over the screen's output, R to its right, each
# 1920×1080), and a window manager, Openbox unless STOWMERE_X11_WM names another. The command
# finds the desktop through DISPLAY, and the window manager's name in STOWMERE_X11_WM.
#
#   scripts/x11-session.sh COMMAND [ARGUMENT …]
#   STOWMERE_X11_WM=fluxbox scripts/x11-session.sh COMMAND [ARGUMENT …]
#
# Window managers: openbox (the default), fluxbox, icewm, metacity, marco, kwin (kwin_x11), jwm,
# i3. Each runs with a configuration of its own in a private home folder (four desktops where the
# window manager has a count of desktops), never the user's. One is ready once it has published
# EWMH's `_NET_SUPPORTING_WM_CHECK` window and `_NET_NUMBER_OF_DESKTOPS`.
#
# Xvfb picks a free display number itself, so sessions can run side by side.
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: [STOWMERE_X11_WM=NAME] x11-session.sh COMMAND [ARGUMENT …]" >&2; exit 2; }

wm=${STOWMERE_X11_WM:-openbox}
case "$wm" in
  openbox | fluxbox | icewm | metacity | marco | kwin | jwm | i3) ;;
  *)
    echo "x11-session.sh: unknown window manager '$wm' (known: openbox, fluxbox, icewm," \
      "metacity, marco, kwin, jwm, i3)" >&2
    exit 2
    ;;
esac
export STOWMERE_X11_WM=$wm

work=$(mktemp -d)
pids=()
# Stops what the session started, newest first. Fluxbox can hang in its own SIGTERM handler: what
# is still running after three seconds is killed.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for _ in $(seq 30); do
    running=false
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && running=true; done
    $running || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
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
# The session is this X server's, even when the tests start from a Wayland desktop.
unset WAYLAND_DISPLAY
export XDG_SESSION_TYPE=x11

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

# The window manager's own home: its configuration, caches and settings stay in here.
home="$work/home"
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share"
mkdir -m 0700 "$work/runtime"
wm_environment=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
  XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1)
case "$wm" in
  openbox) wm_command=(openbox --sm-disable) ;;
  fluxbox)
    # Four workspaces. Fluxbox asks its wallpaper helper, fbsetbg, to restore the last wallpaper,
    # and the helper opens a window to say it finds no program to set one with: here it is a
    # stand-in that does nothing.
    mkdir -p "$home/.fluxbox" "$home/bin"
    printf '%s\n' 'session.screen0.workspaces: 4' 'session.screen0.toolbar.visible: false' \
      >"$home/.fluxbox/init"
    printf '#!/bin/sh\nexit 0\n' >"$home/bin/fbsetbg"
    chmod +x "$home/bin/fbsetbg"
    wm_environment+=(PATH="$home/bin:$PATH")
    wm_command=(fluxbox -rc "$home/.fluxbox/init")
    ;;
  icewm)
    mkdir -p "$home/.icewm"
    printf 'WorkspaceNames="1", "2", "3", "4"\nShowTaskBar=0\n' >"$home/.icewm/preferences"
    wm_command=(icewm)
    ;;
  metacity)
    # Settings come from GSettings; the memory backend keeps them private (4 workspaces).
    wm_environment+=(GSETTINGS_BACKEND=memory)
    wm_command=(metacity --sm-disable)
    ;;
  marco)
    wm_environment+=(GSETTINGS_BACKEND=memory)
    wm_command=(marco --sm-disable)
    ;;
  kwin)
    # KWin starts with one desktop unless its configuration asks for more.
    printf '[Desktops]\nNumber=4\nRows=1\n\n[Compositing]\nEnabled=false\n' \
      >"$home/.config/kwinrc"
    wm_environment+=(KDE_SESSION_VERSION=5 QT_QPA_PLATFORM=xcb)
    wm_command=(kwin_x11)
    ;;
  jwm)
    # JWM keeps the count of desktops its configuration gives.
    cat >"$home/.jwmrc" <<'EOF'
<?xml version="1.0"?>
<JWM>
  <Desktops width="4" height="1"/>
</JWM>
EOF
    wm_command=(jwm -f "$home/.jwmrc")
    ;;
  i3)
    # No bar, no keys, nothing started: i3 and its workspaces only.
    printf 'font pango:monospace 8\nfocus_follows_mouse no\n' >"$home/i3.config"
    wm_command=(i3 -c "$home/i3.config")
    ;;
esac

# Some window managers want a session bus; a private one, stopped at the end.
case "$wm" in
  metacity | marco | kwin)
    bus=$(env "${wm_environment[@]}" dbus-daemon --session --fork --print-address=1 \
      --print-pid=1) || { echo "x11-session.sh: dbus-daemon did not start" >&2; exit 1; }
    pids+=("$(sed -n 2p <<<"$bus")")
    wm_environment+=(DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")")
    ;;
esac

# Ready once the window manager has published its check window (which names itself) and its
# count of desktops.
wm_ready() {
  local check
  check=$(xprop -root -notype 32x ' $0\n' _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '{print $2}')
  [[ "$check" == 0x* ]] || return 1
  xprop -id "$check" -notype 32x ' $0\n' _NET_SUPPORTING_WM_CHECK 2>/dev/null |
    awk -v id="$check" '$2 == id {found = 1} END {exit !found}' || return 1
  xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q '= '
}
# Now and then a window manager fails to open a display that answers everyone else a moment
# later: start it again, three times at most.
for attempt in 1 2 3; do
  env "${wm_environment[@]}" "${wm_command[@]}" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 200); do
    wm_ready && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  wm_ready && { pids+=("$wm_pid"); break; }
  kill "$wm_pid" 2>/dev/null || true
  wait "$wm_pid" 2>/dev/null || true
  sleep 0.2
done
if ! wm_ready; then
  echo "x11-session.sh: $wm did not start on $DISPLAY (${wm_command[*]})" >&2
  cat "$work/wm.log" >&2
  echo "--- Xvfb:" >&2; cat "$work/xvfb.log" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
