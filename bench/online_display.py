#!/usr/bin/env python3
"""The tapered periodograms of one display tick with scipy.

A tick completes BLOCKS blocks of N values per channel on average; for CHANNELS channels, raw and
calibrated, this times scipy.signal.periodogram with a Tukey window of 20 % over that many blocks
(scaled to the fraction of a block when BLOCKS < 1). Prints the median seconds per tick:
    scipy <t>

usage: online_display.py N BLOCKS CHANNELS
"""
import sys
import time

import numpy as np
from scipy import signal


def main():
    n, blocks, channels = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
    count = max(1, int(round(blocks * channels * 2)))
    scale = blocks * channels * 2 / count
    rng = np.random.default_rng(7)
    data = rng.standard_normal((count, n))
    window = signal.windows.tukey(n, 0.2)
    times = []
    for _ in range(21):
        t0 = time.perf_counter()
        signal.periodogram(data, fs=100000.0, window=window, axis=-1)
        times.append((time.perf_counter() - t0) * scale)
    print(f"scipy {sorted(times)[len(times) // 2]}")


if __name__ == "__main__":
    main()
