#!/usr/bin/env python3
"""The FRF densities of bench_wave_calculators evaluated with numpy on the same frequencies.

Reads the frequencies and the program's densities (little-endian float64, frequencies then
densities), evaluates the FRF density with the linear wave length converged as the program does
(Newton's method on the dispersion relation from the explicit start, to machine precision), and
prints the median seconds of REPEATS evaluations and the largest relative difference:
    seconds <t> maxrel <r>

usage: standard_spectra.py DATA_FILE POINTS TP GAMMA DEPTH G REPEATS
"""
import sys
import time

import numpy as np

from linear_wave_length import wave_length


def frf(f, tp, gamma, h, g):
    out = np.zeros_like(f)
    pos = f > 0
    fp = f[pos]
    k = 2.0 * np.pi / wave_length(1.0 / fp, h, g)
    kh = k * h
    E = np.exp(2.0 * np.minimum(kh, 20.0))
    cg_shallow = ((2.0 * kh * E + E - 1.0) * g / np.sqrt(4.0 * k * (E - 1.0) * (E + 1.0) * g)
                  - E * np.sqrt(g * k * (E - 1.0)) * h / np.power(E + 1.0, 1.5))
    cg = np.where(kh > 20.0, g / (2.0 * np.sqrt(g * k)), cg_shallow)
    sigma = np.where(fp <= 1.0 / tp, 0.115, 0.114)
    ratio = tp * fp
    peak = np.power(gamma, np.exp(-(ratio - 1.0) * (ratio - 1.0) / (2.0 * sigma * sigma)))
    out[pos] = 0.0029 * np.power(k, -2.5) / cg * np.exp(-1.25 * np.power(ratio, -4.0)) * peak
    return out


def main():
    path, points, tp, gamma, depth, g, repeats = sys.argv[1:8]
    points, repeats = int(points), int(repeats)
    tp, gamma, depth, g = float(tp), float(gamma), float(depth), float(g)
    data = np.fromfile(path, dtype="<f8")
    f, ours = data[:points], data[points:2 * points]
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        theirs = frf(f, tp, gamma, depth, g)
        times.append(time.perf_counter() - t0)
    scale = np.maximum(np.abs(theirs), np.abs(ours))
    rel = np.where(scale > 0, np.abs(theirs - ours) / np.where(scale > 0, scale, 1.0), 0.0)
    print(f"seconds {sorted(times)[len(times) // 2]} maxrel {rel.max()}")


if __name__ == "__main__":
    main()
