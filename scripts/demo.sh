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
echo "Layouts in $demo:"
"$stowmere" --data-dir "$demo/Profiles" list
