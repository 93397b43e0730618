#!/usr/bin/env bash
# Builds Stowmere's Debian package into build/package/ (docs/packaging.md):
#
#   scripts/package.sh     then: sudo apt install ./build/package/stowmere_VERSION_ARCH.deb
#
# It builds what is committed: a clean export of HEAD (git archive) in build/package/source, never
# the working tree's uncommitted changes (it says when there are some). Outside a git checkout it
# builds the folder as it is. The compiler and linker get Debian's hardening flags
# (dpkg-buildflags), the binaries are stripped, and CPack's DEB generator asks dpkg-shlibdeps for
# the libraries they link.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/bootstrap.sh --package

out="$root/build/package"
rm -rf "$out"
mkdir -p "$out"
source_dir="$root"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if [[ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]]; then
    echo "package.sh: uncommitted changes are not in the package (it builds HEAD)" >&2
  fi
  source_dir="$out/source"
  mkdir -p "$source_dir"
  git -C "$root" archive --format=tar HEAD | tar -x -C "$source_dir"
  # The manual pages' dates, and everything else that asks, come from the commit.
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct HEAD)
  export SOURCE_DATE_EPOCH
fi

# Debian's flags for packages: optimisation, the hardening features, and paths of the build
# folder kept out of the binaries. NDEBUG as in every optimised build of ours.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
build="$out/build"
cxxflags="$(cd "$source_dir" && dpkg-buildflags --get CPPFLAGS) $(cd "$source_dir" && dpkg-buildflags --get CXXFLAGS) -DNDEBUG"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$source_dir" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DSTOWMERE_BUILD_TESTS=OFF \
  -DSTOWMERE_BUILD_BENCHMARKS=OFF \
  -DSTOWMERE_REQUIRE_APP=ON \
  >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"

deb=$(ls "$out"/stowmere_*.deb)
echo "Built ${deb#"$root"/}:"
dpkg-deb --field "$deb" Package Version Architecture Depends
