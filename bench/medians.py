#!/usr/bin/env python3
"""Medians (and minima) over repetitions of evolve-bench, for a machine others share.

    build/release/bench/evolve-bench --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=false --benchmark_format=json | python3 bench/medians.py

Prints, per benchmark, the median and the smallest real time and the median of every
counter (mean_us, slowest_us, ...). Benchmarks that report only aggregates show their own
median.
"""
import collections
import json
import statistics
import sys

runs = json.load(sys.stdin)["benchmarks"]
times = collections.defaultdict(list)
counters = collections.defaultdict(lambda: collections.defaultdict(list))
units = {}
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
        "iterations", "real_time", "cpu_time", "time_unit", "family_index",
        "per_family_instance_index", "aggregate_name", "aggregate_unit", "error_occurred",
        "error_message"}
for r in runs:
    name = r["run_name"]
    if r.get("error_occurred"):
        print(f"{name}: skipped ({r.get('error_message', '')})")
        continue
    if r["run_type"] == "aggregate" and r.get("aggregate_name") != "median":
        continue
    if r["run_type"] == "aggregate" and name in times and len(times[name]) > 1:
        continue
    times[name].append(r["real_time"])
    units[name] = r["time_unit"]
    for k, v in r.items():
        if k not in skip and isinstance(v, (int, float)):
            counters[name][k].append(v)
for name, t in times.items():
    line = f"{name}: median {statistics.median(t):.4g} {units[name]}, min {min(t):.4g} (n={len(t)})"
    extra = ", ".join(f"{k}={statistics.median(v):.4g}" for k, v in counters[name].items())
    print(line + (f"; {extra}" if extra else ""))
