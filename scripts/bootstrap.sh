#!/usr/bin/env bash
# Installs every Debian package that building and testing Stowmere needs, so that a fresh Debian 12
# machine needs nothing else. Idempotent: it asks apt only for what is missing, and says nothing
# when everything is already there.
#
#   scripts/bootstrap.sh            the build, the tests and the benchmarks (GCC)
#   scripts/bootstrap.sh --clang    also clang-19, for the clang preset
#   scripts/bootstrap.sh --package  also what scripts/package.sh needs (dpkg-shlibdeps)
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build git pkg-config ca-certificates
  # the manual pages (docs/man/) are scdoc sources
  scdoc
  # libraries (docs/architecture.md says why each one is there)
  nlohmann-json3-dev libicu-dev libfmt-dev libcli11-dev liburiparser-dev libsystemd-dev
  libxcb1-dev libxcb-randr0-dev libxcb-ewmh-dev libxcb-icccm4-dev
  libcurl4-openssl-dev libsqlite3-dev
  # tests and benchmarks; the telemetry test's HTTPS server (python3) and its certificate (openssl)
  libgtest-dev libgmock-dev libbenchmark-dev python3 openssl
  # the X11 integration tests: a virtual X server, a window manager and X's own tools
  xvfb openbox x11-xserver-utils x11-utils xterm wmctrl xdotool
  # the window-manager matrix (scripts/x11-wm-matrix.sh, README "On an X11 desktop"); Metacity and
  # Marco start a private session bus, Marco needs the MATE settings schemas
  fluxbox icewm metacity marco mate-settings-daemon-common kwin-x11 jwm i3-wm dbus-daemon
  # the panel app: Qt 6 Quick and its QML modules, its Quick tests, and the tray hosts, the session
  # bus and the screenshot tool its tests under Xvfb use
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript qml6-module-qttest qt6-declarative-dev-tools libqt6svg6
  trayer haskell-gtk-sni-tray-utils dbus-x11 imagemagick
  # the installation test: the validators of the desktop entry and the AppStream metadata, the
  # shells whose completions it tries, and man to read the manual page
  desktop-file-utils appstream bash-completion zsh fish man-db
)
# Debian 13 has Qt's SVG icon engine and image format (the tray icon) in a package of their own;
# Debian 12 has them in libqt6svg6.
if [[ -r /etc/os-release ]] && (. /etc/os-release && [[ "${ID:-}" == debian && "${VERSION_ID:-0}" -ge 13 ]]); then
  packages+=(qt6-svg-plugins)
fi
for arg in "$@"; do
  case "$arg" in
    --clang) packages+=(clang-19 libclang-rt-19-dev) ;;
    --package) packages+=(dpkg-dev) ;;
    *) echo "bootstrap.sh: unknown option '$arg' (known: --clang, --package)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "bootstrap.sh: run as root or install sudo; missing: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
