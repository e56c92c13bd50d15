"""brelvik.read: a feature file of either feature set as a DataFrame, the
same values and types as pandas reads them (with correctly rounded reals),
and a file that is no feature file refused with its line and reason."""

import os
import shutil

import numpy
import pytest
from pandas.testing import assert_frame_equal

import brelvik
from conftest import SOURCE, read_exact, write_config


def convert(cli, folder, *lines, name="fall_sample.csv"):
    if not os.path.exists(os.path.join(folder, name)):
        shutil.copy(os.path.join(SOURCE, "examples", name), folder)
    config = write_config(os.path.join(folder, "c.cnf"), "SEQNOINDEX 1", *lines)
    cli(["-q", "--config", config, name, "out_JUX.csv"], folder, check=True)
    return os.path.join(folder, "out_JUX.csv")


@pytest.mark.parametrize("lines", [
    [],
    ["FEATURESET 2"],
    ["FEATURESET 2", "RMSDIFFOUT 0", "POSTUREDIFFOUT 0"],
    ["POSTUREDIFFOUT 0"],
    ["FEATURESET 2", "SAMPLINGFREQUENCY 102.4", "FULLRANGE 1"],
], ids=["first-set", "research", "research-fewer-groups", "first-set-fewer-groups", "research-102.4"])
def test_values_and_types_are_those_pandas_reads(lines, cli, tmp_path):
    path = convert(cli, tmp_path, *lines)
    got = brelvik.read(path)
    assert_frame_equal(got, read_exact(path))
    assert got.attrs["feature_set"] == (2 if "FEATURESET 2" in lines else 1)
    assert set(map(str, got.dtypes)) <= {"int64", "float64"}


def test_times_before_zero_and_line_ends_of_windows(cli, make, tmp_path):
    # A timed table's time_s is the recording's own clock, here before 0;
    # a feature file copied from Windows ends its lines in CR LF.
    recording = make(tmp_path / "t.csv", "--form", "real", "--scenario", "turn")
    with open(recording) as f:
        lines = f.read().splitlines()
    shifted = [lines[0]] + [",".join([repr(float(l.split(",")[0]) - 3.0)] + l.split(",")[1:]) for l in lines[1:]]
    (tmp_path / "t.csv").write_text("\n".join(shifted) + "\n")
    path = convert(cli, tmp_path, "FEATURESET 2", "FILETYPE 2", "ACCSCALINGFACTOR 8192", "GYROSCALINGFACTOR 65.536",
                   "TIMECOLUMN 1", name="t.csv")
    got = brelvik.read(path)
    assert got["time_s"].iloc[0] == -3.0
    assert_frame_equal(got, read_exact(path))
    with open(path, "rb") as f:
        text = f.read()
    (tmp_path / "crlf_JUX.csv").write_bytes(text.replace(b"\n", b"\r\n"))
    assert_frame_equal(brelvik.read(tmp_path / "crlf_JUX.csv"), got)


def test_a_rate_gives_a_first_set_file_its_time(cli, tmp_path):
    path = convert(cli, tmp_path)
    rows = brelvik.read(path, rate=50)
    assert list(rows.columns[:3]) == ["seqno", "time_s", "accX"]
    assert rows["time_s"].iloc[150] == 3.0
    research = brelvik.read(convert(cli, tmp_path, "FEATURESET 2"), rate=25)
    assert research["time_s"].iloc[150] == 3.0  # its own times, not the rate given


def test_nineteen_digit_sequence_numbers_and_long_times_are_read(cli, tmp_path):
    # The research set's seqno is 64 bits; a time in epoch seconds has 16
    # digits and more.  The same values as pandas reads, in any locale.
    path = convert(cli, tmp_path, "FEATURESET 2")
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    first = lines[1].split(",")
    first[0], first[1] = "9000000000000000001", "1700000000.123456"
    lines[1] = ",".join(first)
    with open(path, "w", newline="") as f:
        f.write("\n".join(lines))
    got = brelvik.read(path)
    assert got["seqno"].iloc[0] == 9000000000000000001
    assert got["time_s"].iloc[0] == 1700000000.123456
    assert_frame_equal(got, read_exact(path))
    import locale
    for name in ("de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"):
        try:
            old = locale.setlocale(locale.LC_NUMERIC, name)
        except locale.Error:
            continue
        try:
            assert_frame_equal(brelvik.read(path), got)
        finally:
            locale.setlocale(locale.LC_NUMERIC, old)


def test_a_header_alone_gives_the_columns_without_rows(tmp_path):
    path = tmp_path / "empty_JUX.csv"
    path.write_text("seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega\n")
    rows = brelvik.read(path)
    assert len(rows) == 0 and len(rows.columns) == 12
    assert rows["time_s"].dtype == numpy.float64


def cut_last_field(lines):
    lines[2] = lines[2].rsplit(",", 1)[0]


def junk_in_raw_acc(lines):
    fields = lines[3].split(",")
    fields[8] = "1x0"
    lines[3] = ",".join(fields)


def two_points(lines):
    fields = lines[1].split(",")
    fields[8] = "1.0.0"
    lines[1] = ",".join(fields)


def empty_line(lines):
    lines[2] = ""


@pytest.mark.parametrize("featureset, change, reason", [
    (1, cut_last_field, r"line 3 has 19 fields, the header 20"),
    (1, junk_in_raw_acc, r"line 4: field 9 \(raw_acc\) \"1x0\" is not a whole number"),
    (2, two_points, r"line 2: field 9 \(lpf_acc\) \"1.0.0\" is not a number"),
    (2, empty_line, r"line 3 is empty"),
])
def test_a_row_that_is_no_feature_files_row_is_refused_with_its_line(featureset, change, reason, cli, tmp_path):
    with open(convert(cli, tmp_path, f"FEATURESET {featureset}")) as f:
        lines = f.read().splitlines()
    change(lines)
    path = tmp_path / "bad_JUX.csv"
    path.write_text("\n".join(lines) + "\n")
    with pytest.raises(brelvik.ReadError, match=reason) as raised:
        brelvik.read(path)
    assert raised.value.path == str(path)


@pytest.mark.parametrize("text, reason", [
    ("seqno,accX,accY,accZ,gyroX,gyroY,gyroZ\n0,1,2,3,4,5,6\n", "not a feature file: its first line is not the header"),
    ("", "not a feature file: it is empty"),
])
def test_a_file_that_is_no_feature_file_is_refused(text, reason, tmp_path):
    path = tmp_path / "bad_JUX.csv"
    path.write_text(text)
    with pytest.raises(brelvik.ReadError, match=reason):
        brelvik.read(path)


def test_a_missing_file_is_file_not_found(tmp_path):
    with pytest.raises(FileNotFoundError):
        brelvik.read(tmp_path / "absent_JUX.csv")
