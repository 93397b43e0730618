# bash completion for stowmere(1): its commands and options, and the names of the stored layouts
# (read from `stowmere --json list`, in the layout folder the command line names).

# The stored layouts' names, one a line. `--json list` prints every layout in the layout file
# format, pretty-printed, so a layout's own "name" is the one key six spaces in.
_stowmere_layout_names() {
  local line
  while IFS= read -r line; do
    [[ $line =~ ^\ {6}\"name\":\ \"(.*)\",?$ ]] && printf '%s\n' "${BASH_REMATCH[1]}"
  done < <("${1:-stowmere}" "${@:2}" --json list 2>/dev/null)
}

_stowmere() {
  local cur prev words cword
  if declare -F _get_comp_words_by_ref >/dev/null; then
    _get_comp_words_by_ref -n := cur prev words cword
  else
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${words[cword]}
    prev=${words[cword - 1]}
  fi

  local commands="list show save update apply rename delete recover auto status undo run events sim"
  local sim_commands="init show move close quit launch disconnect connect remove-desktop shuffle wake unlock"
  local valued="--window-system --data-dir --config-dir --preset --display --desktop --frame --seed"

  # What is on the line before the word being completed: the command, the sim command, how many
  # arguments follow them, and the layout folder for the names.
  local i word command='' sim_command='' arguments=0 data_dir=()
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if [[ " $valued " == *" $word "* ]]; then
      [[ $word == --data-dir ]] && data_dir=(--data-dir "${words[i + 1]}")
      ((i++))
      continue
    fi
    case $word in
      --data-dir=*) data_dir=("$word"); continue ;;
      -*) continue ;;
    esac
    if [[ -z $command ]]; then
      command=$word
    elif [[ $command == sim && -z $sim_command ]]; then
      sim_command=$word
    else
      ((arguments++))
    fi
  done

  case $prev in
    --window-system)
      if [[ $cur == sim:* ]]; then
        local path=${cur#sim:}
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$path"))
        COMPREPLY=("${COMPREPLY[@]/#/sim:}")
        declare -F __ltrim_colon_completions >/dev/null && __ltrim_colon_completions "$cur"
      else
        COMPREPLY=($(compgen -W "x11 sim:" -- "$cur"))
        [[ ${COMPREPLY[*]} == sim: ]] && compopt -o nospace 2>/dev/null
      fi
      return
      ;;
    --data-dir | --config-dir)
      local IFS=$'\n'
      COMPREPLY=($(compgen -d -- "$cur"))
      compopt -o filenames 2>/dev/null
      return
      ;;
    --preset) COMPREPLY=($(compgen -W "demo empty" -- "$cur")); return ;;
    --display | --desktop | --frame | --seed) return ;;
  esac

  if [[ $cur == -* ]]; then
    local options="--help"
    case $command/$sim_command in
      /) options="--window-system --data-dir --config-dir --json --version --help" ;;
      apply/) options="--dry-run --help" ;;
      sim/init) options="--preset --help" ;;
      sim/show) options="--json --help" ;;
      sim/move) options="--display --desktop --frame --help" ;;
      sim/shuffle) options="--seed --help" ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi

  case $command in
    '') COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
    sim)
      if [[ -z $sim_command ]]; then
        COMPREPLY=($(compgen -W "$sim_commands" -- "$cur"))
      elif ((arguments == 0)); then  # the world file
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
      fi
      ;;
    show | update | apply | rename | delete | recover | auto)
      if ((arguments == 0)); then
        # A name may have spaces: match it unquoted, offer it quoted.
        local unquoted=${cur//\\ / } name
        unquoted=${unquoted#[\"\']}
        local IFS=$'\n'
        COMPREPLY=()
        while IFS= read -r name; do
          [[ $name == "$unquoted"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
        done < <(_stowmere_layout_names "${words[0]}" "${data_dir[@]}")
      elif [[ $command == auto ]] && ((arguments == 1)); then
        COMPREPLY=($(compgen -W "on off" -- "$cur"))
      fi
      ;;
  esac
}
complete -F _stowmere stowmere
