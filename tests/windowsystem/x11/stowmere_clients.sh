# Sourced by the end-to-end scripts here, after `stowmere` and `client` are set: a work folder and
# the clients a script starts (their ids in `pids`), both gone when the script ends, and `run`,
# the stowmere command with its layouts and preferences in that folder.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
run() { "$stowmere" --window-system x11 --data-dir "$work/data" --config-dir "$work/config" "$@"; }
