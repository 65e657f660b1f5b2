#!/usr/bin/env python3
"""The irregular wave analysis chain done with numpy/scipy, for bench_irregular_chain.

Reads the channels written by the benchmark (little-endian float64, channel after channel),
then for every channel: removes the mean, computes the Welch spectrum (cosine-tapered blocks,
half overlap), the spectral moments and parameters, the zero-down-crossing waves (height,
period between interpolated crossings) sorted by height with their statistics, and the moments
of the elevation and of its time derivative. The chain is run CALLS times in this process; prints
the median time of the calls after the first and the first call's time (bench/peer_timing.py; the
reading excluded), and a few results of the first channel for comparison:
    seconds <t> first <t> hm0 <Hm0> hs <Hs> waves <count>
Work that the C++ chain does and this script leaves out (the crest times of the waves, the
merging of short waves) only makes this side faster.

usage: irregular_chain.py DATA_FILE CHANNELS SAMPLES SAMPLE_FREQ BLOCK OVERLAP TAPER FMIN FMAX
                          CALLS
"""
import sys

import numpy as np
from scipy import signal, stats

from peer_timing import warm_seconds


def spectral_parameters(f, s, df, fmin, fmax):
    band = (f > fmin) & (f < fmax) & (np.arange(f.size) > 0) & (np.arange(f.size) < f.size - 1)
    fb, sb = f[band], s[band]
    m_1 = np.sum(sb / fb) * df
    m0 = np.sum(sb) * df
    m1 = np.sum(fb * sb) * df
    m2 = np.sum(fb**2 * sb) * df
    m4 = np.sum(fb**4 * sb) * df
    m0_all = np.sum(s[1:-1]) * df
    tp = 1.0 / fb[np.argmax(sb)]
    return {
        "Hm0": 4.0 * np.sqrt(m0_all),
        "Tp": tp,
        "T-10": m_1 / m0,
        "T01": m0 / m1,
        "T02": np.sqrt(m0 / m2),
        "width4": np.sqrt(max(0.0, 1.0 - m2 * m2 / (m0 * m4))),
        "width2": np.sqrt(max(0.0, m0 * m2 / (m1 * m1) - 1.0)),
    }


def mean_of_highest(sorted_values, fraction):
    n = sorted_values.size
    k = max(1, int(round(n * fraction)))
    return float(np.mean(sorted_values[n - k:]))


def wave_statistics(eta, fs):
    down = np.flatnonzero((eta[:-1] >= 0.0) & (eta[1:] < 0.0))
    position = down + eta[down] / (eta[down] - eta[down + 1])
    starts = down[:-1] + 1
    crests = np.maximum.reduceat(eta, starts)[:-1]
    troughs = np.minimum.reduceat(eta, starts)[:-1]
    heights = crests - troughs
    periods = np.diff(position) / fs
    order = np.argsort(heights, kind="stable")
    h = heights[order]
    t = periods[order]
    n = h.size
    result = {
        "waves": n,
        "Hm": float(np.mean(h)),
        "Tm": float(np.mean(t)),
        "Hs": mean_of_highest(h, 1.0 / 3.0),
        "Hmax": float(h[-1]),
        "THmax": float(t[-1]),
        "Ts": mean_of_highest(np.sort(periods), 1.0 / 3.0),
    }
    for fraction in (0.1, 0.05, 0.02, 0.01, 0.004, 0.002, 0.001):
        result["H1/%g" % (1 / fraction)] = mean_of_highest(h, fraction)
    for fraction in (0.001, 0.01, 0.02, 0.05, 0.1):
        result["H%g%%" % (100 * fraction)] = float(np.quantile(h, 1.0 - fraction))
    # T_H1/3: the periods of the highest third of the waves
    result["T_H13"] = mean_of_highest(t, 1.0 / 3.0)
    return result


def elevation_statistics(eta, fs):
    derivative = np.gradient(eta) * fs
    return {
        "min": float(eta.min()),
        "max": float(eta.max()),
        "rms": float(np.sqrt(np.mean((eta - eta.mean()) ** 2))),
        "skewness": float(stats.skew(eta)),
        "kurtosis": float(stats.kurtosis(eta, fisher=False)),
        "atiltness": float(stats.skew(derivative)),
    }


def chain(data, fs, block, overlap, taper, fmin, fmax):
    results = []
    for x in data:
        eta = x - x.mean()
        f, s = signal.welch(eta, fs=fs, window=("tukey", 2.0 * taper), nperseg=block,
                            noverlap=int(round(overlap * block)), detrend=False,
                            scaling="density")
        spectral = spectral_parameters(f, s, fs / block, fmin, fmax)
        waves = wave_statistics(eta, fs)
        moments = elevation_statistics(eta, fs)
        results.append((spectral, waves, moments))
    return results


def main():
    if len(sys.argv) != 11:
        sys.exit(__doc__)
    name = sys.argv[1]
    channels, samples = int(sys.argv[2]), int(sys.argv[3])
    fs = float(sys.argv[4])
    block = int(sys.argv[5])
    overlap, taper, fmin, fmax = (float(v) for v in sys.argv[6:10])
    calls = int(sys.argv[10])
    data = np.fromfile(name, dtype="<f8").reshape(channels, samples)
    results = []

    def run():
        results[:] = chain(data, fs, block, overlap, taper, fmin, fmax)

    warm, first = warm_seconds(run, calls)
    spectral, waves, _ = results[0]
    print("seconds %.6f first %.6f hm0 %.6f hs %.6f waves %d" %
          (warm, first, spectral["Hm0"], waves["Hs"], waves["waves"]))


if __name__ == "__main__":
    main()
