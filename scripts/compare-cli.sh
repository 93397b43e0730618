#!/usr/bin/env bash
# Runs one fixed session of `stowmere` commands on the demo simulated desktop with two builds of
# the tool and shows every difference in what they print, their exit statuses and what they leave
# on disk. For changes that must not change behaviour: build the old and the new binary, then
#
#   scripts/compare-cli.sh OLD/stowmere NEW/stowmere
#
# Exit status 0 when both builds behave byte for byte alike, 1 when they differ (the differences
# on standard output), 2 on bad arguments. Only dates and clock readings are masked: two runs
# happen at different moments.
set -euo pipefail

if [[ $# -ne 2 || ! -x "$1" || ! -x "$2" ]]; then
  echo "usage: scripts/compare-cli.sh OLD_STOWMERE NEW_STOWMERE (two executables)" >&2
  exit 2
fi

# Writes the transcript of the session run with the binary $1 into the folder $2.
transcript() {
  local binary=$1 folder=$2
  local world="$folder/world.json"
  local options=(--window-system "sim:$world" --data-dir "$folder/Profiles" --config-dir "$folder/config")
  local log="$folder/transcript.txt"
  : >"$log"
  run() {
    local status=0
    {
      printf '$ stowmere %s\n' "$*"
      "$binary" "$@" >"$folder/out" 2>"$folder/err" || status=$?
      printf -- '--- stdout\n'; cat "$folder/out"
      printf -- '--- stderr\n'; cat "$folder/err"
      printf -- '--- exit %d\n\n' "$status"
    } >>"$log"
  }
  layout() { run "${options[@]}" "$@"; run "${options[@]}" --json "$@"; }

  run sim init "$world" --preset demo
  run sim init "$world" --preset demo
  run sim show "$world"
  run sim show "$world" --json
  layout list
  layout save Work
  run "${options[@]}" save Work
  run "${options[@]}" save "bad/name"
  layout show Work
  layout show " Work "
  layout show Missing
  run sim shuffle "$world" --seed 7
  run sim show "$world" --json
  layout apply Work --dry-run
  layout apply Work
  run sim show "$world" --json
  layout update Work
  layout list
  layout recover Work
  layout auto Work on
  layout auto Work off
  run "${options[@]}" auto Work maybe
  run sim move "$world" 101 --desktop 2 --frame 10,20,300,200
  run sim move "$world" 9999 --desktop 1
  run sim move "$world" 101 --frame 1,2,3
  run sim close "$world" 102
  run sim quit "$world" com.apple.Safari
  run sim launch "$world" com.apple.dt.Xcode
  run sim launch "$world" com.example.missing
  run sim disconnect "$world" 9A1B7F3C-5E2D-4F6A-8B1C-3D4E5F6A7B8C
  run sim show "$world"
  run sim connect "$world" 9A1B7F3C-5E2D-4F6A-8B1C-3D4E5F6A7B8C
  run sim remove-desktop "$world" 37D8832A-2D66-02CA-B9F7-8F30A301B230 2
  run sim wake "$world"
  run sim unlock "$world"
  run sim show "$world" --json
  layout apply Work
  run sim show "$world"
  layout rename Work Home
  layout rename Home "no/slash"
  layout delete Home
  layout delete Home
  layout list
  run "${options[@]}" frobnicate
  run --window-system wayland list
  run --help
  run sim --help
  run sim move --help
  run apply --help
  run --window-system sim:"$folder/absent.json" --data-dir "$folder/Profiles" save Other
  run sim show "$folder/absent.json"
  printf 'not json' >"$folder/broken.json"
  run sim show "$folder/broken.json"

  # What the session left on disk: every layout file and the world.
  for file in "$folder"/Profiles/* "$folder"/Profiles/.[!.]* "$world"; do
    [[ -f "$file" ]] || continue
    printf '=== %s\n' "${file#"$folder"/}" >>"$log"
    cat "$file" >>"$log"
    printf '\n' >>"$log"
  done
  # The folder differs from run to run; dates of capture and the world's clock readings differ by
  # the moment.
  sed -i -e "s|$folder|FOLDER|g" \
    -e 's/[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}T[0-9:]\{8\}Z/DATE/g' \
    -e 's/ in [0-9]*\.[0-9] s$/ in SECONDS s/' \
    -e 's/"\(at\|due\)-unix-ms": [0-9]*/"\1-unix-ms": TIME/g' "$log"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/stowmere-compare-XXXXXX")
[[ -n "${KEEP:-}" ]] || trap 'rm -rf "$work"' EXIT
mkdir "$work/old" "$work/new"
transcript "$(realpath "$1")" "$work/old"
transcript "$(realpath "$2")" "$work/new"
if diff -u "$work/old/transcript.txt" "$work/new/transcript.txt"; then
  echo "compare-cli: both builds behave alike ($(grep -c '^\$ stowmere' "$work/new/transcript.txt") commands)"
else
  exit 1
fi
