"""How the numpy/scipy peers of the benchmarks time their work (bench/python_peer.h is the
program's side of it).

The program's side is timed warm: its calls run in a process that has already made its plans and
touched its heap. A peer is timed the same way: its work is called CALLS times in one process and
the figure is the median of the calls after the first. The first call pays the lazy set-up of
numpy and scipy, their FFT plans and the first touch of the process's heap; it is reported
apart, so that a printout can say what it costs.
"""
import time


def median(values):
    v = sorted(values)
    n = len(v)
    if n == 0:
        return float("nan")
    return v[n // 2] if n % 2 == 1 else 0.5 * (v[n // 2 - 1] + v[n // 2])


def warm_seconds(stage, calls, clock=time.perf_counter):
    """(median seconds of the calls after the first, seconds of the first call) of calling
    stage() CALLS times; with one call both are that call's. CLOCK is the wall clock unless a
    caller passes another (time.process_time: the CPU time of this process)."""
    times = []
    for _ in range(max(1, calls)):
        t0 = clock()
        stage()
        times.append(clock() - t0)
    return median(times[1:] if len(times) > 1 else times), times[0]
