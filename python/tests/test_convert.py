"""brelvik.convert: the command line's conversion of one recording, the same
feature file byte for byte, its failures raised with the file and the
command line's reason, its warnings as BrelvikWarnings."""

import os
import shutil
import warnings

import pytest
from pandas.testing import assert_frame_equal

import brelvik
from conftest import PROFILE_LAYOUTS, SOURCE, read_exact, write_config


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


@pytest.mark.parametrize("featureset", [1, 2])
def test_the_sample_converts_to_the_command_lines_feature_file(featureset, cli, tmp_path, monkeypatch):
    shutil.copy(os.path.join(SOURCE, "examples", "fall_sample.csv"), tmp_path)
    config = os.path.join(SOURCE, "examples", "brelvik.cnf")
    write_config(tmp_path / "set.cnf", f"FEATURESET {featureset}")
    cli(["-q", "--config", config, "--config", "set.cnf", "fall_sample.csv", "cli_JUX.csv"], tmp_path, check=True)
    monkeypatch.chdir(tmp_path)
    out = brelvik.convert("fall_sample.csv", config=config, featureset=featureset)
    assert out == "fall_sample_JUX.csv"
    assert read_bytes(out) == read_bytes("cli_JUX.csv")
    assert_frame_equal(brelvik.read(out), read_exact("cli_JUX.csv"))


@pytest.mark.parametrize("featureset", [2, 1])
@pytest.mark.parametrize("profile, form, recording", PROFILE_LAYOUTS, ids=[p[0] for p in PROFILE_LAYOUTS])
def test_every_profiles_layout_converts_as_on_the_command_line(profile, form, recording, featureset, cli, make,
                                                               tmp_path, monkeypatch):
    # A recording in the dataset's layout (two files where the dataset keeps
    # the angular rate apart), converted with the profile, both feature sets.
    make(tmp_path / "py" / recording, "--form", form, "--scenario", "fall15", "--seed", "5")
    shutil.copytree(tmp_path / "py", tmp_path / "cli")
    write_config(tmp_path / "set.cnf", f"FEATURESET {featureset}")
    settings = {} if featureset == 2 else {"featureset": 1}
    args = ["--profile", profile] + (["--config", str(tmp_path / "set.cnf")] if featureset == 1 else [])
    result = cli([*args, recording], tmp_path / "cli")
    assert result.returncode == 0, result.stderr
    monkeypatch.chdir(tmp_path / "py")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        out = brelvik.convert(recording, profile=profile, **settings)
    assert [str(w.message) for w in caught] == [line[len("brelvik: warning: "):]
                                                for line in result.stderr.splitlines()]
    expected = tmp_path / "cli" / out
    assert read_bytes(out) == read_bytes(expected)
    rows = brelvik.read(out)
    assert len(rows) > 100
    assert_frame_equal(rows, read_exact(expected))


def semicolons(path):
    with open(path, "w") as f:
        f.write("seq;ax;ay;az;gx;gy;gz\n" + "".join(f"{k};1;2;8192;4;5;6\n" for k in range(50)))


def bad_data_set(path):
    with open(path, "wb") as f:
        f.write(b"not a data set at all, not even close")


def a_folder(path):
    os.mkdir(path)


def nothing(path):
    pass


@pytest.mark.parametrize("name, output, prepare", [
    ("absent.csv", "out_JUX.csv", nothing),
    ("semicolons.csv", "out_JUX.csv", semicolons),
    ("broken.bin", "out_JUX.csv", bad_data_set),
    ("folder.csv", "out_JUX.csv", a_folder),
    ("fall_sample_JUX.csv", "out_JUX.csv", lambda p: shutil.copy(os.path.join(SOURCE, "examples", "fall_sample.csv"), p)),
    ("fall_sample.csv", "fall_sample.csv", lambda p: shutil.copy(os.path.join(SOURCE, "examples", "fall_sample.csv"), p)),
])
def test_a_failure_raises_with_the_file_and_the_command_lines_reason(name, output, prepare, cli, tmp_path,
                                                                   monkeypatch):
    prepare(str(tmp_path / name))
    result = cli(["-q", name, output], tmp_path)
    assert result.returncode == 2
    monkeypatch.chdir(tmp_path)
    with pytest.raises(brelvik.ConversionError) as raised:
        brelvik.convert(name, output)
    assert raised.value.path == name
    assert f"brelvik: {name}: {raised.value.reason}" == result.stderr.splitlines()[-1]
    assert isinstance(raised.value, RuntimeError)


def test_warnings_are_the_command_lines(cli, tmp_path, monkeypatch):
    with open(os.path.join(SOURCE, "examples", "fall_sample.csv")) as f:
        lines = f.read().splitlines()
    lines[5] = "4,1,2"  # too short
    lines[9] = "8,1,,3,4,5,6"  # an empty field
    (tmp_path / "r.csv").write_text("\n".join(lines) + "\n")
    result = cli(["-q", "r.csv", "cli_JUX.csv"], tmp_path, check=True)
    monkeypatch.chdir(tmp_path)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        brelvik.convert("r.csv")
    assert [f"brelvik: warning: {w.message}" for w in caught] == result.stderr.splitlines()
    assert all(w.category is brelvik.BrelvikWarning for w in caught)
    assert read_bytes(tmp_path / "r_JUX.csv") == read_bytes(tmp_path / "cli_JUX.csv")


def test_no_configuration_file_is_read_unless_named(tmp_path, monkeypatch):
    shutil.copy(os.path.join(SOURCE, "examples", "fall_sample.csv"), tmp_path)
    write_config(tmp_path / "brelvik.cnf", "FEATURESET 2")
    monkeypatch.chdir(tmp_path)
    brelvik.convert("fall_sample.csv")
    assert brelvik.read("fall_sample_JUX.csv").attrs["feature_set"] == 1
    brelvik.convert("fall_sample.csv", config="brelvik.cnf")
    assert brelvik.read("fall_sample_JUX.csv").attrs["feature_set"] == 2
