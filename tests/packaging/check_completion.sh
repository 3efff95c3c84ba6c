#!/usr/bin/env bash
# Drives the shell completions as the shells do, with a build's volmo first on the PATH, against
# victims this script starts under unique names: two of one name, one whose name has a space,
# and a zombie (listed as "[unknown]"). bash: COMP_WORDS and COMP_CWORD set, the completion
# function called. fish: complete -C. zsh: an interactive zsh in a pseudo-terminal, sent TAB.
#   check_completion.sh BUILD_DIR VICTIM_PROGRAM
set -euo pipefail
build=$(cd "$1" && pwd)
victim_program=$2
completions=$(cd "$(dirname "$0")/../../packaging/completions" && pwd)
scratch=$(mktemp -d)
chmod 755 "$scratch"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$scratch/bin" "$scratch/victims"
ln -s "$build/volmo" "$scratch/bin/volmo"
export PATH=$scratch/bin:$PATH

tag=$$-$RANDOM
twin=volmoTwin-$tag
spaced="volmo spaced-$tag x"
cp "$victim_program" "$scratch/victims/.victim"
ln "$scratch/victims/.victim" "$scratch/victims/$twin"
ln "$scratch/victims/.victim" "$scratch/victims/$spaced"
start() {  # start PROGRAM [ARGUMENTS...]: in the background, waiting for its "ready"
  local said=$scratch/said-${#pids[@]}
  "$@" >"$said" &
  pids+=($!)
  disown $!
  for _ in $(seq 200); do grep -q ready "$said" && return; sleep 0.05; done
  echo "FAIL: $1 did not start"
  exit 1
}
start "$scratch/victims/$twin" 120
start "$scratch/victims/$twin" 120
start "$scratch/victims/$spaced" 120
twin_id=${pids[0]}
# A zombie: a child that ended and that its parent (which ends within minutes) never waits for.
perl -e 'fork or exit; sleep 120' &
pids+=($!)
disown $!
# (grep reads to the end: with pipefail, a grep -q that stops early fails the pipe by SIGPIPE.)
for _ in $(seq 100); do volmo -l | grep $'\t\\[unknown\\]$' >/dev/null && break; sleep 0.05; done
volmo -l | grep $'\t\\[unknown\\]$' >/dev/null || fail "no [unknown] entry to leave out"

# expect SHELL WHAT GOT WANTED: one failure per mismatch, with both sides.
expect() {
  [ "$3" = "$4" ] || fail "$1: $2"$'\n'"  got:    ${3//$'\n'/ | }"$'\n'"  wanted: ${4//$'\n'/ | }"
}
# contains LINES LINE
contains() { grep -qxF -- "$2" <<<"$1"; }

# bash: COMPREPLY, one a line, for the words given (the last is the one being completed).
bash_complete() {
  bash --norc --noprofile -c 'source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _volmo volmo "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completions/volmo.bash" "$@" | sed '/^$/d' | sort
}
expect bash "volmo -" "$(bash_complete volmo -)" $'-k\n-l'
expect bash "volmo -k volmoTwin" "$(bash_complete volmo -k "$twin")" "$twin"
expect bash "volmo -K (in capitals) volmoTwin" "$(bash_complete volmo -K "${twin%-*}")" "$twin"
expect bash "an escaped space" "$(bash_complete volmo -k 'volmo\ spaced-'"$tag")" \
  "volmo\\ spaced-$tag\\ x"
expect bash "after an opening quote" "$(bash_complete volmo -k "\"volmo spaced-$tag")" "$spaced"
expect bash "after the target" "$(bash_complete volmo -k "$twin" "${twin%-*}")" ""
expect bash "after -l" "$(bash_complete volmo -l '')" ""
all=$(bash_complete volmo -k '')
contains "$all" "$twin" || fail "bash: volmo -k offers no $twin"
contains "$all" "volmo\\ spaced-$tag\\ x" || fail "bash: volmo -k offers no '$spaced'"
! grep -q unknown <<<"$all" || fail "bash: volmo -k offers [unknown]"
! grep -qx '[0-9]*' <<<"$all" || fail "bash: volmo -k offers ids for a word without digits"
expect bash "each name once" "$(uniq -d <<<"$all")" ""
contains "$(bash_complete volmo -k "$twin_id")" "$twin_id" || fail "bash: no id $twin_id"

# fish: the candidates of complete -C, without their descriptions.
if command -v fish >/dev/null; then
  fish_complete() {
    fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completions/volmo.fish" "$1" |
      cut -f1 | sort
  }
  expect fish "volmo -" "$(fish_complete 'volmo -')" $'-k\n-l'
  expect fish "volmo -k volmoTwin" "$(fish_complete "volmo -k $twin")" "$twin"
  expect fish "volmo -K (in capitals) volmoTwin" "$(fish_complete "volmo -K ${twin%-*}")" "$twin"
  expect fish "an escaped space" "$(fish_complete "volmo -k volmo\\ spaced-$tag")" "$spaced"
  expect fish "after the target" "$(fish_complete "volmo -k $twin ${twin%-*}")" ""
  expect fish "after -l" "$(fish_complete 'volmo -l ')" ""
  all=$(fish_complete 'volmo -k ')
  contains "$all" "$spaced" || fail "fish: volmo -k offers no '$spaced'"
  ! grep -q unknown <<<"$all" || fail "fish: volmo -k offers [unknown]"
  expect fish "each name once" "$(uniq -d <<<"$all")" ""
  contains "$(fish_complete "volmo -k $twin_id")" "$twin_id" || fail "fish: no id $twin_id"
else
  echo "SKIPPED: fish (not installed)"
fi

# zsh: the command line after TAB and a "Z", in an interactive zsh that loaded the completion
# (a completed word is followed by a space).
if command -v zsh >/dev/null; then
  zsh_lines() {
    timeout 60 zsh -f -c '
      zmodload zsh/zpty
      zpty z "env -i PATH=\$PATH HOME=\$HOME TERM=dumb zsh -f -i"
      zpty -w z "PS1=; fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D"
      zpty -w z "zle-line-finish() { print -r -- \"<<\$BUFFER>>\" }; zle -N zle-line-finish"
      zpty -w z "print RE\"\"ADY"; zpty -r z out "*READY*"
      shift
      for line in "$@"; do
        zpty -w -n z "$line"$'"'"'\tZ\n'"'"'
        zpty -r z out "*>>*"; out=${out##*<<}; print -r -- "${out%%>>*}"
      done
      zpty -d z' _ "$completions" "$@"
  }
  got=$(HOME=$scratch zsh_lines "volmo -l" "volmo -k ${twin%-*}" "volmo -K volmo\\ spaced-$tag" \
    "volmo -k $twin ${twin%-*}")
  expect zsh "volmo -l, -k volmoTwin, -K spaced, after the target" "$got" \
    "volmo -l Z"$'\n'"volmo -k $twin Z"$'\n'"volmo -K volmo\\ spaced-$tag\\ x Z"$'\n'"volmo -k $twin ${twin%-*}Z"
else
  echo "SKIPPED: zsh (not installed)"
fi

# The completions leave out names that volmo -k reads as ids. Each shell's rule against the
# program's own, on the texts below: volmo -k TEXT in a pid namespace of its own, where no id
# but its own has a process, answers "Process not found" for a name and never ends anything else.
if unshare --pid --fork --mount-proc --kill-child true 2>/dev/null; then
  texts=(42 ' 42' '42 ' $'\t\n\v\f\r 42 \r\n' +7 007 -5 $' -5\t' 4294967295 2147483648 4294967296
    4294967297 4294967300 -4294967291 -2147483648 -2147483649 +4294967295 00000000004294967295
    99999999999999999999 0 -0 000 7z.exe 2to3 123abc '12 34' +5x 42. 0x1A --5 +-5 '- 5' + ' ' '' notepad
    $'\xa042' $'42\xa0' '١٢' '４２')
  verdicts() {  # one line per text: id or name
    case $1 in
      volmo)
        for text in "${texts[@]}"; do
          said=$(unshare --pid --fork --mount-proc --kill-child "$build/volmo" -k "$text") || true
          if [[ $said == 'Process not found'* ]]; then echo name; else echo id; fi
        done
        ;;
      bash) bash --norc --noprofile -c 'source "$1"; shift
        for text; do _volmo_is_id "$text" && echo id || echo name; done' _ \
        "$completions/volmo.bash" "${texts[@]}" ;;
      zsh) zsh -f -c 'source "$1"; shift
        for text; do _volmo_not_ids "$text"; (($#reply)) && echo name || echo id; done' _ \
        "$completions/_volmo" "${texts[@]}" ;;
      fish) fish --no-config -c 'source $argv[1]
        for text in $argv[2..]; __volmo_is_id $text; and echo id; or echo name; end' \
        "$completions/volmo.fish" "${texts[@]}" ;;
    esac
  }
  wanted=$(verdicts volmo)
  for shell in bash zsh fish; do
    command -v $shell >/dev/null || continue
    got=$(LANG=C.UTF-8 verdicts $shell)
    [ "$got" = "$wanted" ] || fail "$shell: ids by volmo's rule:"$'\n'"$(paste <(printf '%q\n' \
      "${texts[@]}") <(echo "$got") <(echo "$wanted") | awk -F'\t' '$2 != $3')"
  done
else
  echo "SKIPPED: the id rule against volmo's (no pid namespace)"
fi

[ "$failures" = 0 ] || exit 1
echo "completions checked for bash, fish and zsh"
