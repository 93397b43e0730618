#!/usr/bin/env bash
# The panel app on a real X desktop (run inside scripts/x11-session.sh, two monitors L and R):
# under a tray host (trayer, the XEmbed tray) on a private session bus, `stowmere-app` runs on a
# simulated desktop. A click on its tray icon opens the panel and a second click closes it; an
# `apply` from the terminal goes through the app's socket and covers both monitors with the
# overlay; a monitor removed and added again during the apply loses and regains its overlay
# window; the overlay stays up on another desktop, where Escape cancels the apply although another
# application has the keyboard focus; the right-click menu's “Settings…” opens the settings
# window, which opens again where it was closed; its “Quit Stowmere” ends the app. Then the same
# app under a StatusNotifierItem host (gtk-sni-tray-standalone, when installed): activating its item opens and
# closes the panel.
#
#   panel_app_desktop.sh STOWMERE STOWMERE_APP
set -euo pipefail
stowmere=$1
app=$2

work=$(mktemp -d)
pids=()
bus_pid=
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [[ -n "$bus_pid" ]] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "panel_app_desktop: $*" >&2
  echo "--- app output:" >&2; cat "$work/app.out" >&2 || true
  echo "--- app log:" >&2; cat "$work/app.err" >&2 || true
  exit 1
}
# Polls `condition` (a command) for up to `seconds`.
wait_until() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
visible_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }
count_named() { visible_named "$1" | grep -c . || true; }
panel_shown() { [[ $(count_named "Stowmere Panel") -eq 1 ]]; }
panel_hidden() { [[ $(count_named "Stowmere Panel") -eq 0 ]]; }
overlays() { [[ $(count_named "Stowmere Overlay") -eq $1 ]]; }
# The left edges of the visible overlay windows, sorted.
overlay_lefts() {
  for id in $(visible_named "Stowmere Overlay"); do
    xdotool getwindowgeometry --shell "$id" | awk -F= '$1 == "X" {print $2}'
  done | sort -n | tr '\n' ' '
}
# The window manager places a new window after it maps it: its overlay may show a moment before
# it covers its monitor.
overlays_at() { [[ "$(overlay_lefts)" == "$1" ]]; }

export XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# A private session bus without a StatusNotifierItem watcher: Qt uses the XEmbed tray.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
  fail "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")

trayer --edge top --align right --widthtype pixel --width 160 --height 32 --SetDockType true \
  > "$work/trayer.log" 2>&1 &
trayer_pid=$!
pids+=($trayer_pid)

# The demo desktop with a layout of it. Notes is quit and reopens its windows only after a long
# while, so applying the layout waits for them: time to look at the overlay.
world="$work/world.json"
sim() { "$stowmere" --window-system "sim:$world" --data-dir "$work/data" --config-dir "$work/config" "$@"; }
"$stowmere" sim init "$world" --preset demo > /dev/null
sim save Work > /dev/null 2>&1 || fail "save failed"
"$stowmere" sim quit "$world" com.apple.Notes > /dev/null
python3 - "$world" <<'PY'
import json, os, sys
path = sys.argv[1]
world = json.load(open(path))
for application in world["applications"]:
    if application.get("bundle-identifier") == "com.apple.Notes":
        application["windows-delay"] = 60
with open(path + ".new", "w") as out:
    json.dump(world, out)
os.replace(path + ".new", path)
PY

"$app" --window-system "sim:$world" --data-dir "$work/data" --config-dir "$work/config" \
  > "$work/app.out" 2> "$work/app.err" &
app_pid=$!
pids+=($app_pid)

# The tray icon: the app's small window that trayer embedded.
icon() {
  for id in $(xdotool search --onlyvisible --classname stowmere-app 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if ((WIDTH <= 64 && HEIGHT <= 64)); then
      echo "$id $((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
      return 0
    fi
  done
  return 1
}
wait_until 20 icon > /dev/null || fail "no tray icon appeared"
read -r icon_id x y < <(icon)
click_icon() { xdotool mousemove --sync "$x" "$y" click 1; }

click_icon
wait_until 10 panel_shown || fail "the panel did not open on a click on the tray icon"
eval "$(xdotool getwindowgeometry --shell "$(visible_named "Stowmere Panel")")"
((WIDTH == 400)) || fail "the panel is $WIDTH wide, not 400"
sleep 0.5
click_icon
wait_until 10 panel_hidden || fail "a second click did not close the panel"

# An apply from the terminal goes through the app's socket, and the app shows its overlay.
sim apply Work > "$work/apply.out" 2>&1 &
apply_pid=$!
pids+=($apply_pid)
wait_until 30 grep -q -F "request: apply “Work”" "$work/app.err" ||
  fail "the apply did not reach the app's socket"
wait_until 10 overlays 2 || fail "no overlay window on each of the two monitors"
wait_until 10 overlays_at "0 1920 " || fail "the overlays start at $(overlay_lefts)"

right=$(xrandr --listmonitors | awk '$2 ~ /R$/ {print $3}')
xrandr --delmonitor R > /dev/null
wait_until 10 overlays 1 || fail "the overlay of the removed monitor stayed"
xrandr --setmonitor R "$right" none > /dev/null
wait_until 10 overlays 2 || fail "the monitor added again got no overlay"
wait_until 10 overlays_at "0 1920 " ||
  fail "after re-adding, the overlays start at $(overlay_lefts)"

# The overlay stays on every desktop: switching to another keeps both windows up. There another
# application takes the keyboard focus; Escape still reaches the overlay.
first_overlay=$(visible_named "Stowmere Overlay" | head -1)
xprop -id "$first_overlay" _NET_WM_DESKTOP | grep -q 4294967295 ||
  fail "the overlay is not on every desktop: $(xprop -id "$first_overlay" _NET_WM_DESKTOP)"
wmctrl -s 1
sleep 0.5
overlays 2 || fail "switching desktops hid the overlay"
xmessage -title Elsewhere "Another application" > /dev/null 2>&1 &
pids+=($!)
elsewhere_shown() { [[ $(count_named Elsewhere) -eq 1 ]]; }
wait_until 10 elsewhere_shown || fail "xmessage did not come up"
timeout 10 xdotool windowactivate --sync "$(visible_named Elsewhere)" ||
  fail "the other application could not take the focus"
[[ $(xdotool getwindowfocus) != "$first_overlay" ]] || fail "the overlay kept the focus"
xdotool key Escape
wait_until 10 overlays 0 || fail "Escape did not take the overlay down"
wmctrl -s 0
status=0
wait "$apply_pid" || status=$?
grep -q -F "The layout was stopped before it finished." "$work/apply.out" ||
  fail "the apply was not cancelled (status $status): $(cat "$work/apply.out")"

# The menu a right click on the tray icon opens: its position and size.
menu() {
  for id in $(xdotool search --onlyvisible --classname stowmere-app 2>/dev/null); do
    [[ "$id" == "$icon_id" ]] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if ((WIDTH > 64 && HEIGHT > 64 && HEIGHT < 400)); then
      echo "$X $Y $WIDTH $HEIGHT"
      return 0
    fi
  done
  return 1
}
# A right click opens the menu; its first item, “Settings…”, opens the settings window.
# Closed and opened again, the window comes back where it was, which the preferences keep.
settings_shown() { [[ $(count_named "Stowmere Settings") -eq 1 ]]; }
settings_hidden() { [[ $(count_named "Stowmere Settings") -eq 0 ]]; }
settings_place() {
  xdotool getwindowgeometry --shell "$(visible_named "Stowmere Settings")" |
    awk -F= '$1 ~ /^(X|Y|WIDTH|HEIGHT)$/ {printf "%s ", $2}'
}
open_settings_from_menu() {
  xdotool mousemove --sync "$x" "$y" click 3
  wait_until 10 menu > /dev/null || fail "a right click on the tray icon opened no menu"
  read -r menu_x menu_y menu_width menu_height < <(menu)
  xdotool mousemove --sync $((menu_x + menu_width / 2)) $((menu_y + 14)) click 1
  wait_until 10 settings_shown || fail "“Settings…” in the tray menu opened no settings window"
}
open_settings_from_menu
xdotool windowmove --sync "$(visible_named "Stowmere Settings")" 300 200
sleep 0.5
placed=$(settings_place)
wmctrl -c "Stowmere Settings"
wait_until 10 settings_hidden || fail "the settings window did not close"
grep -q '"settingsWindowFrame"' "$work/config/preferences.json" ||
  fail "the settings window's place was not kept: $(cat "$work/config/preferences.json")"
open_settings_from_menu
settings_at() { [[ "$(settings_place)" == "$1" ]]; }
wait_until 10 settings_at "$placed" ||
  fail "the settings window opened at $(settings_place), not where it closed ($placed)"
wmctrl -c "Stowmere Settings"
wait_until 10 settings_hidden || fail "the settings window did not close"

# "Quit Stowmere", the menu's last item, ends the app.
xdotool mousemove --sync "$x" "$y" click 3
wait_until 10 menu > /dev/null || fail "a right click on the tray icon opened no menu"
read -r menu_x menu_y menu_width menu_height < <(menu)
xdotool mousemove --sync $((menu_x + menu_width / 2)) $((menu_y + menu_height - 12)) click 1
quit_in_time() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_until 10 quit_in_time || fail "“Quit Stowmere” did not end the app"
status=0
wait "$app_pid" || status=$?
[[ $status -eq 0 ]] || fail "the app ended with status $status"
kill "$trayer_pid"

# Under a StatusNotifierItem host Qt exports the icon as an item on the session bus; the host's
# click is the item's Activate.
if command -v gtk-sni-tray-standalone > /dev/null; then
  gtk-sni-tray-standalone --watcher > "$work/sni.log" 2>&1 &
  pids+=($!)
  # Qt takes the StatusNotifierItem way only when the watcher has a host registered.
  watcher_up() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
      org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
      string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q "boolean true"
  }
  wait_until 20 watcher_up || fail "no StatusNotifierItem watcher came up: $(cat "$work/sni.log")"
  "$app" --window-system "sim:$world" --data-dir "$work/data" --config-dir "$work/config" \
    > "$work/app.out" 2> "$work/app.err" &
  app_pid=$!
  pids+=($app_pid)
  # The item the watcher registered: Qt registers it under its connection's unique name.
  item() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
      org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
      string:RegisteredStatusNotifierItems 2>/dev/null |
      awk -F'"' '/string/ {split($2, part, "/"); print part[1]; exit}' | grep .
  }
  wait_until 20 item > /dev/null || fail "the app exported no StatusNotifierItem"
  activate() {
    dbus-send --session --type=method_call --dest="$(item)" /StatusNotifierItem \
      org.kde.StatusNotifierItem.Activate int32:400 int32:300
  }
  activate
  wait_until 10 panel_shown || fail "activating the StatusNotifierItem did not open the panel"
  sleep 0.5
  activate
  wait_until 10 panel_hidden || fail "activating the StatusNotifierItem again did not close the panel"
  kill -TERM "$app_pid"
  wait "$app_pid" || fail "the app under the StatusNotifierItem host ended with status $?"
fi
echo "panel_app_desktop: passed"
