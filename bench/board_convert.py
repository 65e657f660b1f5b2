#!/usr/bin/env python3
"""The conversion of bench_board_convert's buffer done with numpy on the same codes.

Reads the 16-bit two's complement codes written by the benchmark (little-endian int16; one scan
after the other, ENTRIES codes per scan) and times what the program's conversion does: every
entry's codes taken out of the scans into a channel array of single precision, each code times
its entry's factor plus its entry's offset (MULS and ADDS: one value per entry, comma-separated).
The channel arrays are made once and written again in every run, as the program keeps its own.
Prints the median seconds of REPEATS runs after one that is not counted:
    numpy <t>

usage: board_convert.py CODES_FILE ENTRIES MULS ADDS REPEATS
"""
import sys
import time

import numpy as np


def main():
    path, entries, muls, adds, repeats = sys.argv[1:6]
    entries, repeats = int(entries), int(repeats)
    mul = np.array([float(v) for v in muls.split(",")])[:, None]
    add = np.array([float(v) for v in adds.split(",")])[:, None]
    codes = np.fromfile(path, dtype="<i2")
    scans = codes[: codes.size // entries * entries].reshape(-1, entries).T  # a view per entry
    channels = np.empty(scans.shape, dtype=np.float32)  # one row per channel
    scratch = np.empty(scans.shape, dtype=np.float64)
    times = []
    for run in range(repeats + 1):
        t0 = time.perf_counter()
        np.multiply(scans, mul, out=scratch)
        scratch += add
        channels[...] = scratch
        if run > 0:
            times.append(time.perf_counter() - t0)
    print(f"numpy {sorted(times)[len(times) // 2]}")


if __name__ == "__main__":
    main()
