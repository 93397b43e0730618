# Sourced by the end-to-end scripts here, after `stowmere` and `client` are set: a work folder and
# the clients a script starts (their ids in `pids`), both gone when the script ends, and `run`,
# the stowmere command with its layouts and preferences in that folder; `window_id TITLE`.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
run() { "$stowmere" --window-system x11 --data-dir "$work/data" --config-dir "$work/config" "$@"; }
# A test window's id from the window manager's client list: `xdotool search` walks every window
# on the server and gives up when one vanishes under it, as a window manager's own windows do.
window_id() { wmctrl -l | awk -v title="$1" '$NF == title {print $1}'; }
