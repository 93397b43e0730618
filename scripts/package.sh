#!/usr/bin/env bash
# Builds Stowmere's Debian package into build/package/ (docs/packaging.md):
#
#   scripts/package.sh           then: sudo apt install ./build/package/stowmere_VERSION_ARCH.deb
#   scripts/package.sh --dirty   also when tracked files have uncommitted changes
#
# A package is built from a commit: in a git checkout with uncommitted changes to tracked files it
# stops (unless --dirty). It configures its own build folder, build/package-tree, optimised and with
# Debian's hardening flags (STOWMERE_HARDENING: cmake/compilerconfig.cmake), the panel app
# required, without tests and benchmarks. CPack's DEB generator strips the binaries and asks dpkg-shlibdeps
# for the libraries they link.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

dirty=false
for arg in "$@"; do
  case "$arg" in
    --dirty) dirty=true ;;
    *) echo "package.sh: unknown option '$arg' (known: --dirty)" >&2; exit 2 ;;
  esac
done

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if [[ -n "$(git status --porcelain --untracked-files=no)" ]] && ! $dirty; then
    echo "package.sh: tracked files have uncommitted changes; commit them, or use --dirty" >&2
    exit 1
  fi
  # The manual pages' dates, and everything else that asks, come from the commit.
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
  export SOURCE_DATE_EPOCH
fi

scripts/bootstrap.sh --package

out="$root/build/package"
build="$root/build/package-tree"
rm -rf "$out"
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DSTOWMERE_BUILD_TESTS=OFF \
  -DSTOWMERE_BUILD_BENCHMARKS=OFF \
  -DSTOWMERE_REQUIRE_APP=ON \
  -DSTOWMERE_HARDENING=ON \
  >/dev/null
cmake --build "$build"
(cd "$build" && cpack -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"

deb=$(ls "$out"/stowmere_*.deb)
echo "Built ${deb#"$root"/}:"
dpkg-deb --field "$deb" Package Version Architecture Depends
