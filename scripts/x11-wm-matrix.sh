#!/usr/bin/env bash
# The X11 backend under each window manager: every one gets a desktop of its own
# (scripts/x11-session.sh with STOWMERE_X11_WM) and the check that tells what it does with
# Stowmere, and a table of the results is printed.
#
# - Window managers that let applications place windows (Openbox, Fluxbox, IceWM, Metacity, Marco,
#   KWin, JWM): the command-line round trip, tests/windowsystem/x11/cli_round_trip.sh (save, scatter,
#   apply, then every window's desktop and frame read back by wmctrl).
# - i3, which tiles: tests/windowsystem/x11/tiling_round_trip.sh (status and apply say that i3
#   places the windows itself, and apply reports no window as placed that did not land).
#
#   scripts/x11-wm-matrix.sh [--build DIR] [--stowmere PATH --client PATH] [WM …]
#
# Without WM names every known window manager is tried and those that are not installed are
# shown as such; named ones must be installed. --build is the build folder (build/default); or
# give the stowmere and x11_test_client programs themselves. Exit status 0 when every check run
# passed, 1 otherwise; the log of each failed check is printed after the table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
known=(openbox fluxbox icewm metacity marco kwin jwm i3)

build="$root/build/default"
stowmere=
client=
wms=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --stowmere) stowmere=$2; shift 2 ;;
    --client) client=$2; shift 2 ;;
    -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "x11-wm-matrix.sh: unknown option '$1'" >&2; exit 2 ;;
    *)
      [[ " ${known[*]} " == *" $1 "* ]] ||
        { echo "x11-wm-matrix.sh: unknown window manager '$1' (known: ${known[*]})" >&2; exit 2; }
      wms+=("$1"); shift
      ;;
  esac
done
named=true
[[ ${#wms[@]} -gt 0 ]] || { wms=("${known[@]}"); named=false; }
stowmere=${stowmere:-$build/src/cli/stowmere}
client=${client:-$build/tests/windowsystem/x11/x11_test_client}
for program in "$stowmere" "$client"; do
  [[ -x "$program" ]] || { echo "x11-wm-matrix.sh: $program is missing: build first" >&2; exit 2; }
done

program_of() { case "$1" in kwin) echo kwin_x11 ;; *) echo "$1" ;; esac; }
check_of() { case "$1" in i3) echo tiling_round_trip.sh ;; *) echo cli_round_trip.sh ;; esac; }

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
rows=()
failed=()
for wm in "${wms[@]}"; do
  check=$(check_of "$wm")
  if ! command -v "$(program_of "$wm")" >/dev/null; then
    rows+=("$wm|${check%.sh}|not installed|-")
    $named && failed+=("$wm")
    continue
  fi
  start=$(date +%s%N)
  if STOWMERE_X11_WM=$wm timeout 300 "$root/scripts/x11-session.sh" \
    "$root/tests/windowsystem/x11/$check" "$stowmere" "$client" >"$logs/$wm.log" 2>&1; then
    result=pass
  else
    result=FAIL
    failed+=("$wm")
  fi
  seconds=$(( ($(date +%s%N) - start) / 100000000 ))
  rows+=("$wm|${check%.sh}|$result|$((seconds / 10)).$((seconds % 10)) s")
done

printf '%-10s %-20s %-14s %s\n' "WM" "check" "result" "time"
for row in "${rows[@]}"; do
  IFS='|' read -r wm check result time <<<"$row"
  printf '%-10s %-20s %-14s %s\n' "$wm" "$check" "$result" "$time"
done
for wm in "${failed[@]}"; do
  [[ -f "$logs/$wm.log" ]] || continue
  echo
  echo "--- $wm:"
  cat "$logs/$wm.log"
done
[[ ${#failed[@]} -eq 0 ]]
