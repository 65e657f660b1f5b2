#!/usr/bin/env python3
"""Reference pipeline of bench_timeseries_elevation: the same binary data file analysed with
numpy and scipy, per channel a cut-off and an analysis Welch spectrum (50 % overlap, 10 % cosine
taper, the block length of the Marelog rule), the spectral moments with Hm0, Tp, T-1,0, T01 and
T02, and the zero-down-crossing wave statistics (Hm, Tm, Hs, Hmax, H1/10 ... H1/1000).

Usage: timeseries_elevation.py FILE CHANNELS SAMPLE_FREQ
Prints "seconds <best of three runs>" in processor time of the process (reading the file
included).
"""
import sys
import time

import numpy as np
from scipy import signal


def block_length(fs, n, overlap=0.5):
    b = 16
    while fs * 50 > b:
        b *= 2

    def blocks(b):
        return int(np.floor((n - b) / round((1 - overlap) * b) + 1))

    while blocks(b) > 60:
        b *= 2
    while blocks(b) < 8:
        b //= 2
    return b


def spectral_parameters(f, s):
    f, s = f[1:-1], s[1:-1]
    df = f[1] - f[0]
    m = {k: np.sum(s * f**k) * df for k in (-1, 0, 1, 2, 4)}
    return {
        "Hm0": 4 * np.sqrt(m[0]),
        "Tp": 1 / f[np.argmax(s)],
        "T_10": m[-1] / m[0],
        "T01": m[0] / m[1],
        "T02": np.sqrt(m[0] / m[2]),
    }


def wave_statistics(x, fs):
    i = np.nonzero((x[:-1] >= 0) & (x[1:] < 0))[0]
    t = i + x[i] / (x[i] - x[i + 1])
    periods = np.diff(t) / fs
    starts = i[:-1] + 1
    crest = np.maximum.reduceat(x, starts)[:-1]
    trough = np.minimum.reduceat(x, starts)[:-1]
    h = np.sort(crest - trough)[::-1]
    n = len(h)
    out = {"Hm": h.mean(), "Tm": periods.mean(), "Hmax": h[0]}
    for name, frac in (("Hs", 3), ("H_1_10", 10), ("H_1_50", 50), ("H_1_100", 100),
                       ("H_1_250", 250), ("H_1_1000", 1000)):
        out[name] = h[: max(1, n // frac)].mean()
    return out


def analyse(file, channels, fs):
    raw = np.fromfile(file, dtype="<f4", offset=4).astype(np.float64).reshape(-1, channels)
    results = []
    for c in range(channels):
        x = raw[:, c] - raw[:, c].mean()
        b = block_length(fs, len(x))
        window = signal.windows.tukey(b, 0.2)
        f, s_cut = signal.welch(x, fs, window=window, nperseg=b, noverlap=b // 2, detrend=False)
        f, s = signal.welch(x, fs, window=window, nperseg=b, noverlap=b // 2, detrend=False)
        p = spectral_parameters(f, s)
        p.update(wave_statistics(x, fs))
        p["cut"] = s_cut.sum()
        results.append(p)
    return results


def main():
    file, channels, fs = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    best = float("inf")
    for _ in range(3):
        t0 = time.process_time()
        analyse(file, channels, fs)
        best = min(best, time.process_time() - t0)
    print(f"seconds {best:.6f}")


if __name__ == "__main__":
    main()
