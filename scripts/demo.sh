#!/usr/bin/env bash
# Sets up the machine, builds Stowmere and shows what it does on a simulated desktop: save a
# layout, scatter the windows, apply the layout, and look at the result.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --target stowmere >/dev/null
stowmere=build/default/src/cli/stowmere

# The demo works in a folder of its own and leaves the user's layouts and preferences alone.
demo=$(mktemp -d "${TMPDIR:-/tmp}/stowmere-demo-XXXXXX")
world="$demo/world.json"
options=(--window-system "sim:$world" --data-dir "$demo/Profiles" --config-dir "$demo/config")
bold='' plain=''
[[ -t 1 ]] && bold=$'\e[1m' plain=$'\e[0m'
say() { printf '\n%s# %s%s\n' "$bold" "$*" "$plain"; }
step() { printf '%s$ stowmere %s%s\n' "$bold" "$*" "$plain"; "$stowmere" "${options[@]}" "$@"; }

say "A simulated desktop: two displays, five Desktops, nine windows"
step sim init "$world" --preset demo
step sim show "$world"

say "Save where every window is"
step save Work
step show Work

say "Scatter the windows over displays, Desktops and frames"
step sim shuffle "$world" --seed 7
step sim show "$world"

say "Put them back"
step apply Work
step sim show "$world"
step list
printf '\n(The demo files are in %s.)\n' "$demo"
