"""`pip install .` from the source tree, as docs/python.md says, with the
distribution's packages alone: into a fresh virtual environment that sees
them (--system-site-packages), without build isolation and with no package
index (--no-index), so that anything it would download fails the test.
The installed module converts the sample as the program does and finds
the profiles installed with it.  About a minute: the extension is built
from scratch (ctest label "install")."""

import os
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE

CHECK = r"""
import os, sys, brelvik
here = sys.prefix
assert brelvik.__file__.startswith(here), brelvik.__file__
paths = list(brelvik.profiles()["path"])
assert len(paths) == 9 and all(p.startswith(here) for p in paths), paths
print(brelvik.convert(sys.argv[1], config=sys.argv[2]))
"""


def source_files():
    """The files of the source tree: what git tracks or would, else all but builds."""
    try:
        listed = subprocess.run(["git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, check=True).stdout
        return [name for name in listed.decode().split("\0") if name and os.path.isfile(os.path.join(SOURCE, name))]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, dirs, files in os.walk(SOURCE):
            dirs[:] = [d for d in dirs if not d.startswith(("build", ".git", "__pycache__")) and not d.endswith(".egg-info")]
            names += [os.path.relpath(os.path.join(folder, f), SOURCE) for f in files]
        return names


def test_pip_installs_from_the_source_tree_without_downloading(cli, tmp_path):
    if shutil.which("cmake") is None:
        pytest.skip("cmake is not installed")
    tree = tmp_path / "source"
    for name in source_files():
        os.makedirs(tree / os.path.dirname(name), exist_ok=True)
        shutil.copy2(os.path.join(SOURCE, name), tree / name)
    venv = tmp_path / "env"
    made = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], capture_output=True,
                          text=True)
    if made.returncode != 0:
        pytest.skip(f"no virtual environments here (apt-get install python3-venv): {made.stderr.strip()}")
    python = str(venv / "bin" / "python")
    env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="2", PIP_DISABLE_PIP_VERSION_CHECK="1")
    env.pop("PYTHONPATH", None)
    installed = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "."],
                               cwd=tree, env=env, capture_output=True, text=True, timeout=1800)
    assert installed.returncode == 0, installed.stdout + installed.stderr

    shutil.copy(os.path.join(SOURCE, "examples", "fall_sample.csv"), tmp_path)
    config = os.path.join(SOURCE, "examples", "brelvik.cnf")
    cli(["-q", "--config", config, "fall_sample.csv", "cli_JUX.csv"], tmp_path, check=True)
    run = subprocess.run([python, "-c", CHECK, "fall_sample.csv", config], cwd=tmp_path, env=env,
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == "fall_sample_JUX.csv"
    assert (tmp_path / "fall_sample_JUX.csv").read_bytes() == (tmp_path / "cli_JUX.csv").read_bytes()
