#!/usr/bin/env python3
"""The long-crested generation of bench_generate_time_series done with numpy/scipy.

For every point: the complex spectrum of random phases and one irfft of length F (inverse-FFT
method), and Gaussian white noise convolved with a filter of FILTER taps by scipy's oaconvolve
(white-noise method). Prints the median times of the repeated runs:
    irfft <seconds> oaconvolve <seconds>

usage: generate_time_series.py POINTS SAMPLES F FILTER REPEATS
"""
import sys
import time

import numpy as np
from scipy import signal


def main():
    points, samples, f, taps, repeats = (int(a) for a in sys.argv[1:6])
    rng = np.random.default_rng(1)
    amplitude = rng.random(f // 2 + 1)
    kernel = rng.standard_normal(taps)
    irfft_times, conv_times = [], []
    for _ in range(repeats):
        t0 = time.perf_counter()
        for p in range(points):
            phases = rng.uniform(-np.pi, np.pi, f // 2 + 1)
            spectrum = amplitude * np.exp(1j * (phases - 0.01 * p))
            series = np.fft.irfft(spectrum, f)[:samples]
        irfft_times.append(time.perf_counter() - t0)
        t0 = time.perf_counter()
        noise = rng.standard_normal(samples + taps - 1)
        for p in range(points):
            series = signal.oaconvolve(noise, kernel, mode="valid")
        conv_times.append(time.perf_counter() - t0)
    print("irfft %.6f oaconvolve %.6f" % (float(np.median(irfft_times)), float(np.median(conv_times))))


if __name__ == "__main__":
    main()
