#!/usr/bin/env bash
# Sets up the machine, builds Stowmere and runs every test.
#
#   scripts/test.sh               the whole suite: unit, scenario and integration tests
#   scripts/test.sh --sanitizers  the unit tests built with AddressSanitizer and UBSan
#
# With CI=true the build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=default
for arg in "$@"; do
  case "$arg" in
    --sanitizers) suite=asan ;;
    *) echo "test.sh: unknown option '$arg' (known: --sanitizers)" >&2; exit 2 ;;
  esac
done
case "$suite,${CI:-}" in
  default,true) preset=ci ;;
  asan,true) preset=ci-asan ;;
  *) preset=$suite ;;
esac

scripts/bootstrap.sh
cmake --workflow --preset "$preset"
