# bash completion for volmo                                  -*- shell-script -*-
#   volmo -<TAB>      the commands -l and -k
#   volmo -k <TAB>    the names of the processes that volmo -l lists, each once, and their ids
#                     when the word begins with a digit; nothing after the target

# The processes' names (and ids) that begin with $2, as volmo ($1) lists them, one a line.
_volmo_targets() {
  local volmo=$1 prefix=$2 id name
  local -A seen=()
  while IFS=$'\t' read -r id name; do
    if [[ $prefix == [0-9]* && $id == "$prefix"* ]]; then
      printf '%s\n' "$id"
    fi
    if [[ $name != '[unknown]' && $name == "$prefix"* && -z ${seen[$name]-} ]]; then
      seen[$name]=1
      printf '%s\n' "$name"
    fi
  done < <("$volmo" -l 2>/dev/null)
}

_volmo() {
  local cur=${COMP_WORDS[COMP_CWORD]} volmo=${1:-${COMP_WORDS[0]}}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W '-l -k' -- "$cur")
  elif ((COMP_CWORD == 2)) && [[ ${COMP_WORDS[1],,} == -k ]]; then
    # The word as typed may be quoted or escaped: match its plain text. What is offered replaces
    # the word: escaped where the word is bare, as it is after an opening quote.
    local quote='' prefix=$cur target
    case $cur in
      \'* | \"*) quote=${cur:0:1} prefix=${cur:1} ;;
      *) prefix=$(_volmo_unescape "$cur") ;;
    esac
    while IFS= read -r target; do
      if [[ -n $quote ]]; then
        COMPREPLY+=("$target")
      else
        COMPREPLY+=("$(printf '%q' "$target")")
      fi
    done < <(_volmo_targets "$volmo" "$prefix")
  fi
  return 0
}

# A bare word's text: each backslash stands for the character after it.
_volmo_unescape() {
  local word=$1 text='' i
  for ((i = 0; i < ${#word}; i++)); do
    if [[ ${word:i:1} == \\ ]]; then i=$((i + 1)); fi
    text+=${word:i:1}
  done
  printf '%s' "$text"
}

complete -F _volmo volmo
