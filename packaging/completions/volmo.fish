# fish completion for volmo
#   volmo -<TAB>      the commands -l and -k
#   volmo -k <TAB>    the names of the processes that volmo -l lists, each once, and their ids
#                     (described by their names) when the word begins with a digit; nothing
#                     after the target

# True when the word being completed is the one after the words given, e.g. "-k" or "".
function __volmo_after
    set -l words (commandline -opc)
    test (count $words) -eq (math (count $argv) + 1); or return 1
    for i in (seq (count $argv))
        test (string lower -- $words[(math $i + 1)]) = $argv[$i]; or return 1
    end
end

function __volmo_targets
    set -l volmo (commandline -opc)[1]
    set -l listing ($volmo -l 2>/dev/null | string match -v -r '\t\[unknown\]$')
    # fish offers each candidate once.
    string replace -r '^[^\t]*\t' '' -- $listing
    if string match -q -r '^[0-9]' -- (commandline -ct)
        printf '%s\n' $listing
    end
end

complete -c volmo -f
complete -c volmo -n '__volmo_after' -a '-l' -d 'list the processes'
complete -c volmo -n '__volmo_after' -a '-k' -d 'terminate a process by id or name'
complete -c volmo -n '__volmo_after -k' -a '(__volmo_targets)'
