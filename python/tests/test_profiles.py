"""brelvik.profiles and profile=: the profiles the command line lists, and
a folder of one's own through BRELVIK_PROFILES."""

import os
import shutil

import brelvik
from conftest import PROFILES, SOURCE, write_config


def test_the_profiles_are_those_the_command_line_lists(cli, tmp_path):
    listed = cli(["--profile", "list"], tmp_path, check=True).stdout.splitlines()
    table = brelvik.profiles()
    assert list(table["name"]) == sorted(os.listdir(PROFILES))
    assert [f"{n:<14} {d}" for n, d in zip(table["name"], table["description"])] == listed[:-1]
    assert all(os.path.isfile(p) for p in table["path"])


def test_a_folder_named_by_brelvik_profiles_comes_first(tmp_path, monkeypatch):
    folder = tmp_path / "mine" / "lab-2"
    folder.mkdir(parents=True)
    write_config(folder / "brelvik.cnf", "# Our lab's sensor, 25 Hz.", "FEATURESET 2", "SAMPLINGFREQUENCY 25")
    monkeypatch.setenv("BRELVIK_PROFILES", str(tmp_path / "mine"))
    table = brelvik.profiles()
    assert list(table["name"]) == ["lab-2"] and table["description"][0] == "Our lab's sensor, 25 Hz."
    shutil.copy(os.path.join(SOURCE, "examples", "fall_sample.csv"), tmp_path)
    out = brelvik.convert(tmp_path / "fall_sample.csv", profile="lab-2")
    rows = brelvik.read(out)
    assert rows["time_s"].iloc[25] == 1.0
