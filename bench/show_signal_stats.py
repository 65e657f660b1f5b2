#!/usr/bin/env python3
"""The mean and standard deviation of the stretches of bench_show_signal done with numpy.

Reads the samples the benchmark shows (little-endian float32, channel after channel) and the
stretches (int64 pairs a, b: samples a..b inclusive), and prints for every stretch and channel
the mean and the standard deviation about the mean over b - a + 1 samples (numpy's std with
ddof 0, in float64), one "mean std" pair per line, then the median seconds of REPEATS passes
over all stretches as "seconds <t>".

usage: show_signal_stats.py SAMPLES_FILE CHANNELS SAMPLES STRETCHES_FILE REPEATS
"""
import sys
import time

import numpy as np


def main():
    path, channels, samples, stretches_path, repeats = sys.argv[1:6]
    channels, samples, repeats = int(channels), int(samples), int(repeats)
    data = np.fromfile(path, dtype="<f4").reshape(channels, samples).astype(np.float64)
    stretches = np.fromfile(stretches_path, dtype="<i8").reshape(-1, 2)
    out = []
    for a, b in stretches:
        for row in data:
            x = row[a : b + 1]
            out.append(f"{x.mean():.17g} {x.std():.17g}")
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        for a, b in stretches:
            for row in data:
                x = row[a : b + 1]
                x.mean()
                x.std()
        times.append(time.perf_counter() - t0)
    print("\n".join(out))
    print(f"seconds {sorted(times)[len(times) // 2]}")


if __name__ == "__main__":
    main()
