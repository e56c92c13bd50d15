"""Shared helpers of the Python module's tests.

The tests compare the module with the command line: they run the built
program (BRELVIK_PROGRAM) and the recording generator (BRELVIK_MAKE_RECORDING)
on the same inputs, in temporary folders.  ctest sets both, and
PYTHONPATH to the built module; run by hand:

    PYTHONPATH=build/python BRELVIK_PROGRAM=build/brelvik \\
    BRELVIK_MAKE_RECORDING=build/tools/make_recording python3 -m pytest python/tests
"""

import os
import subprocess

import pandas
import pytest

SOURCE = os.environ.get("BRELVIK_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PROFILES = os.path.join(SOURCE, "examples", "profiles")

#: Every profile, with the make_recording form of its dataset's layout and
#: the path (under a folder) of the recording it names.
PROFILE_LAYOUTS = [
    ("sisfall", "padded9", "SA01/D01_SA01_R01.txt"),
    ("sisfall-50hz", "padded9", "SA01/D01_SA01_R01.txt"),
    ("kfall", "kfall", "SA06/S06T01R01.csv"),
    ("mobifall", "mobifall", "sub1/ADL/STD/STD_acc_1_1.txt"),
    ("umafall", "umafall", "UMAFall_Subject_01_ADL_Walking_1.csv"),
    ("weda-fall", "weda", "D01/U01_R01_accel.csv"),
    ("fallalld", "fallalld", "S01_D3_A013_T01_A.dat"),
    ("smartfallmm", "smartfallmm", "young/accelerometer/meta_hip/S29A02T01.csv"),
    ("logger-100hz", "logger", "trial01.csv"),
]


def _tool(variable):
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        pytest.skip(f"{variable} does not name the built tool (ctest sets it)")
    return path


@pytest.fixture(scope="session")
def program():
    return _tool("BRELVIK_PROGRAM")


@pytest.fixture(scope="session")
def generator():
    return _tool("BRELVIK_MAKE_RECORDING")


@pytest.fixture
def cli(program):
    """Runs the program in a folder: cli(args, cwd) -> CompletedProcess (text)."""
    def run(args, cwd, check=False):
        env = dict(os.environ, BRELVIK_PROFILES=PROFILES)
        result = subprocess.run([program, *args], cwd=cwd, capture_output=True, env=env)
        result.stdout = result.stdout.decode("utf-8", "surrogateescape")
        result.stderr = result.stderr.decode("utf-8", "surrogateescape")
        if check:
            assert result.returncode == 0, result.stderr
        return result
    return run


@pytest.fixture
def make(generator):
    """Writes a synthetic recording: make(path, "--form", "real", ...) -> path."""
    def run(path, *args):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        subprocess.run([generator, *map(str, args), "-o", str(path)], check=True, capture_output=True)
        return str(path)
    return run


def read_exact(path):
    """A feature file as pandas reads it with correctly rounded reals."""
    return pandas.read_csv(path, skipinitialspace=True, float_precision="round_trip")


def write_config(path, *lines):
    with open(path, "w") as f:
        f.write("".join(line + "\n" for line in lines))
    return str(path)


def python_env(**extra):
    """The environment for a Python child process that imports this brelvik."""
    import brelvik
    home = os.path.dirname(os.path.dirname(os.path.abspath(brelvik.__file__)))
    path = os.pathsep.join(p for p in (home, os.environ.get("PYTHONPATH")) if p)
    return dict(os.environ, PYTHONPATH=path, **extra)
