# fish completion for stowmere(1): its commands and options, and the names of the stored layouts
# (read from `stowmere --json list`, in the layout folder the command line names).

# The command, the sim command and how many arguments follow them, on the line so far.
function __stowmere_state
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l command
    set -l sim_command
    set -l arguments 0
    set -l skip 0
    for token in $tokens
        if test $skip = 1
            set skip 0
            continue
        end
        switch $token
            case --window-system --data-dir --config-dir --preset --display --desktop --frame --seed
                set skip 1
                continue
            case '-*'
                continue
        end
        if test -z "$command"
            set command $token
        else if test "$command" = sim -a -z "$sim_command"
            set sim_command $token
        else
            set arguments (math $arguments + 1)
        end
    end
    echo "$command/$sim_command/$arguments"
end

# Whether the line so far is at one of the places given as patterns of "command/sim command/count".
function __stowmere_at
    set -l state (__stowmere_state)
    for pattern in $argv
        string match -q -- $pattern $state; and return 0
    end
    return 1
end

# The stored layouts' names. `--json list` prints every layout in the layout file format,
# pretty-printed, so a layout's own "name" is the one key six spaces in.
function __stowmere_layouts
    set -l tokens (commandline -opc)
    set -l options
    if set -l i (contains -i -- --data-dir $tokens)
        set options --data-dir $tokens[(math $i + 1)]
    end
    command $tokens[1] $options --json list 2>/dev/null | string replace -rf '^      "name": "(.*)",?$' '$1'
end

complete -c stowmere -f

# Before the command: the global options and the commands.
complete -c stowmere -n '__stowmere_at "//0"' -l window-system -x -a 'x11 sim:' -d 'The window system'
complete -c stowmere -n '__stowmere_at "//0"' -l data-dir -x -a '(__fish_complete_directories)' -d 'The layout folder'
complete -c stowmere -n '__stowmere_at "//0"' -l config-dir -x -a '(__fish_complete_directories)' -d 'The preferences folder'
complete -c stowmere -n '__stowmere_at "//0"' -l json -d 'Print one JSON object on stdout'
complete -c stowmere -n '__stowmere_at "//0"' -l version -d 'Print the version and exit'
complete -c stowmere -s h -l help -d 'Show help'
complete -c stowmere -n '__stowmere_at "//0"' -a list -d 'The saved layouts, newest first'
complete -c stowmere -n '__stowmere_at "//0"' -a show -d 'A layout’s displays and Desktops'
complete -c stowmere -n '__stowmere_at "//0"' -a save -d 'Save where the windows are now as a new layout'
complete -c stowmere -n '__stowmere_at "//0"' -a update -d 'Save where the windows are now into a layout'
complete -c stowmere -n '__stowmere_at "//0"' -a apply -d 'Put the windows where the layout has them'
complete -c stowmere -n '__stowmere_at "//0"' -a rename -d 'Give a layout another name'
complete -c stowmere -n '__stowmere_at "//0"' -a delete -d 'Delete a layout'
complete -c stowmere -n '__stowmere_at "//0"' -a recover -d 'Swap a layout with its previous version'
complete -c stowmere -n '__stowmere_at "//0"' -a auto -d 'Apply a layout automatically when its displays are connected'
complete -c stowmere -n '__stowmere_at "//0"' -a status -d 'The runtime, the setup conditions and the displays'
complete -c stowmere -n '__stowmere_at "//0"' -a undo -d 'Put the windows back where they were before the last apply'
complete -c stowmere -n '__stowmere_at "//0"' -a run -d 'Stay running as the agent'
complete -c stowmere -n '__stowmere_at "//0"' -a events -d 'Follow the running agent'
complete -c stowmere -n '__stowmere_at "//0"' -a sim -d 'Create, inspect and change a simulated desktop'

# The layout commands: a stored layout's name, then what follows it.
complete -c stowmere -n '__stowmere_at "show//0" "update//0" "apply//0" "rename//0" "delete//0" "recover//0" "auto//0"' -a '(__stowmere_layouts)' -d 'Layout'
complete -c stowmere -n '__stowmere_at "apply//*"' -l dry-run -d 'Say what applying would do, changing nothing'
complete -c stowmere -n '__stowmere_at "auto//1"' -a 'on off'

# The simulated desktop.
complete -c stowmere -n '__stowmere_at "sim//0"' -a init -d 'Create a world'
complete -c stowmere -n '__stowmere_at "sim//0"' -a show -d 'A picture of the desktop'
complete -c stowmere -n '__stowmere_at "sim//0"' -a move -d 'Move a window'
complete -c stowmere -n '__stowmere_at "sim//0"' -a close -d 'Close a window'
complete -c stowmere -n '__stowmere_at "sim//0"' -a quit -d 'Quit an application'
complete -c stowmere -n '__stowmere_at "sim//0"' -a launch -d 'Launch an application'
complete -c stowmere -n '__stowmere_at "sim//0"' -a disconnect -d 'Disconnect a display'
complete -c stowmere -n '__stowmere_at "sim//0"' -a connect -d 'Connect a display again'
complete -c stowmere -n '__stowmere_at "sim//0"' -a remove-desktop -d 'Remove Desktop N of a display'
complete -c stowmere -n '__stowmere_at "sim//0"' -a shuffle -d 'Scatter every window'
complete -c stowmere -n '__stowmere_at "sim//0"' -a wake -d 'Play the wake notification'
complete -c stowmere -n '__stowmere_at "sim//0"' -a unlock -d 'Play the session-unlock notification'
complete -c stowmere -n '__stowmere_at "sim/?*/0"' -F -d 'World file'
complete -c stowmere -n '__stowmere_at "sim/init/*"' -l preset -x -a 'demo empty' -d 'The world to create'
complete -c stowmere -n '__stowmere_at "sim/show/*"' -l json -d 'Print the records as JSON'
complete -c stowmere -n '__stowmere_at "sim/move/*"' -l display -x -d 'The display UUID'
complete -c stowmere -n '__stowmere_at "sim/move/*"' -l desktop -x -d 'Desktop N of the display'
complete -c stowmere -n '__stowmere_at "sim/move/*"' -l frame -x -d 'X,Y,W,H in global points'
complete -c stowmere -n '__stowmere_at "sim/shuffle/*"' -l seed -x -d 'The same seed gives the same shuffle'
