# bash completion for volmo                                  -*- shell-script -*-
#   volmo -<TAB>      the commands -l and -k (-h, --help, -? and /? show the usage)
#   volmo -k <TAB>    the names of the processes that volmo -l lists, each once, and their ids
#                     when the word begins with a digit; nothing after the target
# Any local user names their processes, so a name is only offered in a form that the shell
# reads back as exactly that name: never as a command.

# Whether volmo -k reads the text as a process id rather than a name: white space (tab to
# carriage return, and space), an optional sign, decimal digits, white space, and nothing else,
# with digits that denote at most 4294967295 (2147483648 after "-") and a value that is not 0
# (a longer number, or one whose value is 0, is looked for as a name). The rule of
# ParseProcessId in process/kill_command.cpp: keep the two in step.
_volmo_is_id() {
  local id_chars=$'\t\n\v\f\r +0123456789-' digits value=0 largest=4294967295 i
  local pattern=$'^[\t\n\v\f\r ]*([+-]?)([0123456789]+)[\t\n\v\f\r ]*$'
  [[ $1 != *[!$id_chars]* && $1 =~ $pattern ]] || return 1
  [[ ${BASH_REMATCH[1]} == - ]] && largest=2147483648
  digits=${BASH_REMATCH[2]}
  for ((i = 0; i < ${#digits}; i++)); do
    value=$((value * 10 + ${digits:i:1}))
    ((value <= largest)) || return 1
  done
  ((value != 0))
}

# The plain text of the word being completed, into the variable named $2: after an opening
# double quote a backslash stands for the \, ", $ or ` after it; in a bare word for any
# character after it; after an opening single quote there is no escape.
_volmo_plain_text() {
  local word=$1 text='' i=0 quote=''
  case $word in \'* | \"*) quote=${word:0:1} i=1 ;; esac
  for (( ; i < ${#word}; i++)); do
    if [[ ${word:i:1} == \\ && $quote != \' ]]; then
      if [[ -z $quote || ${word:i+1:1} == [\\\"\$\`] ]]; then i=$((i + 1)); fi
    fi
    text+=${word:i:1}
  done
  printf -v "$2" '%s' "$text"
}

# Adds to COMPREPLY the ids and names that volmo ($1) lists and that begin with the word being
# completed ($2), each name in the form that the word's opening quote needs, or none: after ",
# a backslash before \, ", $ and `, and no name holding the history character while history
# expansion is on (no escape keeps it from expanding there); after ', no name holding '; a bare
# word, each name escaped (printf %q). Names that volmo would read as ids are left out: their
# processes are reached by their ids.
_volmo_add_targets() {
  local volmo=$1 word=$2 quote='' prefix id name escaped bang=${histchars-!} backslash='\'
  local -A seen=()
  case $word in \'* | \"*) quote=${word:0:1} ;; esac
  _volmo_plain_text "$word" prefix
  bang=${bang:0:1}
  [[ $- == *H* ]] || bang=''
  while IFS=$'\t' read -r id name; do
    if [[ $prefix == [0-9]* && $id == "$prefix"* ]]; then
      COMPREPLY+=("$id")
    fi
    [[ $name != '[unknown]' && $name == "$prefix"* && -z ${seen[$name]-} ]] || continue
    seen[$name]=1
    _volmo_is_id "$name" && continue
    case $quote in
      \')
        [[ $name == *\'* ]] && continue
        escaped=$name
        ;;
      \")
        [[ -n ${bang:-} && $name == *"$bang"* ]] && continue
        escaped=${name//"$backslash"/"$backslash$backslash"}
        escaped=${escaped//\"/"$backslash\""}
        escaped=${escaped//\$/"$backslash\$"}
        escaped=${escaped//\`/"$backslash\`"}
        ;;
      *) printf -v escaped '%q' "$name" ;;
    esac
    COMPREPLY+=("$escaped")
  done < <("$volmo" -l 2>/dev/null)
}

_volmo() {
  local cur=${COMP_WORDS[COMP_CWORD]} volmo=${1:-${COMP_WORDS[0]}}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W '-l -k' -- "$cur")
  elif ((COMP_CWORD == 2)) && [[ ${COMP_WORDS[1],,} == -k ]]; then
    _volmo_add_targets "$volmo" "$cur"
  fi
  return 0
}

complete -F _volmo volmo
