#!/usr/bin/env python3
"""Fits the NIST reference problems with scipy.optimize.least_squares (method "lm") for the
curve-fitting benchmark, and times one power-law fit with scipy.optimize.curve_fit.

"nist <folder>": every nonlinear set of the folder from both certified starts, tight tolerances.
Prints "seconds <total>" then per set and start "<name> <start> lre <min LRE>" or "... failed".
"power <file> <repeats> <batches>": float64 pairs x, y; y = a*x^b by curve_fit (method "lm",
p0 = 1, 1, ftol = xtol = 1e-10 as the program's default tolerance). Prints "seconds <per fit>",
the best of the batches of repeats fits after a warm-up.
"""
import glob
import math
import os
import re
import sys
import time
import warnings

import numpy as np
from scipy.optimize import curve_fit, least_squares


def to_numpy(expr):
    expr = expr.replace("^", "**")
    for fn in ("exp", "log", "sin", "cos", "arctan"):
        expr = re.sub(r"\b%s\(" % fn, "np.%s(" % fn, expr)
    return re.sub(r"\bpi\b", "np.pi", expr)


def read_set(path):
    d = {"data": []}
    inside = False
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if inside:
                d["data"].append([float(v) for v in line.split()])
                continue
            key, _, value = line.partition(" ")
            if key == "data":
                inside = True
            else:
                d[key] = value
    return d


def lre(value, certified, digits=11.0):
    if not math.isfinite(value):
        return 0.0
    err = abs(value - certified) / abs(certified) if certified != 0 else abs(value)
    return digits if err == 0 else max(0.0, min(digits, -math.log10(err)))


def nist(folder):
    problems = []
    for path in sorted(glob.glob(os.path.join(folder, "*.txt"))):
        d = read_set(path)
        if "start1" not in d:
            continue
        data = np.array(d["data"])
        y, x = data[:, 0].copy(), data[:, 1].copy()
        expr = to_numpy(d["model"].split("=", 1)[1].strip())
        names = sorted(set(re.findall(r"\bb\d+\b", expr)), key=lambda s: int(s[1:]))
        fn = eval("lambda x, %s: %s" % (", ".join(names), expr), {"np": np})
        cert = [float(v) for v in d["certified"].split()]
        problems.append((os.path.basename(path)[:-4], fn, x, y, d, cert, float(d["rss"])))
    warnings.simplefilter("ignore")
    lines = []
    seconds = 0.0
    for name, fn, x, y, d, cert, rss_cert in problems:
        for start in ("start1", "start2"):
            p0 = np.array([float(v) for v in d[start].split()])
            t0 = time.perf_counter()
            try:
                r = least_squares(lambda p: fn(x, *p) - y, p0, method="lm", ftol=1e-15, xtol=1e-15, gtol=1e-15,
                                  max_nfev=1000 * (len(p0) + 1))
                p = r.x
                ok = True
            except Exception:
                ok = False
            seconds += time.perf_counter() - t0
            if not ok:
                lines.append("%s %s failed" % (name, start))
                continue
            res = y - fn(x, *p)
            rss = float(np.dot(res, res))
            score = min([lre(v, c) for v, c in zip(p, cert)] + [lre(rss, rss_cert)])
            lines.append("%s %s lre %.2f" % (name, start, score))
    print("seconds %.6f" % seconds)
    print("\n".join(lines))


def power(path, repeats, batches):
    xy = np.fromfile(path, dtype=np.float64).reshape(-1, 2)
    x, y = xy[:, 0].copy(), xy[:, 1].copy()
    warnings.simplefilter("ignore")
    fn = lambda x, a, b: a * x**b
    # The program's relative RSS and step tolerances (its default option, 1e-10).
    fit = lambda: curve_fit(fn, x, y, p0=[1.0, 1.0], method="lm", ftol=1e-10, xtol=1e-10)
    fit()  # warm-up, as the program's side has
    best = math.inf
    for _ in range(batches):  # the best of the batches, as the program's side takes
        t0 = time.perf_counter()
        for _ in range(repeats):
            fit()
        best = min(best, (time.perf_counter() - t0) / repeats)
    print("seconds %.9f" % best)


if __name__ == "__main__":
    if sys.argv[1] == "nist":
        nist(sys.argv[2])
    else:
        power(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
