#!/usr/bin/env python3
"""The comparison stages of bench_compare_modify done with scipy on the same records.

Reads the two records written by the benchmark (little-endian float64, record after record) and
times: signal.correlate(method="fft") with the correlation coefficient of every lag from LAG_MIN
to LAG_MAX normalised by the means and sums of squares of its own overlap (cumulative sums), and
signal.csd plus signal.coherence with blocks of NPERSEG samples overlapping by NOVERLAP under a
Tukey window of ALPHA (the cosine taper of the same share at each end), and the modification
X1*2+X3 over MODIFY_SAMPLES samples of the benchmark's channels 1 and 3. Each stage is called
CALLS times; prints per stage the median seconds of the calls after the first, then the first
calls' seconds (bench/peer_timing.py):
    correlate <t> spectra <t> modify <t> correlate_first <t> spectra_first <t> modify_first <t>

usage: compare_signals_stages.py DATA_FILE SAMPLES SAMPLE_FREQ LAG_MIN LAG_MAX NPERSEG NOVERLAP
       ALPHA CALLS MODIFY_SAMPLES
"""
import sys

import numpy as np
from scipy import signal

from peer_timing import warm_seconds


def normalised_correlation(a, b, lag_min, lag_max):
    n = len(a)
    full = signal.correlate(b, a, mode="full", method="fft")  # full[n-1+m] = sum a[w] b[w+m]
    lags = np.arange(lag_min, lag_max + 1)
    cross = full[n - 1 + lags]
    ca = np.concatenate(([0.0], np.cumsum(a)))
    cb = np.concatenate(([0.0], np.cumsum(b)))
    caa = np.concatenate(([0.0], np.cumsum(a * a)))
    cbb = np.concatenate(([0.0], np.cumsum(b * b)))
    lo = np.maximum(0, -lags)
    hi = np.minimum(n, n - lags)
    m = hi - lo
    sa = ca[hi] - ca[lo]
    sb = cb[hi + lags] - cb[lo + lags]
    saa = caa[hi] - caa[lo]
    sbb = cbb[hi + lags] - cbb[lo + lags]
    cov = cross - sa * sb / m
    return cov / np.sqrt((saa - sa * sa / m) * (sbb - sb * sb / m))


def main():
    path, samples, fs, lag_min, lag_max, nperseg, noverlap, alpha, calls = sys.argv[1:10]
    modify_samples = int(sys.argv[10])
    samples, lag_min, lag_max = int(samples), int(lag_min), int(lag_max)
    nperseg, noverlap, calls = int(nperseg), int(noverlap), int(calls)
    fs, alpha = float(fs), float(alpha)
    data = np.fromfile(path, dtype="<f8").reshape(2, samples)
    a, b = data[0], data[1]

    def timed(stage):
        return warm_seconds(stage, calls)

    window = ("tukey", alpha)
    corr = timed(lambda: normalised_correlation(a, b, lag_min, lag_max))
    spectra = timed(lambda: (signal.csd(a, b, fs, window=window, nperseg=nperseg,
                                        noverlap=noverlap),
                             signal.coherence(a, b, fs, window=window, nperseg=nperseg,
                                              noverlap=noverlap)))
    i = np.arange(modify_samples, dtype=np.float64)
    x1, x3 = np.sin(1e-3 * i), np.cos(7e-4 * i)
    modify = timed(lambda: x1 * 2 + x3)
    print(f"correlate {corr[0]} spectra {spectra[0]} modify {modify[0]} "
          f"correlate_first {corr[1]} spectra_first {spectra[1]} modify_first {modify[1]}")


if __name__ == "__main__":
    main()
