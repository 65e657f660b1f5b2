#!/usr/bin/env python3
"""The filter stages of bench_filtering done with scipy on the same samples.

Reads the channels written by the benchmark (little-endian float64, channel after channel) and
times, over every channel: uniform_filter1d of 101, median_filter of 501, and an rfft band-pass
(zero outside the pass band, irfft back), in CPU seconds of this process (time.process_time).
The average and the band-pass are called CALLS times each; their figure is the median of the calls after the first (bench/peer_timing.py), and the
first calls are printed apart. The median filter takes about a minute a pass: it runs once over
the channels, after a call on a short piece of each that sets it up. Prints
    average <t> median <t> frequency <t> average_first <t> frequency_first <t>
STAGES (default average,median,frequency) names the stages to time; the others print nan.

usage: filtering_stages.py DATA_FILE CHANNELS SAMPLES SAMPLE_FREQ FLOW FHIGH CALLS [STAGES]
"""
import sys
import time

import numpy as np
from scipy import ndimage

from peer_timing import warm_seconds


def main():
    path, channels, samples, fs, flow, fhigh, calls = sys.argv[1:8]
    channels, samples, calls = int(channels), int(samples), int(calls)
    fs, flow, fhigh = float(fs), float(flow), float(fhigh)
    stages = sys.argv[8].split(",") if len(sys.argv) > 8 else ["average", "median", "frequency"]
    data = np.fromfile(path, dtype="<f8").reshape(channels, samples)
    f = np.fft.rfftfreq(samples, 1.0 / fs)
    keep = (f >= flow) & (f <= fhigh)
    keep[0] = True

    def timed(name, stage, calls):
        if name not in stages:
            return float("nan"), float("nan")

        def every_channel():
            for row in data:
                stage(row)

        return warm_seconds(every_channel, calls, time.process_time)

    def median(x):
        return ndimage.median_filter(x, size=501, mode="nearest")

    avg = timed("average", lambda x: ndimage.uniform_filter1d(x, 101, mode="nearest"), calls)
    if "median" in stages:
        for row in data:
            median(row[:5000])
    med = timed("median", median, 1)
    fre = timed("frequency", lambda x: np.fft.irfft(np.fft.rfft(x) * keep, samples), calls)
    print(f"average {avg[0]} median {med[0]} frequency {fre[0]} average_first {avg[1]} "
          f"frequency_first {fre[1]}")


if __name__ == "__main__":
    main()
