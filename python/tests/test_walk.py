"""brelvik.walk, brelvik.recordings: the command line's walk (brelvik -r),
the same recordings in the same order, the same statuses and counts, the
same feature files, one outcome per recording."""

import filecmp
import os
import shutil
import subprocess
import sys
import warnings

import pytest

import brelvik
from conftest import python_env, write_config


@pytest.fixture
def tree(tmp_path, make):
    """A tree with recordings that convert, fail, warn, share a feature file
    and nearly name recordings; an entry that cannot be examined and a FIFO."""
    root = tmp_path / "tree"
    make(root / "a.csv", "--form", "int", "--samples", "300")
    make(root / "sub" / "b.csv", "--form", "int", "--scenario", "walk", "--samples", "200")
    make(root / "sub" / "deeper" / "c.bin", "--form", "dataset", "--samples", "100")
    make(root / "walk01.bin", "--form", "dataset", "--samples", "50", "--seed", "2")
    shutil.copy(root / "a.csv", root / "walk01.csv")
    shutil.copy(root / "a.csv", root / "d.CSV")
    shutil.copy(root / "a.csv", root / "e.txt")
    (root / "bad.csv").write_text("seq;ax;ay;az;gx;gy;gz\n1;2;3;4;5;6;7\n")
    (root / "short.csv").write_text((root / "a.csv").read_text() + "5,1,2\n")
    os.symlink("loop.csv", root / "loop.csv")
    return root


def feature_files(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs
                  if f.endswith("_JUX.csv"))


def same_files(left, right):
    names = feature_files(left)
    assert names == feature_files(right)
    for name in names:
        assert filecmp.cmp(left / name, right / name, shallow=False), name
    return names


@pytest.mark.parametrize("jobs", [1, 2])
def test_outcomes_statuses_and_files_are_the_command_lines(jobs, tree, cli, tmp_path, monkeypatch):
    shutil.copytree(tree, tmp_path / "cli", symlinks=True)
    os.mkfifo(tree / "fifo.csv")
    os.mkfifo(tmp_path / "cli" / "fifo.csv")
    result = cli(["-q", "-r"], tmp_path / "cli")
    assert result.returncode == 2
    *lines, counts = result.stderr.splitlines()
    monkeypatch.chdir(tree)
    with pytest.warns(brelvik.BrelvikWarning, match=r"^\./fifo.csv: not a regular file"):
        outcomes = brelvik.walk(".", jobs=jobs)
    assert outcomes.attrs["counts"] == counts[len("brelvik: "):]
    assert "\n".join(m for m in outcomes["message"] if m) == "\n".join(l for l in lines if "fifo.csv" not in l)
    assert list(outcomes["path"]) == ["./a.csv", "./bad.csv", "./loop.csv", "./short.csv", "./sub/b.csv",
                                      "./sub/deeper/c.bin", "./walk01.bin", "./walk01.csv"]
    assert list(outcomes["status"]) == ["converted", "failed", "failed", "warned", "converted", "converted",
                                        "converted", "converted"]
    assert outcomes["output"][2] is None and outcomes["output"][7] == "./walk01_JUX.csv"
    # walk01.csv's feature file is the one that stays, as on the command line.
    assert len(same_files(tree, tmp_path / "cli")) == 5


def test_a_selector_and_a_walk_of_one_folder(tree, cli, tmp_path):
    shutil.copytree(tree, tmp_path / "cli", symlinks=True)
    for args, kwargs in [(["-q", "-r", "*.bin"], {"pattern": "*.bin"}), (["-q", "*"], {"recursive": False})]:
        result = cli(args, tmp_path / "cli")
        outcomes = brelvik.walk(tree, **kwargs)
        assert outcomes.attrs["counts"] == result.stderr.splitlines()[-1][len("brelvik: "):]
        prefix = str(tree) + os.sep
        listed = cli([*args[:-1], "--list", args[-1]], tmp_path / "cli").stdout.splitlines()
        assert [p[len(prefix):] for p in brelvik.recordings(tree, **kwargs)] == [p[2:] for p in listed]
    same_files(tree, tmp_path / "cli")


def test_recordings_are_what_list_prints(tree, cli, monkeypatch):
    write_config(tree / "t.cnf", "TXTRECORDINGS 1")
    listed = cli(["-q", "-r", "--list", "--config", "t.cnf"], tree).stdout.splitlines()
    monkeypatch.chdir(tree)
    assert brelvik.recordings(".", txtrecordings=1) == listed
    assert "./e.txt" in listed
    assert feature_files(tree) == []


def test_errors_raise_asks_for_the_first_failure_after_every_recording(tree):
    with pytest.raises(brelvik.ConversionError) as raised:
        brelvik.walk(tree, errors="raise")
    assert raised.value.path == os.path.join(str(tree), "bad.csv")
    assert raised.value.reason.startswith("no sample read from its 1 data line(s)")
    assert list(raised.value.outcomes["status"]).count("converted") == 5
    assert len(feature_files(tree)) == 5


def test_a_tree_without_recordings_warns_or_raises(cli, tmp_path, monkeypatch):
    (tmp_path / "notes.txt").write_text("nothing here\n")
    result = cli(["-r"], tmp_path)
    monkeypatch.chdir(tmp_path)
    with pytest.warns(brelvik.BrelvikWarning) as caught:
        outcomes = brelvik.walk(".")
    assert len(outcomes) == 0
    assert f"brelvik: {caught[0].message}" == result.stderr.splitlines()[0]
    with pytest.raises(brelvik.ConversionError, match=r"no recording \(.csv or .bin\) in this tree"):
        brelvik.walk(".", errors="raise")


@pytest.mark.parametrize("kwargs, error", [
    ({"jobs": 0}, ValueError),
    ({"errors": "ignore"}, ValueError),
    ({"pattern": "sub/*.csv"}, ValueError),
])
def test_arguments_that_cannot_be_right_are_refused(kwargs, error, tree):
    with pytest.raises(error):
        brelvik.walk(tree, **kwargs)
    assert feature_files(tree) == []


def test_settings_apply_to_every_recording(tree, cli, tmp_path):
    shutil.copytree(tree, tmp_path / "cli", symlinks=True)
    write_config(tmp_path / "cli" / "brelvik.cnf", "FEATURESET 2", "TXTRECORDINGS 1")
    cli(["-q", "-r"], tmp_path / "cli")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        outcomes = brelvik.walk(tree, featureset=2, txtrecordings=1)
    assert "./e.txt" not in list(outcomes["path"]) and os.path.join(str(tree), "e.txt") in list(outcomes["path"])
    os.remove(tmp_path / "cli" / "brelvik.cnf")
    same_files(tree, tmp_path / "cli")


INTERRUPTED = r"""
import os, signal, sys, threading, time
import brelvik
def interrupt():
    # Once the first feature file is there, whatever the machine's load.
    while not os.path.exists("r000_JUX.csv"):
        time.sleep(0.01)
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=interrupt, daemon=True).start()
try:
    brelvik.walk(".", jobs=int(sys.argv[1]))
except KeyboardInterrupt:
    print("interrupted")
"""


@pytest.mark.parametrize("jobs", [1, 2])
def test_an_interrupt_ends_the_walk_after_the_conversions_under_way(jobs, make, tmp_path):
    # Ctrl-C in a notebook: no more conversions start, those under way end,
    # and every feature file there is complete; KeyboardInterrupt is raised.
    first = make(tmp_path / "r000.csv", "--form", "int", "--samples", "100000")
    for k in range(1, 200):
        shutil.copy(first, tmp_path / f"r{k:03d}.csv")
    env = python_env()
    run = subprocess.run([sys.executable, "-c", INTERRUPTED, str(jobs)], cwd=tmp_path, env=env, capture_output=True,
                         text=True, timeout=300)
    assert run.stdout.strip() == "interrupted", run.stderr
    made = feature_files(tmp_path)
    assert 0 < len(made) < 200
    assert not [name for name in os.listdir(tmp_path) if name.startswith(".")]
    whole = (tmp_path / "r000_JUX.csv").read_bytes()
    for name in made:
        assert (tmp_path / name).read_bytes() == whole, name
