#!/usr/bin/env bash
# Takes pictures of the panel's states on a private X desktop (scripts/x11-session.sh) with
# ImageMagick's `import`: the empty panel, the layout list with a card open, a confirmation card
# and the restore overlay. The panel runs over the real model on a simulated desktop
# (tests/ui/qml/panel_screens, built with the tests); each state waits until its picture is taken.
#
#   scripts/panel-screenshots.sh [OUTPUT-FOLDER]   (default: docs/images)
#
# STOWMERE_BUILD_DIR names the build folder (default: build/default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/docs/images}")
screens=${STOWMERE_BUILD_DIR:-$root/build/default}/tests/ui/qml/panel_screens
[[ -x $screens ]] || { echo "panel-screenshots.sh: build $screens first" >&2; exit 1; }

# Outside a session: start one and come back inside it.
if [[ -z ${STOWMERE_PANEL_SCREENSHOTS_INSIDE:-} ]]; then
  STOWMERE_PANEL_SCREENSHOTS_INSIDE=1 exec "$root/scripts/x11-session.sh" "$0" "$out"
fi

mkdir -p "$out"
coproc SCREENS { QT_QPA_PLATFORM=xcb "$screens"; }
screens_pid=$SCREENS_PID
while read -r word name window <&"${SCREENS[0]}"; do
  [[ $word == shot ]] || continue
  # Small files: no metadata, a palette of 256 colours.
  import -window "$window" -strip -colors 256 "PNG8:$out/$name.png"
  echo "$out/$name.png"
  echo next >&"${SCREENS[1]}"
done
wait "$screens_pid"
