#!/usr/bin/env python3
"""The pressure to elevation conversion of bench_pressure_to_elevation done with numpy.

Reads the trimmed pressure records (little-endian float64, channel after channel) and the
response per FFT line, and per channel: removes the mean, tapers both ends linearly over TAPER
samples, adds it back, adds SHIFT (the hydrostatic part), rfft, multiplies by the response,
irfft. Writes the elevations (float64, channel after channel) and prints the median seconds of
REPEATS runs over all channels:
    convert <t>

usage: pressure_to_elevation.py DATA FACTORS OUT CHANNELS LENGTH TAPER SHIFT REPEATS
"""
import sys
import time

import numpy as np


def main():
    data, factors, out, channels, m, taper, shift, repeats = sys.argv[1:9]
    channels, m, taper, repeats = int(channels), int(m), int(taper), int(repeats)
    shift = float(shift)
    x = np.fromfile(data, dtype="<f8").reshape(channels, m)
    h = np.fromfile(factors, dtype="<f8")
    w = np.ones(m)
    if taper > 0:
        ramp = np.arange(min(taper, m)) / taper
        w[: ramp.size] = ramp
        w[m - ramp.size:] = np.minimum(w[m - ramp.size:], ramp[::-1])

    def convert(row):
        mean = row.mean()
        y = (row - mean) * w + mean + shift
        return np.fft.irfft(np.fft.rfft(y) * h, m)

    times = []
    result = None
    for _ in range(repeats):
        t0 = time.perf_counter()
        result = [convert(row) for row in x]
        times.append(time.perf_counter() - t0)
    np.asarray(result).astype("<f8").tofile(out)
    print(f"convert {sorted(times)[len(times) // 2]}")


if __name__ == "__main__":
    main()
