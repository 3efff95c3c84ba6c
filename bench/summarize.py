#!/usr/bin/env python3
"""Summarises a run of bench/run.sh as Markdown: medians, ratios to the floor, system calls
per listed process, peak memory.   summarize.py RESULTS_DIR N..."""
import json
import os
import re
import statistics
import sys

results, sizes = sys.argv[1], [int(n) for n in sys.argv[2:]]


def medians(path):
    with open(path) as f:
        return {r["command"]: r["median"] * 1000 for r in json.load(f)["results"]}


def read(name):
    with open(os.path.join(results, name)) as f:
        return f.read().strip()


def total_calls(n):
    match = re.search(r"^\s*100\.00\s+\S+\s+\S+\s+(\d+)", read(f"strace-{n}.txt"), re.M)
    if match is None:  # strace without the percentage column
        match = re.search(r"(\d+)\s+(?:\d+\s+)?total\s*$", read(f"strace-{n}.txt"), re.M)
    return int(match.group(1))


print(read("machine.txt").replace("\n", "  \n"))
def rounds_of(kind, n):
    """The medians of each round of one kind and N, in the order the rounds ran."""
    found = []
    while os.path.exists(os.path.join(results, f"{kind}-{n}-{len(found) + 1}.json")):
        found.append(medians(os.path.join(results, f"{kind}-{n}-{len(found) + 1}.json")))
    return found


def callgrind_counts(n):
    """{command: (lines listed, instructions)} from callgrind.sh's file for N."""
    counts = {}
    for line in read(f"callgrind-{n}.txt").splitlines():
        command, lines, instructions = line.split()
        counts[command] = (int(lines), int(instructions))
    return counts


for kind, title in (("start", "Start alone, `volmo -x` against floor_start"), ("list", "Listing"),
                    ("kill", "Kill by name, victim last behind the decoys")):
    rows = [n for n in ([0] if kind == "start" else sizes) if rounds_of(kind, n)]
    if not rows:
        continue
    commands = list(rounds_of(kind, rows[0])[0])
    print(f"\n### {title}: median ms over the rounds (median of the rounds' ratios to the floor; "
          "the rounds' ratios)\n")
    print("| N | " + " | ".join(commands) + " |")
    print("|---" * (len(commands) + 1) + "|")
    for n in rows:
        each = rounds_of(kind, n)
        cells = []
        for c in commands:
            ratios = [m[c] / m["floor"] for m in each]
            spread = ", ".join(f"{r:.2f}" for r in ratios)
            cells.append(f"{statistics.median(m[c] for m in each):.2f} "
                         f"({statistics.median(ratios):.2f}x; {spread})")
        print(f"| {n} | " + " | ".join(cells) + " |")

low = min(sizes)
if os.path.exists(os.path.join(results, "start-faults.txt")):
    faults = dict(line.split() for line in read("start-faults.txt").splitlines())
    starts = callgrind_counts(low)
    print(f"\nThe start alone: volmo -x {starts['start-volmo'][1]} user-space instructions "
          f"(callgrind) and {faults['volmo']} minor page faults (the least of five runs); "
          f"floor_start {starts['start-floor'][1]} and {faults['floor']}.")

errors = os.path.join(results, "kill-errors")
problems = sorted(set(read("kill-errors").splitlines())) if os.path.exists(errors) else []
print("\nEvery kill run had its victim last in /proc order, killed exactly that victim and no "
      "decoy:", "no (" + ", ".join(problems) + ")" if problems else "yes")

low, high = min(sizes), max(sizes)
lines = {n: int(read(f"lines-{n}.txt")) for n in (low, high)}
calls = {n: total_calls(n) for n in (low, high)}
if high != low:
    slope = (calls[high] - calls[low]) / (lines[high] - lines[low])
    print(f"\nSystem calls of `volmo -l`: {calls[low]} listing {lines[low]} lines, "
          f"{calls[high]} listing {lines[high]}: {slope:.3f} per listed process.")


for high in [n for n in sizes if n != low]:
    counts = {n: callgrind_counts(n) for n in (low, high)}
    print(f"\nUser-space instructions per listed process (callgrind, slope between N={low} and "
          f"N={high}):\n")
    print("| command | volmo | floor |")
    print("|---|---|---|")
    for kind, title in (("list", "listing"), ("kill", "kill by name, searching every process")):
        cells = []
        for lister in ("volmo", "floor"):
            (lines_low, ir_low), (lines_high, ir_high) = (counts[n][f"{kind}-{lister}"]
                                                          for n in (low, high))
            cells.append(f"{(ir_high - ir_low) / (lines_high - lines_low):.0f}")
        print(f"| {title} | " + " | ".join(cells) + " |")
print("\nPeak resident memory of `volmo -l`: " +
      ", ".join(f"N={n}: {int(read(f'rss-{n}.txt').split()[0]) / 1024:.2f} MiB" for n in sizes) + ".")
