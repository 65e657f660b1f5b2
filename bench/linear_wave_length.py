"""The linear wave length of the numpy/scipy peers of the benchmarks, converged as the program
converges it (src/numeric/linear_wave_theory.cpp)."""
import numpy as np


def wave_length(T, h, g):
    """The root of w^2 = g k tanh(k h) to machine precision: Newton's method from the explicit
    approximation, each frequency until its step is at most 4 ulps of k (at most 50 steps);
    where tanh(k h) is 1 to double precision (k h > 40) the deep-water wave number is exact."""
    two_pi = 2.0 * np.pi
    omega = two_pi / T
    omega2 = omega * omega
    x = omega * np.sqrt(h / g)
    kh = x * x * np.power(1.0 - np.exp(-np.power(x, 2.4908)), -0.4014774369680424)
    k = two_pi / (two_pi * h / kh)
    todo = np.arange(k.size)
    eps4 = 4.0 * np.finfo(np.float64).eps
    for _ in range(50):
        if todo.size == 0:
            break
        kt = k[todo]
        kht = kt * h
        deep = kht > 40.0
        t = np.tanh(np.where(deep, 0.0, kht))
        step = (g * kt * t - omega2[todo]) / (g * (t + kht * (1.0 - t * t)))
        new = np.where(deep, omega2[todo] / g, kt - step)
        k[todo] = new
        settled = np.where(deep, new * h > 40.0,
                           ~(new > 0.0) | ~np.isfinite(new) | (np.abs(step) <= eps4 * new))
        todo = todo[~settled]
    return two_pi / k
