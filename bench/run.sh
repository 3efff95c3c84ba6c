#!/usr/bin/env bash
# Volmo's benchmark: listing and kill by name beside the system-call floor (programs of our own
# that do the least the task can cost), with N uniquely named sleeping decoys running. Not part
# of the test suite.
#   bench/run.sh                   N = 100, 1000, 4000
#   VOLMO_BENCH_SIZES="1000" VOLMO_BENCH_RUNS=20 VOLMO_BENCH_ROUNDS=4 bench/run.sh
# Needs: hyperfine strace valgrind python3 (Debian packages of those names) and a C compiler. Results go to build/bench/results/, and a summary to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/bench
sizes=${VOLMO_BENCH_SIZES:-"100 1000 4000"}
runs=${VOLMO_BENCH_RUNS:-30}
# The runs are split into rounds that alternate Volmo and the floor, so that a drift of the
# machine's speed during the run falls on both alike; the ratio is the median of the rounds'.
rounds=${VOLMO_BENCH_ROUNDS:-5}
round_runs=$(((runs + rounds - 1) / rounds))

if [ -z "${VOLMO_BENCH_REAPED:-}" ]; then
  for tool in hyperfine strace valgrind python3 cc cmake; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install hyperfine strace valgrind python3 gcc cmake)"; exit 2; }
  done
  mkdir -p "$out"
  cmake -S . -B build >/dev/null
  cmake --build build --target volmo >/dev/null
  for tool in floor_list floor_kill decoy peak_rss subreaper; do
    cc -O2 -Wall -Wextra -static -o "$out/$tool" "bench/$tool.c"
  done
  # The start's floor is linked as volmo is: a static PIE, its relocations packed where the
  # linker can (an older one ignores the option).
  cc -O2 -Wall -Wextra -fPIE -static-pie -Wl,-z,pack-relative-relocs -o "$out/floor_start" \
    bench/floor_start.c
  # Run as a child subreaper, so that killed victims are reaped at once and never linger.
  VOLMO_BENCH_REAPED=1 exec "$out/subreaper" "$0" "$@"
fi

volmo=$root/build/volmo
results=$out/results
rm -rf "$results" && mkdir -p "$results"
work=$(mktemp -d /tmp/volmo-bench-XXXXXX)
tag=$$
victim=vbv$tag
decoy_pids=()

stop_decoys() {
  [ "${#decoy_pids[@]}" -gt 0 ] && kill "${decoy_pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop_decoys EXIT

running_decoys() { "$out/floor_list" | grep -c $'\t'"vbd$tag-" || true; }

start_decoys() {  # grow the set of decoys to $1
  local want=$1 i
  for ((i = ${#decoy_pids[@]} + 1; i <= want; i++)); do
    ln "$out/decoy" "$work/vbd$tag-$i"
    "$work/vbd$tag-$i" 600 &
    decoy_pids+=($!)
  done
  while [ "$(running_decoys)" -lt "$want" ]; do sleep 0.2; done
  printf '%s\n' "${decoy_pids[@]}" | sort -n | tail -n 1 > "$work/last_decoy_pid"
}

cp "$out/decoy" "$work/$victim"
cat > "$work/start_victim" <<SCRIPT
#!/usr/bin/env bash
# Before each run: the previous run must have killed its victim; then start a fresh one, last
# in /proc order (the newest pid), detached so that our subreaper reaps it when it is killed.
listed() { "$out/floor_list" | grep -q $'\t'"$victim"\$; }
for _ in \$(seq 100); do listed || break; sleep 0.01; done  # a signal is delivered, not awaited
if listed; then echo survivor >> "$results/kill-errors"; fi
setsid -f "$work/$victim" 600 </dev/null >/dev/null 2>&1
until listed; do :; done
# It must stand last: a pid counter that wrapped round would put it first. (A small pid_max
# wraps within a run: raise /proc/sys/kernel/pid_max, if that is yours to change.)
pid=\$("$out/floor_list" | grep $'\t'"$victim"\$ | cut -f1)
[ "\$pid" -gt "\$(cat "$work/last_decoy_pid")" ] || echo "victim not last" >> "$results/kill-errors"
SCRIPT
chmod +x "$work/start_victim"

{
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), kernel $(uname -r)"
  echo "volmo: $(file -b "$volmo" | cut -d, -f1-5)"
} > "$results/machine.txt"

# The start alone, before any decoy runs: "volmo -x" lists nothing, prints one line and fails,
# as floor_start does. Minor page faults: the least of five runs.
echo "== start alone"
for ((round = 1; round <= rounds; round++)); do
  hyperfine -N -i --warmup 5 --runs "$round_runs" --export-json "$results/start-0-$round.json" \
    -n volmo "$volmo -x" -n floor "$out/floor_start -x" >/dev/null
done
for lister in volmo floor; do
  [ "$lister" = volmo ] && start=("$volmo" -x) || start=("$out/floor_start" -x)
  echo "$lister $(for _ in 1 2 3 4 5; do "$out/peak_rss" "${start[@]}" || true; done |
    cut -d' ' -f2 | sort -n | head -n 1)"
done > "$results/start-faults.txt"

for n in $sizes; do
  start_decoys "$n"
  echo "== N=$n decoys ($(ls /proc | grep -c '^[0-9]') processes in all)"
  for ((round = 1; round <= rounds; round++)); do
    hyperfine -N --warmup 5 --runs "$round_runs" --export-json "$results/list-$n-$round.json" \
      -n volmo "$volmo -l" -n floor "$out/floor_list" >/dev/null
  done
  "$volmo" -l | wc -l > "$results/lines-$n.txt"
  strace -f -c -o "$results/strace-$n.txt" "$volmo" -l >/dev/null
  "$out/peak_rss" "$volmo" -l > "$results/rss-$n.txt"
  "$root/bench/callgrind.sh" "$volmo" "$out" "$results" "$n" "vba$tag-absent"
  if [ "$n" -ge 1000 ]; then
    for ((round = 1; round <= rounds; round++)); do
      hyperfine -N --warmup 3 --runs "$round_runs" --prepare "$work/start_victim" \
        --export-json "$results/kill-$n-$round.json" \
        -n volmo "$volmo -k $victim" -n floor "$out/floor_kill $victim" >/dev/null
    done
    # Every run killed exactly one victim: none survived into the next run, no decoy died.
    if "$out/floor_list" | grep -q $'\t'"$victim"\$; then echo survivor >> "$results/kill-errors"; fi
    [ "$(running_decoys)" -eq "$n" ] || echo "decoys lost at N=$n" >> "$results/kill-errors"
  fi
done

python3 "$root/bench/summarize.py" "$results" $sizes
