#!/usr/bin/env python3
"""The linear-wave Morison force of bench_cylinder done with numpy on the same samples and levels.

First-order kinematics at the levels of the stretched water column (Wheeler stretching), the
force per unit length rho CM pi D^2/4 a + rho CD D u|u|/2 at every level, and the overall force
by the trapezoid rule over the column, for every sample, in blocks of samples. Writes the overall
force (little-endian float64) to OUT_FILE and prints the median seconds of REPEATS runs:
    seconds <t>

usage: cylinder_morison.py OUT_FILE N FS NZ H T H_DEPTH L G RHO CM CD D REPEATS
"""
import sys
import time

import numpy as np


def main():
    out, n, fs, nz, H, T, h, L, g, rho, cm, cd, D, repeats = sys.argv[1:15]
    n, nz, repeats = int(n), int(nz), int(repeats)
    keep_table = len(sys.argv) > 15 and sys.argv[15] == "1"
    fs, H, T, h, L, g, rho, cm, cd, D = map(float, (fs, H, T, h, L, g, rho, cm, cd, D))
    k = 2 * np.pi / L
    omega = 2 * np.pi / T
    a = H / 2
    sinh_kh = np.sinh(k * h)
    inertia = rho * cm * np.pi / 4 * D * D
    drag = 0.5 * rho * cd * D
    dz = h / nz
    j = np.arange(nz + 1, dtype=np.float64)
    w = np.ones(nz + 1)
    w[0] = w[-1] = 0.5
    force = np.empty(n)
    block = 8192
    table = np.empty((n, nz + 1), dtype=np.float32) if keep_table else None

    def run():
        for first in range(0, n, block):
            t = np.arange(first, min(first + block, n), dtype=np.float64) / fs
            psi = omega * t
            cp, sp = np.cos(psi), np.sin(psi)
            eta = (a * cp)[:, None]
            z = np.minimum(-h + j[None, :] * (dz * (h + eta) / h), eta)
            zs = h * (z - eta) / (h + eta)
            C = np.cosh(k * (zs + h)) / sinh_kh
            wet = (z <= eta) & (z >= -h)
            u = np.where(wet, a * omega * C * cp[:, None], 0.0)
            ax = np.where(wet, -a * omega * omega * C * sp[:, None], 0.0)
            f = inertia * ax + drag * u * np.abs(u)
            if table is not None:
                table[first:first + len(t)] = f
            force[first:first + len(t)] = (f @ w) * ((h + eta[:, 0]) / nz)

    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        run()
        times.append(time.perf_counter() - t0)
    force.astype("<f8").tofile(out)
    print(f"seconds {sorted(times)[len(times) // 2]}")


if __name__ == "__main__":
    main()
