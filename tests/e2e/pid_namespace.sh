#!/bin/sh
# Run as the first process of a new pid namespace whose /proc is still the outer one's:
#   unshare --pid --fork --kill-child sh pid_namespace.sh VICTIM BYSTANDER COMMAND...
# It starts VICTIM, then BYSTANDER with, as its id inside the namespace, the id under which
# /proc shows the victim: an id read from /proc and the same number read in the namespace then
# name two different processes. It runs COMMAND (where an argument "@VICTIM" stands for the
# victim's id in /proc), with its standard output left as it is, and reports on standard error:
#   victim-id N, bystander-id N (as /proc shows them), status N,
#   victim-state running|ended, bystander-state running|ended
# Everything it started ends with the namespace when it exits.
set -u
victim=$1 bystander=$2
shift 2

state() {  # the state letter of /proc/$1/stat, or "gone"
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo gone; return; }
  stat=${stat##*) }
  echo "${stat%% *}"
}
outer_id() {  # the id under which /proc shows the process running $1
  while :; do
    for entry in /proc/[0-9]*; do
      [ "$(readlink "$entry/exe" 2>/dev/null)" = "$1" ] && { echo "${entry#/proc/}"; return; }
    done
  done
}
running() { case $(state "$1") in Z | gone) echo ended ;; *) echo running ;; esac; }

"$victim" 240 >/dev/null &
victim_id=$(outer_id "$victim")
echo $((victim_id - 1)) >/proc/sys/kernel/ns_last_pid
"$bystander" 240 >/dev/null &
if [ "$!" != "$victim_id" ]; then
  echo "the bystander got the id $! inside, not $victim_id" >&2
  exit 3
fi
bystander_id=$(outer_id "$bystander")
echo "victim-id $victim_id" >&2
echo "bystander-id $bystander_id" >&2

for argument; do
  shift
  [ "$argument" = @VICTIM ] && argument=$victim_id
  set -- "$@" "$argument"
done
"$@"
status=$?
echo "status $status" >&2
# A terminated process stays a zombie here, as nothing reaps it: wait for one of the two.
if [ "$status" -eq 0 ]; then
  tries=0
  while [ "$(running "$victim_id")$(running "$bystander_id")" = runningrunning ] &&
    [ "$tries" -lt 500 ]; do
    sleep 0.02
    tries=$((tries + 1))
  done
fi
echo "victim-state $(running "$victim_id")" >&2
echo "bystander-state $(running "$bystander_id")" >&2
