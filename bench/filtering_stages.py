#!/usr/bin/env python3
"""The filter stages of bench_filtering done with scipy on the same samples.

Reads the channels written by the benchmark (little-endian float64, channel after channel) and
times, over every channel: uniform_filter1d of 101, median_filter of 501, and an rfft band-pass
(zero outside the pass band, irfft back). Prints the median seconds of REPEATS runs per stage:
    average <t> median <t> frequency <t>
STAGES (default average,median,frequency) names the stages to time; the others print nan.

usage: filtering_stages.py DATA_FILE CHANNELS SAMPLES SAMPLE_FREQ FLOW FHIGH REPEATS [STAGES]
"""
import sys
import time

import numpy as np
from scipy import ndimage


def main():
    path, channels, samples, fs, flow, fhigh, repeats = sys.argv[1:8]
    channels, samples, repeats = int(channels), int(samples), int(repeats)
    fs, flow, fhigh = float(fs), float(flow), float(fhigh)
    stages = sys.argv[8].split(",") if len(sys.argv) > 8 else ["average", "median", "frequency"]
    data = np.fromfile(path, dtype="<f8").reshape(channels, samples)
    f = np.fft.rfftfreq(samples, 1.0 / fs)
    keep = (f >= flow) & (f <= fhigh)
    keep[0] = True

    def timed(name, stage):
        if name not in stages:
            return float("nan")
        times = []
        for _ in range(repeats):
            t0 = time.perf_counter()
            for row in data:
                stage(row)
            times.append(time.perf_counter() - t0)
        return sorted(times)[len(times) // 2]

    avg = timed("average", lambda x: ndimage.uniform_filter1d(x, 101, mode="nearest"))
    med = timed("median", lambda x: ndimage.median_filter(x, size=501, mode="nearest"))
    fre = timed("frequency", lambda x: np.fft.irfft(np.fft.rfft(x) * keep, samples))
    print(f"average {avg} median {med} frequency {fre}")


if __name__ == "__main__":
    main()
