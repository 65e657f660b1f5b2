#!/usr/bin/env python3
"""The long-crested generation of bench_generate_time_series done with numpy/scipy, the whole of
it as the program does it, for the same points (even points: the elevation; odd points: the
horizontal velocity u at z = -0.2 m; point p at x = 0.3 p, y = 0.1 p; the mean direction
DIRECTION degrees from the x axis).

Inverse-FFT method, each run: the JONSWAP densities of the F/2 - 1 bins, their wave numbers
(Newton's method on the dispersion relation to machine precision), the random phases of the
incident and the reflected part, then per point the transfer function, the complex spectrum and
one inverse real FFT of length F, of which the first SAMPLES values are the series.

White-noise method, each run: the densities and wave numbers of the FILTER/2 - 1 bins of the
filter, per point the filter's response, its kernel (inverse real FFT, centred, scaled, cosine
taper of 10 % and zero mean), then one stream of Gaussian white noise and per point its
convolution with the point's kernel by scipy's oaconvolve.

Each method runs once untimed (warm-up), then REPEATS times; prints the median seconds:
    irfft <seconds> oaconvolve <seconds>

usage: generate_time_series.py POINTS SAMPLES F FILTER REPEATS FS HM0 TP GAMMA DEPTH G DIRECTION
"""
import sys
import time

import numpy as np
from scipy import signal

from linear_wave_length import wave_length


def jonswap(hs, tp, gamma, f):
    fp = 1.0 / tp
    sigma = np.where(f <= fp, 0.07, 0.09)
    beta = 0.0624 / (0.23 + 0.0336 * gamma - 0.185 / (1.9 + gamma))
    peak = np.power(gamma, np.exp(-(f / fp - 1.0) ** 2 / (2.0 * sigma * sigma)))
    return beta * hs * hs * fp ** 4 * f ** -5.0 * np.exp(-1.25 * (fp / f) ** 4) * peak


class Grid:
    """Densities, wave numbers and frequencies of bins 1 .. F/2 - 1."""

    def __init__(self, F, fs, hm0, tp, gamma, h, g):
        self.df = fs / F
        self.f = np.arange(1, F // 2) * self.df
        self.S = jonswap(hm0, tp, gamma, self.f)
        self.k = 2.0 * np.pi / wave_length(1.0 / self.f, h, g)


def zero_tiny(v, tiny):
    return np.where(np.abs(v) < tiny, 0.0, v)


def transfer(grid, point, h, theta):
    """The amplitude factor of the point's quantity (1 for elevation, u: w cos(theta) cosh k(z+h)
    / sinh kh, a factor below 1e-11 taken as 0) and its phase -(kx x + ky y)."""
    quantity, x, y, z = point
    c, s = np.cos(theta), np.sin(theta)
    if quantity == 0:
        T = np.ones_like(grid.f)
    else:
        kh = grid.k * h
        T = zero_tiny(2.0 * np.pi * grid.f * np.cosh(grid.k * (z + h)) / np.sinh(kh) * c, 1e-11)
    return T, -(zero_tiny(grid.k * c, 1e-16) * x + zero_tiny(grid.k * s, 1e-16) * y)


def inverse_fft_run(rng, points, samples, F, fs, hm0, tp, gamma, h, g, theta):
    grid = Grid(F, fs, hm0, tp, gamma, h, g)
    incident = rng.uniform(-np.pi, np.pi, F // 2)
    rng.uniform(-np.pi, np.pi, F // 2)  # the reflected part's phases, drawn as ours are
    r = 0.0  # no reflection: the reflected part is a series of zeros, added as ours adds it
    out = []
    X = np.zeros(F // 2 + 1, dtype=complex)
    for point in points:
        T, psi = transfer(grid, point, h, theta)
        a = T * np.sqrt(grid.S / 2.0 * grid.df)
        phase = incident[1:F // 2] + psi
        X[1:F // 2] = a * (np.sin(phase) - 1j * np.cos(phase))
        series = np.fft.irfft(X, F, norm="forward")[:samples]
        out.append(series + r * np.zeros(samples))
    return out


def white_noise_run(rng, points, samples, NF, fs, hm0, tp, gamma, h, g, theta):
    grid = Grid(NF, fs, hm0, tp, gamma, h, g)
    sign = np.where(np.arange(1, NF // 2) % 2 == 0, 1.0, -1.0)
    taper = np.ones(NF)
    m = int(0.1 * NF / 2)
    ramp = 0.5 * (1.0 - np.cos(np.pi * (np.arange(m) + 0.5) / m))
    taper[:m] = ramp
    taper[NF - m:] = ramp[::-1]
    kernels = []
    x = np.zeros(NF // 2 + 1, dtype=complex)
    for point in points:
        T, psi = transfer(grid, point, h, theta)
        A = np.sqrt(grid.S / 2.0 * grid.df) * T
        x[1:NF // 2] = np.conj(sign * A * np.exp(1j * psi))
        kernel = np.fft.irfft(x, NF, norm="forward") * np.sqrt(NF) * taper
        kernels.append(kernel - kernel.mean())
    noise = rng.standard_normal(samples + NF - 1)
    return [signal.oaconvolve(noise, k, mode="valid")[:samples] for k in kernels]


def timed(run, repeats):
    run()  # warm-up
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        run()
        times.append(time.perf_counter() - t0)
    return float(np.median(times))


def main():
    points, samples, f, taps, repeats = (int(a) for a in sys.argv[1:6])
    fs, hm0, tp, gamma, h, g, direction = (float(a) for a in sys.argv[6:13])
    theta = np.radians(direction)
    layout = [(p % 2, 0.3 * p, 0.1 * p, -0.2 if p % 2 else 0.0) for p in range(points)]
    rng = np.random.default_rng(1)
    irfft = timed(
        lambda: inverse_fft_run(rng, layout, samples, f, fs, hm0, tp, gamma, h, g, theta), repeats)
    conv = timed(
        lambda: white_noise_run(rng, layout, samples, taps, fs, hm0, tp, gamma, h, g, theta),
        repeats)
    print("irfft %.6f oaconvolve %.6f" % (irfft, conv))


if __name__ == "__main__":
    main()
