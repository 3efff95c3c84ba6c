# fish completion for volmo
#   volmo -<TAB>      the commands -l and -k (-h, --help, -? and /? show the usage)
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

# Whether volmo -k reads the text as a process id rather than a name: white space (tab to
# carriage return, and space), an optional sign, decimal digits, white space, and nothing else,
# with digits that denote at most 4294967295 (2147483648 after "-") and a value that is not 0
# (a longer number, or one whose value is 0, is looked for as a name). The rule of
# ParseProcessId in process/kill_command.cpp: keep the two in step.
set -g __volmo_id_pattern '^[ \t\n\x0b\f\r]*[+-]?[0-9]+[ \t\n\x0b\f\r]*$'
function __volmo_is_id
    string match -q -r -- $__volmo_id_pattern $argv[1]; or return 1
    set -l largest 4294967295
    string match -q -r -- '^[ \t\n\x0b\f\r]*-' $argv[1]; and set largest 2147483648
    set -l digits (string match -r -- '[0-9]+' $argv[1])
    set -l value 0
    for digit in (string split '' -- $digits)
        set value (math "$value * 10 + $digit")
        test $value -le $largest; or return 1
    end
    test $value -ne 0
end

# The names (and, when the word begins with a digit, the ids) to offer. fish quotes what it
# inserts, but not a leading ~, which a word without quotes would expand to a home folder.
function __volmo_targets
    set -l volmo (commandline -opc)[1]
    set -l listing ($volmo -l 2>/dev/null | string match -v -r '\t\[unknown\]$')
    set -l names (string replace -r '^[^\t]*\t' '' -- $listing)
    # A process whose name is an id is reached by its id.
    for name in (string match -r -- $__volmo_id_pattern $names)
        __volmo_is_id $name
        and while set -l i (contains -i -- $name $names)
            set -e names[$i]
        end
    end
    set -l word (commandline -ct)
    if not string match -q -r '^["\']' -- $word
        set names (string match -v -- '~*' $names)
    end
    # fish offers each candidate once. printf with no names would still print its format once,
    # an empty line that fish would offer as a candidate and put in place of the word.
    set -q names[1]; and printf '%s\n' $names
    if string match -q -r '^[0-9]' -- $word; and set -q listing[1]
        printf '%s\n' $listing
    end
end

complete -c volmo -f
complete -c volmo -n '__volmo_after' -a '-l' -d 'list the processes'
complete -c volmo -n '__volmo_after' -a '-k' -d 'terminate a process by id or name'
complete -c volmo -n '__volmo_after -k' -a '(__volmo_targets)'
