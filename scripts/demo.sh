#!/usr/bin/env bash
# Sets up the machine, builds Stowmere and shows what it does.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --target stowmere >/dev/null
stowmere=build/default/src/cli/stowmere

# The demo works in a folder of its own and leaves the user's layouts alone.
demo=$(mktemp -d "${TMPDIR:-/tmp}/stowmere-demo-XXXXXX")
world="$demo/world.json"
bold='' plain=''
[[ -t 1 ]] && bold=$'\e[1m' plain=$'\e[0m'
step() { printf '\n%s$ stowmere %s%s\n' "$bold" "$*" "$plain"; "$stowmere" "$@"; }

step sim init "$world" --preset demo
step sim show "$world"
step sim shuffle "$world" --seed 7
step sim show "$world"
step --data-dir "$demo/Profiles" list
