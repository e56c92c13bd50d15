"""docs/python_example.py, run as it stands: it makes its dataset, converts
and summarises it, and draws one fall to a PNG."""

import os
import subprocess
import sys

import pytest

from conftest import SOURCE, python_env

pytest.importorskip("matplotlib", reason="the example draws with matplotlib (apt-get install python3-matplotlib)")


def test_the_notebook_example_runs_and_draws(generator, tmp_path):
    env = python_env(EXAMPLE_DIR=str(tmp_path), BRELVIK_MAKE_RECORDING=generator, MPLBACKEND="Agg")
    run = subprocess.run([sys.executable, os.path.join(SOURCE, "docs", "python_example.py")], env=env,
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    assert "6 converted, 0 failed, 0 warned about, 0 passed over" in run.stdout
    assert "falls found: 3 of 3, walks spared: 3 of 3" in run.stdout
    with open(tmp_path / "fall.png", "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"
