#!/usr/bin/env python3
"""Writes a Markdown table of medians from Google Benchmark's JSON output.

Usage: bench-table.py RESULTS.json HEADER ROW...

Each ROW is "label=benchmark" or "label=benchmark:baseline": the row shows
the median time of BENCHMARK in nanoseconds and, with a baseline, the ratio
of the two medians.  HEADER names the columns as "row|this|baseline|ratio",
or "row|this|baseline|ratio|ratio" for a fifth column with the ratio of the
fastest repetitions (the "min" statistic the benchmarks compute, named as
the median's with "_min" in place of "_median").  The JSON must come from a
run with --benchmark_repetitions (the medians are the aggregates of the
repetitions).
"""
import json
import sys


def aggregates(path, which):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    out = {}
    for run in runs:
        if run.get("aggregate_name") == which:
            out[run["name"]] = run["real_time"] * scale[run["time_unit"]]
    return out


def fmt(ns):
    return f"{ns:.1f}" if ns < 1e4 else f"{ns:.0f}"


def main():
    path, header, rows = sys.argv[1], sys.argv[2].split("|"), sys.argv[3:]
    times = aggregates(path, "median")
    fastest = aggregates(path, "min") if len(header) > 4 else {}
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" + "---:|" * (len(header) - 1))
    for row in rows:
        label, pairing = row.split("=", 1)
        name, _, base = pairing.partition(":")
        if name not in times or (base and base not in times):
            sys.exit(f"bench-table: no median for {pairing} in {path}")
        cells = [label, fmt(times[name])]
        if base:
            cells += [fmt(times[base]), f"{times[name] / times[base]:.2f}"]
            if fastest:
                a, b = (n.replace("_median", "_min") for n in (name, base))
                if a not in fastest or b not in fastest:
                    sys.exit(f"bench-table: no min for {pairing} in {path}")
                cells += [f"{fastest[a] / fastest[b]:.2f}"]
        cells += ["-"] * (len(header) - len(cells))
        print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
