"""brelvik.summary: the command line's --summary table as a DataFrame, for
a walk or for recordings named one by one."""

import os
import shutil

import pandas
import pytest
from pandas.testing import assert_frame_equal

import brelvik
from conftest import SOURCE, write_config


@pytest.fixture
def tree(tmp_path, make):
    root = tmp_path / "tree"
    make(root / "SA01" / "F01_SA01_R01.txt", "--form", "padded9", "--scenario", "fall15", "--seed", "3")
    make(root / "SA01" / "D01_SA01_R01.txt", "--form", "padded9", "--scenario", "walk", "--samples", "2000")
    make(root / "SA02" / "F01_SA02_R01.txt", "--form", "padded9", "--scenario", "impact")
    (root / "SA02" / "F02_SA02_R01.txt").write_text("")  # no data lines: a header alone, with a warning
    return root


@pytest.mark.parametrize("jobs", [1, 2])
def test_a_walks_summary_is_the_command_lines(jobs, tree, cli, tmp_path, monkeypatch):
    shutil.copytree(tree, tmp_path / "cli")
    cli(["-q", "--profile", "sisfall", "-r", "--summary", "../s.csv"], tmp_path / "cli", check=True)
    monkeypatch.chdir(tree)
    with pytest.warns(brelvik.BrelvikWarning, match="F02_SA02_R01.txt: no data lines"):
        table = brelvik.summary(".", profile="sisfall", jobs=jobs)
    expected = pandas.read_csv(tmp_path / "s.csv")
    assert_frame_equal(table, expected)
    assert list(table.columns) == brelvik._core.summary_header.split(",")
    assert table["rows"].iloc[-1] == 0 and pandas.isna(table["peak_raw_acc_g"].iloc[-1])


@pytest.mark.parametrize("featureset", [1, 2])
def test_named_recordings_are_summarised_as_named_on_the_command_line(featureset, cli, tmp_path, monkeypatch):
    shutil.copy(os.path.join(SOURCE, "examples", "fall_sample.csv"), tmp_path)
    write_config(tmp_path / "set.cnf", "SEQNOINDEX 1", f"FEATURESET {featureset}")
    cli(["-q", "--config", "set.cnf", "--summary", "s.csv", "fall_sample.csv"], tmp_path, check=True)
    monkeypatch.chdir(tmp_path)
    for named in ("fall_sample.csv", ["fall_sample.csv"]):
        table = brelvik.summary(named, config="set.cnf")
        assert_frame_equal(table, pandas.read_csv("s.csv"))


def test_a_failure_has_no_row_and_warns_or_raises(tree):
    (tree / "SA01" / "F09_SA01_R01.txt").write_text("1;2;3;4;5;6;7\n" * 10)
    with pytest.warns(brelvik.BrelvikWarning, match="F09_SA01_R01.txt: no sample read"):
        table = brelvik.summary(tree, profile="sisfall")
    assert len(table) == 4
    with pytest.raises(brelvik.ConversionError, match="F09_SA01_R01.txt: no sample read"):
        brelvik.summary(tree, profile="sisfall", errors="raise")
    with pytest.raises(brelvik.ConversionError) as raised:
        brelvik.summary([tree / "absent.txt"], profile="sisfall", errors="raise")
    assert raised.value.path == str(tree / "absent.txt")
