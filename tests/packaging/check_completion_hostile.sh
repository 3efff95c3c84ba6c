#!/usr/bin/env bash
# Drives the completions as their users do: interactive bash, zsh and fish, each in tmux, in a
# scratch folder. For each name in a table of names that any local user could give a process,
# it types "volmo -k " and an opener (none, ", ', \), presses TAB, reads the edit buffer back
# and, when something was offered, presses Enter. A stand-in volmo on the PATH lists that one
# name (id 4242) and records the arguments it is run with; it kills nothing. For every name and
# opener the stand-in receives exactly the name, or nothing is offered where the table says so,
# and no command in a name ever runs (the file PWNED stays absent). Then the real volmo: in each
# shell, completing a victim's name and pressing Enter ends that victim and no other.
#   check_completion_hostile.sh BUILD_DIR VICTIM_PROGRAM [COMPLETIONS_DIR]
# VOLMO_SHELLS="bash zsh" limits the shells (default: those of bash, zsh and fish installed).
set -euo pipefail
build=$(cd "$1" && pwd)
victim_program=$2
completions=$(cd "${3:-$(dirname "$0")/../../packaging/completions}" && pwd)
command -v tmux >/dev/null || { echo "SKIPPED: tmux not installed"; exit 0; }
scratch=$(mktemp -d)
chmod 755 "$scratch"
tmux=(tmux -S "$scratch/tmux.sock" -f /dev/null)
pids=()
cleanup() {
  "${tmux[@]}" kill-server 2>/dev/null || true
  # Only a victim that still runs: an id whose victim has ended may be another process's now.
  local pid
  for pid in "${pids[@]}"; do
    if [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == "$scratch/victims/"* ]]; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
show() { printf '%q' "$1"; }

mkdir "$scratch/bin" "$scratch/work" "$scratch/home" "$scratch/victims"
work=$scratch/work
cat >"$scratch/stand-in" <<EOF
#!/bin/sh
# volmo -l: the one name under test; anything else: the arguments, recorded.
if [ "\$1" = -l ]; then cat "$scratch/listing"; exit 0; fi
printf '%s\\0' "\$@" >"$scratch/record.part" && mv "$scratch/record.part" "$scratch/record"
EOF
chmod 755 "$scratch/stand-in"
ln -s "$scratch/stand-in" "$scratch/bin/volmo"

# Each shell, in a tmux session of its name, with C-t bound to write the edit buffer, exactly,
# to the file buffer: keys are taken in order, so the file also says that TAB has been handled.
cat >"$scratch/bashrc" <<EOF
PS1='\$ '; HISTFILE=/dev/null
[ -r /usr/share/bash-completion/bash_completion ] && . /usr/share/bash-completion/bash_completion
. "$completions/volmo.bash"
_buffer() { printf '%s' "\$READLINE_LINE" >"$scratch/buffer.part"; mv "$scratch/buffer.part" "$scratch/buffer"; }
bind -x '"\C-t": _buffer'
EOF
mkdir "$scratch/zsh"
cat >"$scratch/zsh/.zshrc" <<EOF
PS1='\$ '; HISTFILE=/dev/null
fpath=("$completions" \$fpath); autoload -Uz compinit; compinit -u -D
_buffer() { print -rn -- "\$BUFFER" >"$scratch/buffer.part"; mv "$scratch/buffer.part" "$scratch/buffer" }
zle -N _buffer; bindkey '^T' _buffer
EOF
cat >"$scratch/config.fish" <<EOF
function fish_prompt; echo -n '\$ '; end
function fish_greeting; end
source "$completions/volmo.fish"
bind \ct 'printf "%s" (commandline | string collect) >"$scratch/buffer.part"; mv "$scratch/buffer.part" "$scratch/buffer"'
EOF
start_shell() {
  local command
  case $1 in
    bash) command="bash --noprofile --rcfile $scratch/bashrc -i" ;;
    zsh) command="env ZDOTDIR=$scratch/zsh zsh -d -i" ;;
    fish) command="fish --no-config -i -C 'source $scratch/config.fish'" ;;
  esac
  "${tmux[@]}" new-session -d -s "$1" -x 600 -y 10 -c "$work" \
    "env -i PATH=$scratch/bin:/usr/bin:/bin HOME=$scratch/home TERM=screen LANG=C.UTF-8 \
     XDG_CONFIG_HOME=$scratch/home XDG_DATA_HOME=$scratch/home $command"
}

# read_buffer SHELL: the edit buffer into $buffer, once the shell has handled the keys before.
read_buffer() {
  rm -f "$scratch/buffer"
  "${tmux[@]}" send-keys -t "$1" C-t
  for _ in $(seq 1000); do
    if [ -e "$scratch/buffer" ]; then
      buffer=$(cat "$scratch/buffer"; echo x)
      buffer=${buffer%x}
      return 0
    fi
    sleep 0.01
  done
  echo "FAIL: $1 does not answer; its screen:"
  "${tmux[@]}" capture-pane -p -t "$1" | sed '/^$/d'
  exit 1
}

# clear_line SHELL: an empty edit buffer, made with plain editing keys.
clear_line() {
  for _ in 1 2 3 4 5; do
    read_buffer "$1"
    [ -z "$buffer" ] && return
    "${tmux[@]}" send-keys -t "$1" C-e C-u
  done
  echo "FAIL: $1 keeps $(show "$buffer") in its edit buffer"
  exit 1
}

# attempt SHELL OPENER: types "volmo -k OPENER", TAB, then Enter when the buffer changed.
# Sets $buffer (after TAB) and $offered, and leaves the recorded arguments in $scratch/record.
attempt() {
  local shell=$1 typed="volmo -k $2" after_tab
  rm -f "$scratch/record"
  "${tmux[@]}" send-keys -t "$shell" -l "$typed"
  "${tmux[@]}" send-keys -t "$shell" Tab
  read_buffer "$shell"
  after_tab=$buffer
  offered=yes
  # (fish drops a lone backslash when it has nothing to offer.)
  if [ "$buffer" = "$typed" ] || [ "$buffer" = "volmo -k " ]; then
    offered=no
  else
    "${tmux[@]}" send-keys -t "$shell" Enter
    for _ in $(seq 300); do [ -e "$scratch/record" ] && break; sleep 0.01; done
    if [ ! -e "$scratch/record" ]; then
      # A line left open (an unclosed quote) waits for more: interrupt it.
      "${tmux[@]}" send-keys -t "$shell" C-c
      sleep 0.5
    fi
  fi
  clear_line "$shell"
  buffer=$after_tab
}

# The names, each with the places where it is not offered (SHELL:OPENER patterns, the openers
# named bare, dq, sq, bs): a name that volmo reads as an id nowhere; after ", in bash, none with
# the history character; after ', in bash, none with '; in quotes, in zsh, none with bytes that
# are not text in the locale; in fish, to a word without quotes, none that begins with ~.
long=$(printf 'l%.0s' $(seq 241))
table=(
  '' 'x$(touch PWNED)'
  '' 'x`touch PWNED`'
  '' 'e"; touch PWNED; : "x'
  'bash:sq' "s'; touch PWNED; : 'x"
  '' 'back\slash\'
  '' 'a\"b'
  'bash:dq' 'bang!!x'
  '' 'semi;touch PWNED'
  '' 'amp&touch PWNED&'
  '' 'pipe|touch PWNED'
  '' 'star*'
  '' 'what?'
  '' 'br[ac]ket'
  '' '{a,b}'
  'fish:bare fish:bs' '~root'
  '' 'tilde~'
  '' 'dollar$HOME'
  '' '#hash'
  '' '=ls'
  '' '-leading'
  '' ' two  spaces '
  '' 'café'
  'zsh:dq zsh:sq' $'bad\377\376name'
  '' "$long\$(touch PWNED)"
  '*' '1274'
  '*' ' +42 '
  '*' '-5'
  '' '0'
  '' '4294967296'
  '' '1274abc'
)
openers=(bare '' dq '"' sq "'" bs '\')

shells=()
for shell in ${VOLMO_SHELLS:-bash zsh fish}; do
  if command -v "$shell" >/dev/null; then shells+=("$shell"); else echo "SKIPPED: $shell"; fi
done
for shell in "${shells[@]}"; do
  start_shell "$shell"
  read_buffer "$shell"
done

for ((row = 0; row < ${#table[@]}; row += 2)); do
  not_offered=${table[row]} name=${table[row + 1]}
  printf '4242\t%s\n' "$name" >"$scratch/listing"
  printf '%s\0' -k "$name" >"$scratch/wanted"
  for shell in "${shells[@]}"; do
    for ((o = 0; o < ${#openers[@]}; o += 2)); do
      where=$shell:${openers[o]} opener=${openers[o + 1]}
      attempt "$shell" "$opener"
      expected=yes
      read -ra patterns <<<"$not_offered"
      for pattern in "${patterns[@]}"; do
        # shellcheck disable=SC2053
        [[ $where == $pattern ]] && expected=no
      done
      what="$where $(show "$name"): buffer $(show "$buffer")"
      if [ -e "$work/PWNED" ]; then
        fail "$what: a command in the name ran"
        rm -f "$work/PWNED"
      fi
      if [ $offered = yes ] && ! cmp -s "$scratch/record" "$scratch/wanted"; then
        got=none
        [ -e "$scratch/record" ] && got=$(tr '\0' ' ' <"$scratch/record")
        fail "$what: volmo got $(show "$got")"
      elif [ $offered != $expected ]; then
        fail "$what: offered $offered, wanted $expected"
      fi
    done
  done
done

# The real volmo, against victims that end by themselves: the one completed ends, the other not.
rm "$scratch/bin/volmo"
ln -s "$build/volmo" "$scratch/bin/volmo"
cp "$victim_program" "$scratch/victims/.victim"
tag=$$-$RANDOM
start_victim() {  # start_victim NAME: its id in $victim
  ln -f "$scratch/victims/.victim" "$scratch/victims/$1"
  local said=$scratch/said-${#pids[@]}
  "$scratch/victims/$1" 120 >"$said" &
  victim=$!
  pids+=("$victim")
  disown "$victim"
  for _ in $(seq 200); do grep -q ready "$said" && return; sleep 0.05; done
  fail "$1 did not start"
  exit 1
}
running() {  # running ID: the process is there and not a zombie
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
for shell in "${shells[@]}"; do
  start_victim "vk$tag-$shell-a \$x;y"
  target=$victim
  start_victim "vk$tag-$shell-b"
  other=$victim
  "${tmux[@]}" send-keys -t "$shell" -l "volmo -k vk$tag-$shell-a"
  "${tmux[@]}" send-keys -t "$shell" Tab Enter
  for _ in $(seq 200); do running "$target" || break; sleep 0.05; done
  running "$target" && fail "$shell: the completed victim still runs"
  running "$other" || fail "$shell: the other victim ended"
  kill "$other" 2>/dev/null || true
done
if [ -e "$work/PWNED" ]; then fail "a command in a name ran"; fi

[ "$failures" = 0 ] || exit 1
echo "hostile names checked in ${shells[*]}"
