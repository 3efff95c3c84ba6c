#!/usr/bin/env bash
# User-space instructions of one listing and one kill by name, counted by callgrind, for Volmo
# and the floor programs, with whatever processes run now; and of the start alone ("volmo -x",
# which lists nothing, against floor_start). bench/run.sh calls it at each N;
# summarize.py takes the slope between two N as instructions per listed process, a figure that
# does not move with the machine's load as times do.
#   bench/callgrind.sh VOLMO FLOOR_DIR RESULTS N ABSENT_NAME
# ABSENT_NAME must be a name that no process bears: the kill by name then names every process
# it can open and terminates none. Writes RESULTS/callgrind-N.txt: one line per command, its
# label, the lines that its listing printed (for the kills: those of the listing before them;
# for the starts: 0) and its instruction count.
set -euo pipefail
volmo=$1 floor_dir=$2 results=$3 n=$4 absent=$5

# Instructions (Ir) that callgrind counted in the whole run of a command.
instructions() {
  local out=$results/callgrind-$1-$n.out
  shift
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" > "$results/callgrind-stdout" \
    2> /dev/null || true
  sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$out" | head -n 1
}

{
  for lister in volmo floor; do
    if [ "$lister" = volmo ]; then list=("$volmo" -l) kill=("$volmo" -k "$absent")
    else list=("$floor_dir/floor_list") kill=("$floor_dir/floor_kill" "$absent"); fi
    count=$(instructions "list-$lister" "${list[@]}")
    lines=$(wc -l < "$results/callgrind-stdout")
    echo "list-$lister $lines $count"
    echo "kill-$lister $lines $(instructions "kill-$lister" "${kill[@]}")"
  done
  echo "start-volmo 0 $(instructions start-volmo "$volmo" -x)"
  echo "start-floor 0 $(instructions start-floor "$floor_dir/floor_start" -x)"
} > "$results/callgrind-$n.txt"
rm -f "$results/callgrind-stdout"
