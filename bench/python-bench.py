#!/usr/bin/env python3
"""The Python package's arrays beside numpy's own conversion, in one run:
10^7 binary32 values (a normal distribution, seed 1) encoded to binary16
and bfloat16 by real.encode, beside numpy's x.astype(numpy.float16) and a
copy of the same array; and the package's import time beyond numpy's.
Prints a Markdown table (medians of nine interleaved runs).

Usage: PYTHONPATH=build/<preset>/python python3 bench/python-bench.py
"""
import statistics
import subprocess
import sys
import time

import numpy as np


def median_time(fn, runs):
    return statistics.median(runs[fn])


def main():
    import real
    x = np.random.default_rng(1).standard_normal(10**7).astype(np.float32)
    cases = {
        "numpy x.astype(float16)": lambda: x.astype(np.float16),
        "real.encode(x, 'float16')": lambda: real.encode(x, "float16"),
        "real.encode(x, 'bfloat16')": lambda: real.encode(x, "bfloat16"),
        "real.encode(x, 'float8_e4m3fn')":
            lambda: real.encode(x, "float8_e4m3fn"),
        "copy of x (x.copy())": lambda: x.copy(),
    }
    runs = {name: [] for name in cases}
    for _ in range(9):
        for name, fn in cases.items():
            t = time.perf_counter()
            fn()
            runs[name].append(time.perf_counter() - t)
    base = statistics.median(runs["numpy x.astype(float16)"])
    print("| 10^7 binary32 values | ms | elements/s | ratio to numpy |")
    print("|---|---:|---:|---:|")
    for name in cases:
        t = statistics.median(runs[name])
        print(f"| {name} | {t * 1e3:.1f} | {1e7 / t / 1e9:.2f} G | "
              f"{t / base:.2f} |")
    # The import beyond numpy's, in fresh interpreters.
    def import_time(stmt):
        out = []
        for _ in range(9):
            r = subprocess.run([sys.executable, "-c",
                                "import time; t = time.perf_counter(); "
                                f"{stmt}; print(time.perf_counter() - t)"],
                               capture_output=True, text=True, check=True)
            out.append(float(r.stdout))
        return statistics.median(out)
    numpy_alone = import_time("import numpy")
    both = import_time("import numpy, real")
    print()
    print(f"Importing the package takes {(both - numpy_alone) * 1e3:.1f} ms "
          f"beyond numpy's own {numpy_alone * 1e3:.1f} ms (medians of nine "
          "fresh interpreters).")


if __name__ == "__main__":
    main()
