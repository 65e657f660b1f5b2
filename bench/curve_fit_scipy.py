#!/usr/bin/env python3
"""Fits models with scipy.optimize.curve_fit (method "lm") for the curve-fitting benchmark.

Arguments: data file (float64 pairs x, y) and model file (lines "name1,name2,...;expression" in
the program's notation). Prints "seconds <total>" then one line per model: "rss <value>" or
"failed".
"""
import re
import sys
import time
import warnings

import numpy as np
from scipy.optimize import curve_fit


def to_numpy(expr):
    expr = expr.replace("^", "**")
    expr = re.sub(r"\blog\(", "np.log(", expr)
    expr = re.sub(r"\bexp\(", "np.exp(", expr)
    expr = re.sub(r"\bsin\(", "np.sin(", expr)
    expr = re.sub(r"\bcos\(", "np.cos(", expr)
    return expr


def main():
    xy = np.fromfile(sys.argv[1], dtype=np.float64).reshape(-1, 2)
    x, y = xy[:, 0].copy(), xy[:, 1].copy()
    models = []
    with open(sys.argv[2]) as f:
        for line in f:
            names, expr = line.rstrip("\n").split(";", 1)
            params = names.split(",")
            fn = eval("lambda x, %s: %s" % (", ".join(params), to_numpy(expr)), {"np": np})
            models.append((fn, len(params)))
    out = []
    warnings.simplefilter("ignore")
    t0 = time.perf_counter()
    for fn, n in models:
        try:
            p, _ = curve_fit(fn, x, y, p0=np.ones(n), method="lm", maxfev=250 * (n + 1))
            r = y - fn(x, *p)
            rss = float(np.dot(r, r))
            out.append("rss %.17g" % rss if np.isfinite(rss) else "failed")
        except Exception:
            out.append("failed")
    seconds = time.perf_counter() - t0
    print("seconds %.6f" % seconds)
    print("\n".join(out))


if __name__ == "__main__":
    main()
