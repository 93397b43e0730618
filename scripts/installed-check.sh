#!/usr/bin/env bash
# Checks an installed Stowmere package as a person would use it (scripts/debian-check.sh runs it in
# a fresh root after `apt install ./stowmere_….deb`).
#
#   installed-check.sh user          as an ordinary user: the demo's flow with the installed
#                                    `stowmere` on a simulated desktop, kept in the user's own
#                                    layout and settings folders; `man stowmere`; the bash
#                                    completion; the panel app loading every view; the validators
#                                    on the installed desktop entry and AppStream metadata. Leaves
#                                    the checksums of the user's files in ~/stowmere-files.sums.
#   installed-check.sh remove HOME   as root: `apt remove`, then `apt purge`; the files of the user
#                                    at HOME must be byte-identical after each.
set -euo pipefail

step() { printf '\n## %s\n' "$*"; }
die() { echo "installed-check.sh: $*" >&2; exit 1; }
user_files() {  # the user's layouts and settings, with their checksums and modes
  local home=$1
  (cd "$home" && find .local/share/Stowmere .config/stowmere -type f -print0 | sort -z |
     xargs -0 sh -c 'for f; do printf "%s %s " "$(stat -c %a "$f")" "$f"; sha256sum < "$f"; done' sh)
}

case "${1:-}" in
user)
  cd "$HOME"
  step "stowmere --version"
  version=$(stowmere --version)
  echo "$version"
  [[ $version =~ ^stowmere\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || die "no version"
  [[ $(stowmere-app --version) == "stowmere-app ${version#stowmere }" ]] || die "stowmere-app --version"

  step "the demo's flow on a simulated desktop, in the user's own folders"
  world="$HOME/desk.json"
  rm -f "$world"
  sim=(stowmere --window-system "sim:$world")
  stowmere sim init "$world" --preset demo
  "${sim[@]}" save Work | tee out.txt
  grep -q '“Work” was saved.' out.txt || die "save"
  "${sim[@]}" show Work
  stowmere sim shuffle "$world" --seed 7
  "${sim[@]}" apply Work | tee out.txt
  grep -q '“Work” was applied.' out.txt || die "apply"
  "${sim[@]}" save Home >/dev/null
  "${sim[@]}" auto Work on
  stowmere list | tee out.txt
  grep -q '^Work · automatic' out.txt || die "list"
  [[ -d "$HOME/.local/share/Stowmere/Profiles" ]] || die "no layout folder"
  # The settings as the panel's Settings window writes them.
  mkdir -p "$HOME/.config/stowmere"
  printf '{\n  "displayEventNotificationsEnabled": false\n}\n' > "$HOME/.config/stowmere/preferences.json"
  rm -f out.txt

  step "man stowmere"
  MANPAGER=cat MANWIDTH=100 man stowmere > man.txt
  grep -q 'stowmere - ' man.txt || die "man stowmere shows no page"
  for command in list show save update apply rename delete recover auto status undo run events sim; do
    grep -Eq "^ +$command( |$)" man.txt || die "man stowmere has no entry for $command"
  done
  [[ $(MANPAGER=cat man stowmere-app) == *"stowmere-app - "* ]] || die "man stowmere-app"
  rm -f man.txt

  step "the bash completion"
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion stowmere 2>/dev/null || _completion_loader stowmere
    complete -p stowmere
    function=$(complete -p stowmere | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    complete_line() {
      COMP_LINE=$1; COMP_POINT=${#COMP_LINE}
      read -ra COMP_WORDS <<< "$COMP_LINE"
      [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
      COMPREPLY=()
      "$function" stowmere "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}"
    }
    complete_line "stowmere ap" | grep -qx apply || { echo "no command completed"; exit 1; }
    complete_line "stowmere apply " | grep -qx Work || { echo "no layout name completed"; exit 1; }
    complete_line "stowmere apply Work --" | grep -qx -- --dry-run || { echo "no option"; exit 1; }
    echo "bash completes commands, layout names and options"
  '

  step "the panel app loads every view"
  QT_QPA_PLATFORM=offscreen stowmere-app --self-test
  Xvfb :71 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X71 ]] && break; sleep 0.1; done
  DISPLAY=:71 QT_QPA_PLATFORM=xcb stowmere-app --self-test || { kill "$xvfb"; die "panel under X"; }
  kill "$xvfb"

  step "desktop-file-validate and appstreamcli on the installed files"
  desktop-file-validate /usr/share/applications/app.stowmere.Stowmere.desktop
  appstreamcli validate --no-net /usr/share/metainfo/app.stowmere.Stowmere.metainfo.xml
  [[ -f /usr/share/icons/hicolor/scalable/apps/app.stowmere.Stowmere.svg ]] || die "no icon"
  [[ -f /usr/lib/systemd/user/stowmere.service ]] || die "no user unit"

  user_files "$HOME" > "$HOME/stowmere-files.sums"
  cat "$HOME/stowmere-files.sums"
  ;;
remove)
  home=${2:?"the user's home folder"}
  [[ -s "$home/stowmere-files.sums" ]] || die "no checksums from the user's run"
  step "apt remove stowmere"
  apt-get remove -y stowmere
  [[ ! -e /usr/bin/stowmere ]] || die "/usr/bin/stowmere is still there"
  user_files "$home" | diff "$home/stowmere-files.sums" - || die "apt remove changed the user's files"
  step "apt purge stowmere"
  apt-get purge -y stowmere
  user_files "$home" | diff "$home/stowmere-files.sums" - || die "apt purge changed the user's files"
  echo "the user's $(wc -l < "$home/stowmere-files.sums") files are byte-identical"
  ;;
*)
  echo "installed-check.sh: user | remove HOME" >&2
  exit 2
  ;;
esac
