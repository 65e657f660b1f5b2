#!/usr/bin/env python3
"""The volts of bench_board_convert's buffer done with numpy on the same codes.

Reads the 16-bit two's complement codes written by the benchmark (little-endian int16) and times
(codes.astype(np.float64) - zero) * scale over the whole buffer. Prints the median seconds of
REPEATS runs:
    numpy <t>

usage: board_convert.py CODES_FILE ZERO SCALE REPEATS
"""
import sys
import time

import numpy as np


def main():
    path, zero, scale, repeats = sys.argv[1:5]
    zero, scale, repeats = float(zero), float(scale), int(repeats)
    codes = np.fromfile(path, dtype="<i2")
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        volts = (codes.astype(np.float64) - zero) * scale
        times.append(time.perf_counter() - t0)
    del volts
    print(f"numpy {sorted(times)[len(times) // 2]}")


if __name__ == "__main__":
    main()
