"""brelvik.features: the rows of arrays are the rows of the command line's
feature file of a text recording holding the same numbers.

The text recording is "k,ax,ay,az,gx,gy,gz" with each value written as
Python's repr (the shortest text that reads back as the same double), read
with FILETYPE 2, the factors 8192 and 65.536, SKIPDATACOUNT 1 and
SEQNOINDEX 1; with times, "t,ax,...,gz" read with TIMECOLUMN 1.
"""

import os
import warnings

import numpy
import pandas
import pytest
from pandas.testing import assert_frame_equal

import brelvik
from conftest import SOURCE, read_exact, write_config

ARRAY_KEYS = ["FILETYPE 2", "ACCSCALINGFACTOR 8192", "GYROSCALINGFACTOR 65.536"]


def write_text(path, acc, gyro, time=None):
    """The text recording of the arrays; with time, a timed table."""
    with open(path, "w") as f:
        f.write("lead,ax,ay,az,gx,gy,gz\n")
        for k, (a, g) in enumerate(zip(acc.tolist(), gyro.tolist())):
            lead = repr(float(time[k])) if time is not None else str(k)
            f.write(",".join([lead, *map(repr, a + g)]) + "\n")


def key_lines(settings):
    order = sorted(settings, key=lambda k: k != "featureset")
    return [f"{k.upper()} {v}" for k, v in ((k, settings[k]) for k in order)]


def cli_rows(cli, folder, acc, gyro, rate, settings, time=None, profile=None):
    """The command line's feature file of the arrays' text, read exactly."""
    write_text(os.path.join(folder, "arrays.csv"), acc, gyro, time)
    layout = (["TIMECOLUMN 1", "ACCCOLUMNS 2,3,4", "GYROCOLUMNS 5,6,7"] if time is not None
              else ["NOLEADINGCOLUMN 0", "SKIPDATACOUNT 1", "SEQNOINDEX 1"])
    config = write_config(os.path.join(folder, "arrays.cnf"),
                          *key_lines(settings), f"SAMPLINGFREQUENCY {rate}", f"ATTITUDEFREQUENCY {rate}",
                          *ARRAY_KEYS, *layout)
    args = ["--profile", profile] if profile else []
    result = cli([*args, "--config", config, "-q", "arrays.csv", "out_JUX.csv"], folder, check=True)
    return read_exact(os.path.join(folder, "out_JUX.csv")), result.stderr


def sample_arrays():
    """The bundled sample's counts in g and deg/s."""
    rows = pandas.read_csv(os.path.join(SOURCE, "examples", "fall_sample.csv"))
    acc = rows[["accX", "accY", "accZ"]].to_numpy() / 8192.0
    gyro = rows[["gyroX", "gyroY", "gyroZ"]].to_numpy() / 65.536
    return acc, gyro


def generated_arrays(make, folder, *args):
    """A make_recording real-form recording (g and deg/s) as arrays."""
    path = make(os.path.join(folder, "generated.csv"), "--form", "real", *args)
    rows = pandas.read_csv(path)
    values = rows.iloc[:, 1:7].to_numpy(dtype=float)
    return values[:, :3], values[:, 3:]


def hard_fall(make, folder):
    """A fall whose impact reaches 13 g and 1,500 deg/s: beyond 16-bit counts."""
    acc, gyro = generated_arrays(make, folder, "--scenario", "fall15")
    peak = int(numpy.argmax(numpy.linalg.norm(acc, axis=1)))
    impact = slice(peak - 5, peak + 5)
    acc[impact] *= 4.0
    gyro[impact] *= 6.0
    return acc, gyro


CASES = {
    "default": (50, {}),
    "research": (50, {"featureset": 2}),
    "research-mounted-levelled-fullrange": (50, {"featureset": 2, "fullrange": 1, "axes": "+x-z+y",
                                                "rollpitchcompensation": 1}),
    "first-set-decimated-fewer-groups": (50, {"resamplecount": 2, "rmsdiffout": 0, "cutofffrequency": 3,
                                             "fallstartthreshold": 70}),
    "first-set-levelled-mounted": (50, {"rollpitchcompensation": 1, "axes": "-y+x+z", "posturediffout": 0}),
    "research-102.4-decimated": (102.4, {"featureset": 2, "resamplecount": 3, "posturediffout": 0}),
}


@pytest.mark.parametrize("case", CASES)
@pytest.mark.parametrize("source", ["sample", "random", "hard-fall"])
def test_rows_equal_the_command_lines_feature_file(case, source, cli, make, tmp_path):
    rate, settings = CASES[case]
    if source == "sample":
        acc, gyro = sample_arrays()
    elif source == "random":
        # Wide-ranging values, the 16-bit limits among them.
        acc, gyro = generated_arrays(make, tmp_path, "--scenario", "random", "--samples", "2000")
    else:
        acc, gyro = hard_fall(make, tmp_path)
    expected, _ = cli_rows(cli, tmp_path, acc, gyro, rate, settings)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", brelvik.BrelvikWarning)
        got = brelvik.features(acc, gyro, rate, **settings)
    assert_frame_equal(got, expected)


@pytest.mark.parametrize("featureset", [1, 2])
def test_values_that_are_not_numbers_are_read_as_the_text_reader_reads_them(featureset, cli, tmp_path):
    # Under FEATURESET 1 "nan" and "inf" read as 0; under 2 their lines are skipped.
    acc, gyro = sample_arrays()
    acc, gyro = acc[:400].copy(), gyro[:400].copy()
    acc[10, 1] = numpy.nan
    gyro[20, 2] = numpy.inf
    acc[30, 0] = -numpy.inf
    expected, _ = cli_rows(cli, tmp_path, acc, gyro, 50, {"featureset": featureset})
    with pytest.warns(brelvik.BrelvikWarning, match=r"arrays: 3 sample\(s\) with a value that is not a finite number"):
        got = brelvik.features(acc, gyro, 50, featureset=featureset)
    assert_frame_equal(got, expected)
    assert len(got) == (400 if featureset == 1 else 397)


def test_values_beyond_sixteen_bits_are_cut_with_a_warning_unless_fullrange(make, tmp_path):
    acc, gyro = hard_fall(make, tmp_path)
    with pytest.warns(brelvik.BrelvikWarning, match=r"value\(s\) outside -32768..32767 were cut to 16 bits"):
        cut = brelvik.features(acc, gyro, 50, featureset=2)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        whole = brelvik.features(acc, gyro, 50, featureset=2, fullrange=1)
    assert whole["raw_acc"].max() > 1000 > cut["raw_acc"].max()


@pytest.mark.parametrize("featureset", [1, 2])
def test_timed_arrays_are_resampled_as_a_table_with_a_time_column(featureset, cli, make, tmp_path):
    acc, gyro = generated_arrays(make, tmp_path, "--scenario", "turn")
    rng = numpy.random.default_rng(7)
    # 50 samples a second at jittered times, resampled at 40 rows a second.
    time = 100.0 + numpy.arange(len(acc)) / 50 + rng.uniform(0, 0.004, len(acc))
    expected, _ = cli_rows(cli, tmp_path, acc, gyro, 40, {"featureset": featureset}, time=time)
    got = brelvik.features(acc, gyro, 40, time=time, featureset=featureset)
    assert_frame_equal(got, expected)
    if featureset == 2:
        assert got["time_s"].iloc[0] == pytest.approx(time[0], abs=1e-6)


def test_a_profile_gives_its_processing_keys_to_arrays(cli, make, tmp_path):
    # The sisfall profile: 200 rows a second, its mounting, FEATURESET 2,
    # FULLRANGE; its file keys (the counts' factors, SEPARATOR ...) do not apply.
    acc, gyro = generated_arrays(make, tmp_path, "--scenario", "fall15", "--rate", "200")
    expected, _ = cli_rows(cli, tmp_path, acc, gyro, 200, {}, profile="sisfall")
    got = brelvik.features(acc, gyro, 200, profile="sisfall")
    assert_frame_equal(got, expected)
    assert "time_s" in got.columns


def test_rate_is_the_attitude_rate_too_unless_given(make, tmp_path):
    acc, gyro = generated_arrays(make, tmp_path, "--scenario", "turn", "--rate", "100")
    same = brelvik.features(acc, gyro, 100, featureset=2)
    explicit = brelvik.features(acc, gyro, 100, featureset=2, attitudefrequency=100)
    assert_frame_equal(same, explicit)
    # A half turn reads 180 degrees only at the right attitude rate.
    assert abs(same["yaw"].iloc[-1]) == pytest.approx(180, abs=3)
    with pytest.warns(brelvik.BrelvikWarning, match="roll, pitch and yaw assume 50"):
        brelvik.features(acc, gyro, 100, featureset=2, attitudefrequency=50)


def test_physics_of_arrays_whose_truth_is_known():
    # Made here, not by the generator: level and still for 2 s (brelvik's z
    # points down, so a still sensor reads -1 g on z), a turn about the
    # vertical at 90 deg/s for 2 s, still for 1 s, then 0.4 s of free fall
    # and 1 s still again, at 100 samples a second.
    rate = 100
    still, turn, fall = 2 * rate, 2 * rate, 40
    n = still + turn + rate + fall + rate
    acc = numpy.tile([0.0, 0.0, -1.0], (n, 1))
    gyro = numpy.zeros((n, 3))
    gyro[still:still + turn, 2] = 90.0
    fall_start = still + turn + rate
    acc[fall_start:fall_start + fall] = 0.0
    rows = brelvik.features(acc, gyro, rate, featureset=2)
    # A still sensor reads 1 g (the magnitudes in hundredths of g) and level.
    assert rows["raw_acc"].iloc[:still].to_numpy() == pytest.approx(100, abs=0.01)
    assert rows["lpf_acc"].iloc[still - 1] == pytest.approx(100, abs=0.5)
    assert rows["roll"].iloc[:still].abs().max() < 1
    assert rows["pitch"].iloc[:still].abs().max() < 1
    # The turn: 90 deg/s for 2 s turns yaw by 180 degrees, and reads 90 deg/s.
    assert rows["raw_omega"].iloc[still + 10] == pytest.approx(90, abs=0.01)
    before, after = rows["yaw"].iloc[still - 1], rows["yaw"].iloc[fall_start - 1]
    assert (after - before + 180) % 360 - 180 == pytest.approx(-180, abs=2) or \
        (after - before + 180) % 360 - 180 == pytest.approx(180, abs=2)
    # The free fall: counted for about its 40 rows (the filter's delay aside),
    # none before it.
    assert rows["fall_counter"].iloc[:fall_start].max() == 0
    assert 30 <= rows["fall_counter"].max() <= 45


def test_empty_arrays_give_the_columns_without_rows():
    got = brelvik.features(numpy.zeros((0, 3)), numpy.zeros((0, 3)), 50, featureset=2)
    assert len(got) == 0
    assert list(got.columns)[:3] == ["seqno", "time_s", "accX"]


def test_any_layout_of_the_arrays_gives_the_same_rows():
    acc, gyro = sample_arrays()
    contiguous = brelvik.features(acc, gyro, 50)
    fortran = brelvik.features(numpy.asfortranarray(acc), numpy.asfortranarray(gyro), 50)
    strided = numpy.hstack([acc, gyro])
    views = brelvik.features(strided[:, :3], strided[:, 3:], 50)
    as_float32 = brelvik.features(acc.tolist(), gyro.tolist(), 50)
    # Fields of a packed record: float64 values 25 bytes apart.
    packed = numpy.zeros(len(acc), dtype=[("tag", "u1"), ("acc", "<f8", 3), ("gyro", "<f8", 3)])
    packed["acc"], packed["gyro"] = acc, gyro
    assert packed["acc"].strides[0] == 49
    records = brelvik.features(packed["acc"], packed["gyro"], 50)
    reversed_rows = brelvik.features(acc[::-1].copy()[::-1], gyro[::-1].copy()[::-1], 50)
    for other in (fortran, views, as_float32, records, reversed_rows):
        assert_frame_equal(contiguous, other)


@pytest.mark.parametrize("settings, message", [
    ({"featureset": 3}, r"featureset=3: value \"3\" of key \"FEATURESET\" is not a feature set"),
    ({"axes": "+x+x+z"}, r"axes='\+x\+x\+z': .* is not a rotation of the axes"),
    ({"cutofffrequency": 2.5}, r"cutofffrequency=2.5: .* has characters after its number; 2 is used"),
    ({"samplingfreqency": 100}, r"unknown key .* \(did you mean SAMPLINGFREQUENCY\?\)"),
    ({"rollpitchcompensation": "yes"}, r"rollpitchcompensation='yes': .* is not a number"),
    ({"axes": "+x -z +y"}, r"without blanks"),
    ({"separator": ";"}, r"separator=: the key says how a file's text is read"),
    ({"cutofffrequency": -1}, r"arrays: the cut-off frequency -1 Hz is negative"),
])
def test_a_refused_setting_raises_value_error_naming_the_key_and_reason(settings, message):
    acc, gyro = sample_arrays()
    with pytest.raises(ValueError, match=message):
        brelvik.features(acc, gyro, 50, **settings)


def test_a_rate_under_the_first_set_that_is_not_whole_is_refused():
    acc, gyro = sample_arrays()
    with pytest.raises(ValueError, match=r"samplingfrequency=102.4: .* 102 is used"):
        brelvik.features(acc, gyro, 102.4)


def test_arrays_of_the_wrong_shape_are_refused():
    acc, gyro = sample_arrays()
    with pytest.raises(ValueError, match=r"gyro: an array of shape \(n, 3\)"):
        brelvik.features(acc, gyro[:, :2], 50)
    with pytest.raises(ValueError, match="acc has 3000 rows and gyro 2999"):
        brelvik.features(acc, gyro[1:], 50)
    with pytest.raises(ValueError, match=r"time: row 5 holds nan"):
        time = numpy.arange(len(acc)) / 50
        time[5] = numpy.nan
        brelvik.features(acc, gyro, 50, time=time)


def test_configuration_files_warn_or_with_strict_refuse(tmp_path):
    acc, gyro = sample_arrays()
    config = write_config(tmp_path / "warns.cnf", "CUTOFFFREQENCY 4", "FALLSTARTTHRESHOLD 70")
    with pytest.warns(brelvik.BrelvikWarning, match=r"warns.cnf:1: unknown key \"CUTOFFFREQENCY\""):
        brelvik.features(acc, gyro, 50, config=config)
    with pytest.raises(ValueError, match=r"strict: the configuration gave 1 warning"):
        brelvik.features(acc, gyro, 50, config=config, strict=True)
    with pytest.raises(FileNotFoundError):
        brelvik.features(acc, gyro, 50, config=tmp_path / "missing.cnf")
    with pytest.raises(ValueError, match="no profile of that name"):
        brelvik.features(acc, gyro, 50, profile="nosuch")


def test_calls_from_several_threads_take_turns_and_keep_their_messages():
    # The program's run-wide state (its messages, its count of warnings) is
    # used by one call at a time: each thread gets its own rows, and every
    # warning comes once.
    from concurrent.futures import ThreadPoolExecutor
    acc, gyro = sample_arrays()
    loud = acc.copy()
    loud[7, 0] = numpy.nan
    jobs = [(acc, {"featureset": 1}), (loud, {"featureset": 2}), (acc, {"featureset": 2, "axes": "+y-x+z"}),
            (loud, {"featureset": 1, "resamplecount": 2})] * 3

    def run(job):
        values, settings = job
        return brelvik.features(values, gyro, 50, **settings)

    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        expected = [run(job) for job in jobs[:4]]
        alone = [str(w.message) for w in caught]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with ThreadPoolExecutor(4) as pool:
            results = list(pool.map(run, jobs))
        together = [str(w.message) for w in caught]
    for k, rows in enumerate(results):
        assert_frame_equal(rows, expected[k % 4])
    assert sorted(together) == sorted(alone * 3)
