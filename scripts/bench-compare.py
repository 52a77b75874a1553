#!/usr/bin/env python3
"""Compares two builds of a Google Benchmark program row by row.

Runs BEFORE and AFTER alternately RUNS times (each run all of the rows,
pinned to one processor when taskset exists), takes the median time of each
row for each program and prints the ratio after/before; rows slower by more
than the threshold are marked.  Exit status 1 when one is.

Usage: scripts/bench-compare.py BEFORE AFTER [--runs 9] [--filter REGEX]
       [--threshold 0.05] [--min-time 0.05]
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def run(binary, args):
    # The JSON goes to a file: some programs print tables of their own.
    out_file = tempfile.NamedTemporaryFile(suffix=".json", delete=False).name
    cmd = [binary, f"--benchmark_out={out_file}", "--benchmark_out_format=json",
           f"--benchmark_min_time={args.min_time}"]
    if args.filter:
        cmd.append(f"--benchmark_filter={args.filter}")
    if shutil.which("taskset"):
        cmd = ["taskset", "-c", str(os.cpu_count() - 1)] + cmd
    subprocess.run(cmd, check=True, capture_output=True, text=True)
    with open(out_file) as f:
        doc = json.load(f)
    os.unlink(out_file)
    return {b["name"]: b["real_time"] for b in doc["benchmarks"]
            if b.get("run_type", "iteration") == "iteration"}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("before")
    p.add_argument("after")
    p.add_argument("--runs", type=int, default=9)
    p.add_argument("--filter", default="")
    p.add_argument("--threshold", type=float, default=0.05)
    p.add_argument("--min-time", default="0.05")
    args = p.parse_args()
    times = {"before": {}, "after": {}}
    for _ in range(args.runs):
        for which, binary in (("before", args.before), ("after", args.after)):
            for name, t in run(binary, args).items():
                times[which].setdefault(name, []).append(t)
    slower = 0
    print(f"{'row':60} {'before':>10} {'after':>10} {'ratio':>7}")
    for name, ts in times["before"].items():
        if name not in times["after"]:
            continue
        b = statistics.median(ts)
        a = statistics.median(times["after"][name])
        ratio = a / b
        mark = " SLOWER" if ratio > 1 + args.threshold else ""
        slower += bool(mark)
        print(f"{name[:60]:60} {b:10.1f} {a:10.1f} {ratio:7.3f}{mark}")
    print(f"bench-compare: {slower} rows slower than {1 + args.threshold:.2f}x "
          f"(medians of {args.runs} interleaved runs)")
    return 1 if slower else 0


if __name__ == "__main__":
    sys.exit(main())
