#!/usr/bin/env bash
# Builds the fuzz preset (clang-19; scripts/bootstrap.sh --clang installs it) and runs one
# libFuzzer target, or every target one after another, for the given number of seconds each.
#
#   scripts/fuzz.sh TARGET SECONDS    one of: layout_file world_file url profile_name finder_reply
#                                     telemetry_properties agent_request
#   scripts/fuzz.sh all SECONDS
#
# Each run starts from a private copy of fuzz/corpus/TARGET in build/fuzz/work/TARGET/corpus, so the
# checked-in seeds stay small; inputs that stop the fuzzer land in build/fuzz/work/TARGET/crashes.
# Keep those that reveal a fault in fuzz/regressions/TARGET/: the unit tests replay them. One
# fuzzer process at a time (libFuzzer's default: no -jobs or -workers): the machine is shared.
set -euo pipefail

targets=(layout_file world_file url profile_name finder_reply telemetry_properties agent_request)
usage() {
  echo "usage: scripts/fuzz.sh TARGET SECONDS   (TARGET: all ${targets[*]}; SECONDS > 0)" >&2
  exit 2
}

[[ $# -eq 2 ]] || usage
[[ "$2" =~ ^[1-9][0-9]*$ ]] || usage
seconds=$2
if [[ "$1" == all ]]; then
  chosen=("${targets[@]}")
else
  known=false
  for t in "${targets[@]}"; do [[ "$t" == "$1" ]] && known=true; done
  $known || usage
  chosen=("$1")
fi

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${chosen[@]/#/fuzz_}"

status=0
for target in "${chosen[@]}"; do
  work="build/fuzz/work/$target"
  mkdir -p "$work/corpus" "$work/crashes"
  cp -n "fuzz/corpus/$target/"* "$work/corpus/" 2>/dev/null || true
  echo "== $target for ${seconds}s (corpus $work/corpus, crashes $work/crashes)" >&2
  if ! "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" 2>&1 |
      tee "$work/last-run.log"; then
    echo "== $target stopped at a finding; the input is in $work/crashes" >&2
    status=1
  fi
done
exit $status
