#!/usr/bin/env bash
# Builds, tests, packages and installs Stowmere on a Debian release of its own, in roots made with
# debootstrap, as a person with a fresh machine would:
#
#   1. a build root: the packages scripts/bootstrap.sh installs, the test suite (scripts/test.sh),
#      the demo (scripts/demo.sh), the Debian package (scripts/package.sh) and lintian on it;
#   2. an install root, fresh from debootstrap every run: `apt install ./stowmere_….deb` (so the
#      package's dependencies alone must bring what it needs), then, as an ordinary user, the
#      demo's flow on a simulated desktop with the installed `stowmere`, `man stowmere`, the bash
#      completion, the panel app loading every view, desktop-file-validate and appstreamcli on the
#      installed files, and `apt remove`, after which the user's layouts and settings must be
#      byte-identical.
#
#   scripts/debian-check.sh [--release 13|12] [--workdir DIR] [--fresh] [--commit REV]
#
#   --release   13 (trixie, the default) or 12 (bookworm)
#   --workdir   where the roots and logs live (default /var/tmp/stowmere-debian-RELEASE)
#   --fresh     make the build root again from debootstrap (otherwise the one of the last run is
#               reused, with the packages it already has; the install root is always fresh)
#   --commit    what to check out (default HEAD of this repository): the check builds a clean
#               checkout of committed work, never the working tree
#
# Runs as root (debootstrap and chroot need it) and takes long on a small machine: the compiler of
# the other release rebuilds everything once (ccache, shared with this machine's, keeps it for the
# next run). On a shared machine, run it under `nice`. The summary at the end says which step failed; the exit status is 1 if any did.
# The archive is the one this machine's apt uses (STOWMERE_DEBIAN_MIRROR overrides it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

release=13
workdir=
fresh=false
commit=HEAD
while [[ $# -gt 0 ]]; do
  case "$1" in
    --release) release=$2; shift 2 ;;
    --workdir) workdir=$2; shift 2 ;;
    --fresh) fresh=true; shift ;;
    --commit) commit=$2; shift 2 ;;
    *) echo "debian-check.sh: unknown option '$1' (known: --release, --workdir, --fresh, --commit)" >&2
       exit 2 ;;
  esac
done
case "$release" in
  13) codename=trixie ;;
  12) codename=bookworm ;;
  *) echo "debian-check.sh: --release is 12 or 13" >&2; exit 2 ;;
esac
[[ $(id -u) -eq 0 ]] || { echo "debian-check.sh: run as root (debootstrap and chroot need it)" >&2; exit 1; }
workdir=${workdir:-/var/tmp/stowmere-debian-$release}
revision=$(git -C "$here" rev-parse --verify "$commit^{commit}")
mkdir -p "$workdir"
workdir=$(cd "$workdir" && pwd)
logs="$workdir/logs"
rm -rf "$logs"
mkdir -p "$logs"

# The archive: this machine's (its first deb822 or one-line source), or debootstrap's default.
mirror=${STOWMERE_DEBIAN_MIRROR:-}
if [[ -z "$mirror" && -r /etc/apt/sources.list.d/debian.sources ]]; then
  mirror=$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
fi
if [[ -z "$mirror" && -r /etc/apt/sources.list ]]; then
  mirror=$(awk '$1 == "deb" && $3 !~ /security/ {print $2; exit}' /etc/apt/sources.list)
fi

results=()
failed=0
pass() { results+=("PASS  $1"); echo "== PASS: $1" >&2; }
fail() { results+=("FAIL  $1 (log: $2)"); failed=1; echo "== FAIL: $1 (log: $2)" >&2; }
summary() {
  echo
  echo "Debian $release ($codename), commit ${revision:0:12}:"
  printf '  %s\n' "${results[@]}"
}

# --- roots and their mounts -----------------------------------------------------------------

mounted=()
mount_into() {  # mount_into ROOT: /proc, /sys, /dev, /dev/pts, and the ccache folder
  local root=$1
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
  mounted+=("$root/dev" "$root/sys" "$root/proc")
  if [[ -n "${ccache_dir:-}" ]]; then
    mkdir -p "$root/ccache"
    mount --bind "$ccache_dir" "$root/ccache"
    mounted=("$root/ccache" "${mounted[@]}")
  fi
}
unmount_all() {
  local m
  for m in "${mounted[@]}"; do umount -R "$m" 2>/dev/null || umount -lR "$m" 2>/dev/null || true; done
  mounted=()
}
trap unmount_all EXIT
# Removes a root, but never while anything is mounted below it (that would reach this machine's
# /dev, /sys or ccache).
remove_root() {
  local root=$1
  [[ -e "$root" ]] || return 0
  if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
    echo "debian-check.sh: $root still has mounts; not removing it" >&2
    exit 1
  fi
  rm -rf --one-file-system "$root"
}
in_root() {  # in_root ROOT COMMAND…: as root inside ROOT, with a plain environment
  local root=$1; shift
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive TERM=dumb "$@"
}
apt_sources() {  # apt_sources ROOT: the release, its updates and its security archive
  local root=$1 base=${mirror:-}
  if [[ -z "$base" ]]; then
    base=$(awk '$1 == "deb" {print $2; exit}' "$root/etc/apt/sources.list" 2>/dev/null || true)
  fi
  local security=${STOWMERE_DEBIAN_SECURITY_MIRROR:-${base%/debian}/debian-security}
  rm -f "$root/etc/apt/sources.list"
  cat > "$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $base
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: $security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# The pristine root: debootstrap's minimal system, made once and copied for every root.
pristine="$workdir/pristine"
if [[ ! -e "$pristine/.stowmere-pristine-ok" ]]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
  remove_root "$pristine"
  echo "== debootstrap $codename (a few minutes)" >&2
  if ! debootstrap --variant=minbase "$codename" "$pristine" ${mirror:+"$mirror"} \
      > "$logs/debootstrap.log" 2>&1; then
    fail "debootstrap $codename" "$logs/debootstrap.log"; summary; exit 1
  fi
  apt_sources "$pristine"
  touch "$pristine/.stowmere-pristine-ok"
fi
new_root() {  # new_root DIR: a copy of the pristine root
  remove_root "$1"
  cp -a "$pristine" "$1"
  apt_sources "$1"
}

ccache_dir=$(ccache -k cache_dir 2>/dev/null || true)
[[ -n "$ccache_dir" ]] && mkdir -p "$ccache_dir"

# --- 1. the build root ----------------------------------------------------------------------

build_root="$workdir/build-root"
if $fresh || [[ ! -e "$build_root/.stowmere-build-root" ]]; then
  new_root "$build_root"
  touch "$build_root/.stowmere-build-root"
fi
apt_sources "$build_root"
mount_into "$build_root"

# A clean checkout of the revision, as a person would clone it.
source_dir="$build_root/work/stowmere"
rm -rf "$source_dir"
mkdir -p "$build_root/work"
git clone --quiet --no-hardlinks "$here" "$source_dir"
git -C "$source_dir" checkout --quiet --detach "$revision"

echo "== $codename: the packages the build needs" >&2
if in_root "$build_root" sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends ccache git' \
    > "$logs/build-root-setup.log" 2>&1; then
  pass "build root: apt works"
else
  fail "build root: apt" "$logs/build-root-setup.log"; summary; exit 1
fi

# The build uses ccache (shared with this machine's) through CMake's launcher variable.
build_env=(CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR=/ccache CCACHE_BASEDIR=/work
           CCACHE_NOHASHDIR=true
           CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
[[ -n "$ccache_dir" ]] || build_env=()

echo "== $codename: scripts/test.sh (bootstrap, build, every test; long)" >&2
if in_root "$build_root" "${build_env[@]}" sh -c 'cd /work/stowmere && scripts/test.sh' \
    > "$logs/test.log" 2>&1; then
  pass "scripts/test.sh: bootstrap, build and the whole test suite ($(grep -Eo '[0-9]+% tests passed.*' "$logs/test.log" | tail -1))"
else
  fail "scripts/test.sh" "$logs/test.log"
fi
# GCC's and CMake's warnings and deprecations of this release, for the summary.
warnings=$(grep -cE 'warning:|CMake Deprecation Warning|CMake Warning' "$logs/test.log" || true)
if [[ "$warnings" == 0 ]]; then
  pass "the build shows no compiler or CMake warning"
else
  fail "the build shows $warnings warnings" "$logs/test.log"
fi

# The README's other command: the demo, on the build test.sh made.
if in_root "$build_root" "${build_env[@]}" sh -c 'cd /work/stowmere && scripts/demo.sh' \
    > "$logs/demo.log" 2>&1 && grep -q '“Work” was applied.' "$logs/demo.log"; then
  pass "scripts/demo.sh: saved, scattered and applied a layout"
else
  fail "scripts/demo.sh" "$logs/demo.log"
fi

echo "== $codename: scripts/package.sh" >&2
if in_root "$build_root" "${build_env[@]}" sh -c 'cd /work/stowmere && scripts/package.sh' \
    > "$logs/package.log" 2>&1; then
  pass "scripts/package.sh built $(cd "$source_dir/build/package" && ls stowmere_*.deb)"
else
  fail "scripts/package.sh" "$logs/package.log"; summary; exit 1
fi
deb=$(cd "$source_dir/build/package" && ls stowmere_*.deb | head -1)
# The package is built with Debian's hardening flags: their warnings count too.
warnings=$(grep -cE 'warning:|CMake Deprecation Warning|CMake Warning' "$logs/package.log" || true)
if [[ "$warnings" == 0 ]]; then
  pass "the package's build (Debian's hardening flags) shows no warning"
else
  fail "the package's build shows $warnings warnings" "$logs/package.log"
fi

if in_root "$build_root" sh -c "apt-get install -y -qq --no-install-recommends lintian >/dev/null &&
    lintian --info --display-info --fail-on error /work/stowmere/build/package/$deb" \
    > "$logs/lintian.log" 2>&1; then
  pass "lintian: no error ($(grep -c '^W:' "$logs/lintian.log" || true) warnings, listed in its log)"
else
  fail "lintian" "$logs/lintian.log"
fi
unmount_all

# --- 2. the install root --------------------------------------------------------------------

install_root="$workdir/install-root"
new_root "$install_root"
mount_into "$install_root"
cp "$source_dir/build/package/$deb" "$install_root/tmp/"
cp "$here/scripts/installed-check.sh" "$install_root/tmp/installed-check.sh"

# The tools the check uses come first, so what the package brings in is its own dependencies.
if in_root "$install_root" sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends \
      man-db bash-completion desktop-file-utils appstream xvfb xauth' \
    > "$logs/install-root-setup.log" 2>&1; then
  pass "install root: the checking tools"
else
  fail "install root: the checking tools" "$logs/install-root-setup.log"; summary; exit 1
fi
if in_root "$install_root" sh -c "apt-get install -y --no-install-recommends /tmp/$deb" \
    > "$logs/apt-install.log" 2>&1; then
  pass "apt install ./$deb on a fresh $codename ($(grep -Eo '[0-9]+ newly installed' "$logs/apt-install.log"))"
else
  fail "apt install ./$deb" "$logs/apt-install.log"; summary; exit 1
fi

in_root "$install_root" useradd --create-home --shell /bin/bash person
if in_root "$install_root" sh -c 'chmod 0755 /tmp/installed-check.sh &&
    runuser -u person -- env HOME=/home/person USER=person /tmp/installed-check.sh user' \
    > "$logs/installed-user.log" 2>&1; then
  pass "as an ordinary user: demo flow, man page, bash completion, panel views, validators"
else
  fail "as an ordinary user" "$logs/installed-user.log"
fi
if in_root "$install_root" /tmp/installed-check.sh remove /home/person \
    > "$logs/apt-remove.log" 2>&1; then
  pass "apt remove and purge leave the user's layouts and settings byte-identical"
else
  fail "apt remove" "$logs/apt-remove.log"
fi
unmount_all

summary
exit "$failed"
