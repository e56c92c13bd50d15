#!/usr/bin/env python3
"""The Python module's speed and memory, beside the command line's and a
straightforward numpy implementation of the filter and magnitude stages.

    PYTHONPATH=build/python python3 bench/python_bench.py [--samples N] [--build DIR] [--repeat R]

On N samples of the fall scenario (2,000,000 by default), each the best of
R runs (3):

1. brelvik.features(acc, gyro, 50) from arrays in g and deg/s, under either
   feature set, in samples per second, and the memory it takes while it
   runs (the peak resident size above what the process held before, reset
   before each run through /proc/self/clear_refs) beside the DataFrame's own
   size: the goal is the DataFrame and at most one copy;
2. the command line, build/brelvik, on the same samples from a text file
   (make_recording's real form, FILETYPE 2 with the factors 8192 and 65.536)
   to a feature file, under either feature set;
3. the first-order low-pass filters and the four magnitudes alone, written
   plainly with numpy: the recursion as a Python loop over the samples (six
   channels a step), and, where SciPy is installed, with
   scipy.signal.lfilter;
4. brelvik.read of the feature file the command line wrote, against
   pandas.read_csv of it; and of 1,000 feature files of 1,000 rows each (a
   dataset's trials), per file.

Not part of the test suite: wall times on a shared machine move by 10 to
30 %.  Prints a table.
"""

import argparse
import gc
import os
import subprocess
import sys
import tempfile
import time

import numpy
import pandas


def best_of(repeat, work):
    """The shortest wall time of repeat runs of work(), and its last result."""
    best, result = float("inf"), None
    for _ in range(repeat):
        result = None
        gc.collect()
        start = time.perf_counter()
        result = work()
        best = min(best, time.perf_counter() - start)
    return best, result


def resident(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    return 0


def peak_above_start(work):
    """The peak resident memory work() takes above what the process held, and its result."""
    gc.collect()
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")  # resets the peak to the present size
    except OSError:
        return float("nan"), work()
    before = resident("VmRSS")
    result = work()
    return resident("VmHWM") - before, result


def numpy_filters_loop(acc, gyro, rate, cutoff):
    """The low-pass filters and magnitudes, the recursion one step at a time."""
    k, wc = 2.0 * rate, 2.0 * numpy.pi * cutoff
    b, a = wc / (k + wc), (wc - k) / (k + wc)
    x = numpy.hstack([acc, gyro])
    y = numpy.empty_like(x)
    previous_in = numpy.zeros(6)
    previous_out = numpy.zeros(6)
    for n in range(len(x)):
        out = b * x[n] + b * previous_in - a * previous_out
        y[n] = out
        previous_in = x[n]
        previous_out = out
    return magnitudes(x, y)


def numpy_filters_lfilter(acc, gyro, rate, cutoff):
    from scipy.signal import lfilter
    k, wc = 2.0 * rate, 2.0 * numpy.pi * cutoff
    b, a = wc / (k + wc), (wc - k) / (k + wc)
    x = numpy.hstack([acc, gyro])
    y = lfilter([b, b], [1.0, a], x, axis=0)
    return magnitudes(x, y)


def magnitudes(x, y):
    return pandas.DataFrame({
        "lpf_acc": numpy.sqrt((y[:, :3] ** 2).sum(axis=1)) * 100,
        "raw_acc": numpy.sqrt((x[:, :3] ** 2).sum(axis=1)) * 100,
        "lpf_omega": numpy.sqrt((y[:, 3:] ** 2).sum(axis=1)),
        "raw_omega": numpy.sqrt((x[:, 3:] ** 2).sum(axis=1)),
    })


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--samples", type=int, default=2_000_000)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    sys.path.insert(0, os.path.join(build, "python"))
    import brelvik

    n = args.samples
    rows = []
    with tempfile.TemporaryDirectory(prefix="brelvik-python-bench-") as work:
        recording = os.path.join(work, "fall.csv")
        subprocess.run([os.path.join(build, "tools", "make_recording"), "--scenario", "fall", "--form", "real",
                        "--samples", str(n), "-o", recording], check=True)
        values = pandas.read_csv(recording).iloc[:, 1:7].to_numpy(dtype=numpy.float64)
        acc, gyro = numpy.ascontiguousarray(values[:, :3]), numpy.ascontiguousarray(values[:, 3:])
        del values

        for featureset in (1, 2):
            seconds, frame = best_of(args.repeat, lambda: brelvik.features(acc, gyro, 50, featureset=featureset))
            size = frame.memory_usage(index=False).sum()
            del frame
            peak, frame = peak_above_start(lambda: brelvik.features(acc, gyro, 50, featureset=featureset))
            del frame
            rows.append((f"brelvik.features, arrays -> DataFrame, FEATURESET {featureset}", seconds, n,
                         f"peak +{peak / 2**20:.0f} MiB, DataFrame {size / 2**20:.0f} MiB"))

        program = os.path.join(build, "brelvik")
        for featureset in (1, 2):
            with open(os.path.join(work, "brelvik.cnf"), "w") as f:
                f.write(f"FEATURESET {featureset}\nFILETYPE 2\nACCSCALINGFACTOR 8192\nGYROSCALINGFACTOR 65.536\n")
            output = os.path.join(work, f"fall{featureset}_JUX.csv")
            seconds, _ = best_of(args.repeat, lambda: subprocess.run(
                [program, "-q", "fall.csv", output], cwd=work, check=True, stderr=subprocess.DEVNULL))
            rows.append((f"command line, text file -> feature file, FEATURESET {featureset}", seconds, n,
                         f"{os.path.getsize(recording) / 2**20:.0f} MiB in"))

        loop_n = min(n, 200_000)
        seconds, _ = best_of(1, lambda: numpy_filters_loop(acc[:loop_n], gyro[:loop_n], 50, 5))
        rows.append(("numpy, filters and magnitudes only, Python loop", seconds, loop_n, f"on {loop_n:,} samples"))
        try:
            import scipy  # noqa: F401
            seconds, _ = best_of(args.repeat, lambda: numpy_filters_lfilter(acc, gyro, 50, 5))
            rows.append(("numpy + scipy.signal.lfilter, filters and magnitudes only", seconds, n, ""))
        except ImportError:
            rows.append(("numpy + scipy.signal.lfilter", float("nan"), n, "SciPy not installed"))

        for featureset in (1, 2):
            path = os.path.join(work, f"fall{featureset}_JUX.csv")
            seconds, _ = best_of(args.repeat, lambda: brelvik.read(path))
            rows.append((f"brelvik.read, FEATURESET {featureset} feature file", seconds, n, ""))
            seconds, _ = best_of(1, lambda: pandas.read_csv(path, skipinitialspace=True))
            rows.append((f"pandas.read_csv, FEATURESET {featureset} feature file", seconds, n, ""))

        # Many small files: a dataset's trials, 1,000 rows each.
        small = os.path.join(work, "small")
        os.makedirs(small)
        subprocess.run([program, "-q", "fall.csv", os.path.join(small, "one_JUX.csv")], cwd=work, check=True,
                       stderr=subprocess.DEVNULL)
        with open(os.path.join(small, "one_JUX.csv")) as f:
            head = "".join(f.readline() for _ in range(1001))
        paths = []
        for k in range(1000):
            paths.append(os.path.join(small, f"t{k:04d}_JUX.csv"))
            with open(paths[-1], "w") as f:
                f.write(head)
        for name, read in (("brelvik.read", brelvik.read),
                           ("pandas.read_csv", lambda p: pandas.read_csv(p, skipinitialspace=True))):
            seconds, _ = best_of(1, lambda: [read(p) for p in paths])
            rows.append((f"{name}, 1,000 FEATURESET 2 files of 1,000 rows", seconds, 1000 * 1000,
                         f"{seconds:.2f} ms a file"))

    print(f"\n{n:,} samples, best of {args.repeat} ({os.uname().machine}, {os.cpu_count()} cores, "
          f"load {os.getloadavg()[0]:.1f})")
    print(f"{'':<64} {'seconds':>8} {'samples/s':>12}")
    for name, seconds, count, note in rows:
        print(f"{name:<64} {seconds:8.3f} {count / seconds / 1e6:10.2f} M  {note}")


if __name__ == "__main__":
    main()
