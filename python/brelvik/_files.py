"""brelvik.convert and brelvik.read: one recording into its feature file,
and a feature file back into numbers."""

import os

import numpy

from . import _core, _frames, _messages, _settings
from ._errors import ConversionError, ReadError


def convert(path, output=None, *, profile=None, config=None, strict=False, **settings):
    """Converts one recording as ``brelvik PATH [OUTPUT]`` does; returns the feature file's path.

    The feature file is the command line's, byte for byte, and written as
    safely (complete or absent).  Without output it lies beside the
    recording (walk01.csv gives walk01_JUX.csv).  The settings are read as
    for brelvik.features, from profile, config and the keywords only: no
    brelvik.cnf of the working directory or elsewhere is read unless named.
    A failure raises ConversionError with the path and the command line's
    reason; its warnings are BrelvikWarnings.
    """
    read = _settings.read_and_report(profile, config, settings, strict)
    name = os.fsdecode(os.fspath(path))
    target = None if output is None else os.fsencode(os.fspath(output))
    got_path, got_output, status, messages, _ = _core.convert(read, os.fsencode(name), target, False)
    lines = _messages.lines(messages)
    if status == "f":
        failure = next((line for line in lines if not _messages.is_warning(line)), "")
        raise ConversionError(name, _messages.reason_for(failure, name))
    _messages.warn_all(messages)
    return os.fsdecode(got_output)


def output_name(path):
    """The feature file a recording is converted into by default: walk01.csv
    gives walk01_JUX.csv beside it, data_001 gives data_001_JUX.csv."""
    return os.fsdecode(_core.output_name(os.fsencode(os.fspath(path))))


def read(path, rate=None):
    """The rows of a feature file of either feature set, as a DataFrame.

    Columns are named as in the header, without its blanks; whole numbers
    are int64, the research feature set's time_s and two-decimal values
    float64 (the nearest double to the text, as a correctly rounding
    reader gives; pandas.read_csv gives the same with
    float_precision="round_trip").  A first-feature-set file has no time:
    with rate given (rows per second), a time_s column, row / rate seconds,
    is put after seqno.  ``df.attrs["feature_set"]`` is 1 or 2.

    Raises FileNotFoundError for a missing file and ReadError (path,
    reason) for one that is not a feature file or cannot be read.
    """
    name = os.fsdecode(os.fspath(path))
    columns, feature_set, error = _core.read(os.fsencode(name))
    if columns is None:
        if not os.path.exists(name):
            raise FileNotFoundError(2, "no such feature file", name)
        raise ReadError(name, os.fsdecode(error))
    frame = _frames.frame(*columns)
    if rate is not None and "time_s" not in frame.columns:
        frame.insert(1, "time_s", numpy.arange(len(frame), dtype=numpy.float64) / float(rate))
    frame.attrs["feature_set"] = feature_set
    return frame
