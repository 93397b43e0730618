#!/usr/bin/env bash
# The installation, as a release would ship it: `cmake --install` of this build into a staging
# folder, then
#   - the installed tree is exactly the expected one (no file missing, nothing stray);
#   - each icon's PNG has the size its folder names; the desktop entry and the AppStream
#     metadata pass their validators; the release they name is this build's version;
#   - the installed `stowmere` says its version;
#   - every command, sim command and option that `stowmere --help` lists has its entry in the
#     manual page and in the bash, zsh and fish completions;
#   - the bash and fish completions offer the stored layouts' names, also one with a space.
#
#   install_tree_test.sh CMAKE BUILD_DIR VERSION with-app|without-app
set -euo pipefail

cmake=$1 build=$2 version=$3 app=$4
staging=$(mktemp -d "${TMPDIR:-/tmp}/stowmere-install-XXXXXX")
trap 'rm -rf "$staging"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$staging/usr" >/dev/null
prefix="$staging/usr"

# --- the tree ---------------------------------------------------------------------------------
expected=(
  bin/stowmere
  share/man/man1/stowmere.1.gz
  share/bash-completion/completions/stowmere
  share/zsh/vendor-completions/_stowmere
  share/fish/vendor_completions.d/stowmere.fish
  lib/systemd/user/stowmere.service
  share/doc/stowmere/copyright
  share/doc/stowmere/changelog.gz
)
sizes=(16 22 24 32 48 64 128 256 512)
if [[ $app == with-app ]]; then
  expected+=(
    bin/stowmere-app
    share/man/man1/stowmere-app.1.gz
    share/applications/app.stowmere.Stowmere.desktop
    share/metainfo/app.stowmere.Stowmere.metainfo.xml
    share/icons/hicolor/scalable/apps/app.stowmere.Stowmere.svg
  )
  for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/app.stowmere.Stowmere.png")
  done
fi
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  fail "the installed tree differs from the expected one (< expected, > installed)"
for program in bin/stowmere bin/stowmere-app; do
  [[ ! -e "$prefix/$program" || -x "$prefix/$program" ]] || fail "$program is not executable"
done

# --- version, release and changelog -----------------------------------------------------------
[[ "$("$prefix/bin/stowmere" --version)" == "stowmere $version" ]] || fail "stowmere --version"
top=$(gzip -dc "$prefix/share/doc/stowmere/changelog.gz" | sed -n 1p)
[[ $top == "stowmere ($version) "* ]] || fail "the changelog's newest entry is not $version: $top"
unit="$prefix/lib/systemd/user/stowmere.service"
grep -Eq '^ExecStart=/.*/bin/stowmere run$' "$unit" || fail "the user unit doesn't run the agent"
grep -q '^PartOf=graphical-session.target$' "$unit" || fail "the user unit isn't bound to the session"
grep -q '^WantedBy=graphical-session.target$' "$unit" || fail "the user unit isn't wanted by the session"

if [[ $app == with-app ]]; then
  metainfo="$prefix/share/metainfo/app.stowmere.Stowmere.metainfo.xml"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream metadata has no release $version"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/app.stowmere.Stowmere.desktop" || fail "desktop-file-validate"
  else
    echo "desktop-file-validate is not installed: the desktop entry is not validated"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" >/dev/null || {
      appstreamcli validate --no-net "$metainfo"; fail "appstreamcli validate"; }
  else
    echo "appstreamcli is not installed: the AppStream metadata is not validated"
  fi
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  for size in "${sizes[@]}"; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/app.stowmere.Stowmere.png"
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
      awk '{print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8}')
    [[ "$width x $height" == "$size x $size" ]] || fail "the ${size}x${size} icon is $width x $height"
  done
fi

# --- the commands and options the program knows -------------------------------------------------
stowmere="$prefix/bin/stowmere"
# The first word of each line of a help text's section (CLI11 names them "Subcommands:" or
# "SUBCOMMANDS:", "Options:" or "OPTIONS:").
section() {
  awk -v name="$1" 'tolower($0) ~ "^" name ":$" {on = 1; next} /^[^ ]/ || /^$/ {on = 0}
                    on {print}'
}
commands=($("$stowmere" --help | section subcommands | awk '{print $1}'))
sim_commands=($("$stowmere" sim --help | section subcommands | awk '{print $1}'))
options=()
for command in "" "${commands[@]}"; do
  options+=($("$stowmere" $command --help | section options | grep -Eo -- '--[a-z][a-z-]*'))
done
for command in "${sim_commands[@]}"; do
  options+=($("$stowmere" sim "$command" --help | section options | grep -Eo -- '--[a-z][a-z-]*'))
done
options=($(printf '%s\n' "${options[@]}" | sort -u))
(( ${#commands[@]} >= 14 && ${#sim_commands[@]} >= 12 && ${#options[@]} >= 10 )) ||
  fail "could not read the commands from --help: ${commands[*]} / ${sim_commands[*]} / ${options[*]}"

# The manual page: an entry (a line of its own that starts with it) for every command.
manual=$(MANWIDTH=120 man -l "$prefix/share/man/man1/stowmere.1.gz" 2>/dev/null | col -b)
for command in "${commands[@]}"; do
  grep -Eq "^ +$command( |$)" <<< "$manual" || fail "the manual page has no entry for $command"
done
for command in "${sim_commands[@]}"; do
  grep -Eq "^ +sim $command( |$)" <<< "$manual" || fail "the manual page has no entry for sim $command"
done
for option in "${options[@]}"; do
  grep -q -- "$option" <<< "$manual" || fail "the manual page doesn't name $option"
done
for section in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EXIT STATUS" ENVIRONMENT FILES; do
  grep -q "^$section" <<< "$manual" || fail "the manual page has no $section section"
done
for status in 0 1 2 3; do
  grep -Eq "^ +$status$" <<< "$manual" || fail "the manual page doesn't explain exit status $status"
done
for variable in DISPLAY XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR; do
  grep -Eq "^ +$variable$" <<< "$manual" || fail "the manual page doesn't explain $variable"
done

# The completions name every command and option.
for completion in share/bash-completion/completions/stowmere share/zsh/vendor-completions/_stowmere \
                  share/fish/vendor_completions.d/stowmere.fish; do
  for word in "${commands[@]}" "${sim_commands[@]}" "${options[@]}"; do
    [[ $word == --help ]] && continue
    # A command as a word of its own; an option as --NAME (bash, zsh) or -l NAME (fish).
    pattern="(^|[^a-z-])$word([^a-z-]|$)"
    [[ $word == --* ]] && pattern="(^|[^a-z-])(--|-l )${word#--}([^a-z-]|$)"
    grep -Eq -- "$pattern" "$prefix/$completion" || fail "$completion doesn't complete $word"
  done
done

# --- the completions at work, on stored layouts ------------------------------------------------
home="$staging/home"
mkdir -p "$home"
world="$home/world.json"
data="$home/Profiles"
run() { env -i HOME="$home" PATH="$prefix/bin:/usr/bin:/bin" "$stowmere" "$@" >/dev/null; }
run sim init "$world" --preset demo
run --window-system "sim:$world" --data-dir "$data" save Work
run --window-system "sim:$world" --data-dir "$data" save "Home Office"
# The completions run the installed stowmere, in a home of their own.
export HOME="$home" PATH="$prefix/bin:$PATH"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR DISPLAY

bash_complete() {  # bash_complete WITH_BASH_COMPLETION LINE: what bash offers at the line's end
  bash --norc --noprofile -c '
    [[ $1 == yes ]] && source /usr/share/bash-completion/bash_completion
    source "$2"
    COMP_LINE=$3 COMP_POINT=${#3}
    read -ra COMP_WORDS <<< "$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    _stowmere stowmere "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$1" "$prefix/share/bash-completion/completions/stowmere" "$2"
}
with_library=(no)
[[ -r /usr/share/bash-completion/bash_completion ]] && with_library+=(yes)
for library in "${with_library[@]}"; do
  got=$(bash_complete "$library" "stowmere --data-dir $data apply " | sort | tr '\n' ' ')
  [[ $got == 'Home\ Office Work ' ]] || fail "bash (bash-completion: $library) completes the names as: $got"
  got=$(bash_complete "$library" "stowmere --data-dir $data auto Wo" | tr '\n' ' ')
  [[ $got == 'Work ' ]] || fail "bash (bash-completion: $library) completes 'auto Wo' as: $got"
  got=$(bash_complete "$library" "stowmere --data-dir $data auto Work " | sort | tr '\n' ' ')
  [[ $got == 'off on ' ]] || fail "bash (bash-completion: $library) completes 'auto Work' as: $got"
  got=$(bash_complete "$library" "stowmere sim sh" | sort | tr '\n' ' ')
  [[ $got == 'show shuffle ' ]] || fail "bash (bash-completion: $library) completes 'sim sh' as: $got"
  got=$(bash_complete "$library" "stowmere apply Work --d" | tr '\n' ' ')
  [[ $got == '--dry-run ' ]] || fail "bash (bash-completion: $library) completes 'apply Work --d' as: $got"
done
if command -v fish >/dev/null; then
  got=$(fish --no-config -c "source $prefix/share/fish/vendor_completions.d/stowmere.fish
        complete -C 'stowmere --data-dir $data apply '" | cut -f1 | sort | tr '\n' '|')
  [[ $got == 'Home Office|Work|' ]] || fail "fish completes the names as: $got"
  got=$(fish --no-config -c "source $prefix/share/fish/vendor_completions.d/stowmere.fish
        complete -C 'stowmere sim '" | cut -f1 | wc -l)
  [[ $got == "${#sim_commands[@]}" ]] || fail "fish offers $got sim commands"
else
  echo "fish is not installed: its completion is only checked for its words"
fi
if command -v zsh >/dev/null; then
  zsh -n "$prefix/share/zsh/vendor-completions/_stowmere" || fail "the zsh completion's syntax"
fi

if (( failures > 0 )); then
  echo "$failures check(s) of the installation failed" >&2
  exit 1
fi
echo "The installation holds: ${#expected[@]} files, ${#commands[@]} commands, ${#sim_commands[@]} sim commands and ${#options[@]} options documented and completed"
