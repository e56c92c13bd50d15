"""brelvik.features: the feature rows of samples held in arrays."""

import numpy

from . import _core, _frames, _messages, _settings

#: The arrays are read as a recording of real values in g and deg/s: these
#: lines come last, whatever the profile or the keywords say.
ARRAY_LINES = "FILETYPE 2\nACCSCALINGFACTOR 8192\nGYROSCALINGFACTOR 65.536\n"


def _whole_steps(array):
    """The array itself when its steps are whole values (the module reads
    it in steps of a value), else a compact copy (a field of a packed
    record array steps by 25 bytes, say)."""
    if any(stride % array.itemsize for stride in array.strides):
        return numpy.ascontiguousarray(array)
    return array


def _rows_of(values, name):
    array = numpy.asarray(values, dtype=numpy.float64)
    if array.ndim != 2 or array.shape[1] != 3:
        raise ValueError(f"{name}: an array of shape (n, 3) is needed (x, y, z a row), not {array.shape}")
    return _whole_steps(array)


def features(acc, gyro, rate=None, *, time=None, profile=None, config=None, strict=False, **settings):
    """The feature rows of a recording held in arrays, as a DataFrame.

    acc is the acceleration in g and gyro the angular rate in degrees per
    second, each an array of shape (n, 3): brelvik's x, y and z (before
    AXES), a row per sample.  They are read as the command line reads a
    recording of real values (FILETYPE 2 with the factors 8192 and 65.536)
    holding the same numbers, six to a line without a leading column: the
    rows are those of its feature file, as numbers, in columns named as
    its header names them.  seqno is the sample's index.

    rate is SAMPLINGFREQUENCY, the rows per second the filters see (after
    RESAMPLECOUNT); ATTITUDEFREQUENCY follows it unless a profile, a
    configuration file or a keyword gives it.  Without rate, the
    configuration's (50 by default).

    time, when given, holds each sample's time in seconds (an array of n):
    the samples are then resampled at the row rate by linear interpolation,
    as the command line resamples a table with a time column
    (TIMECOLUMN), and under FEATURESET 2 time_s is each row's time.

    profile names a dataset profile (brelvik.profiles()), config a
    configuration file or a list of them; the keyword settings are the
    configuration keys in lower case (featureset=2, cutofffrequency=5,
    axes="+x-z+y", fullrange=1, ...), read after them.  A keyword the
    configuration reader would warn about raises ValueError; warnings about
    the files are BrelvikWarnings (ValueError with strict=True).  Keys that
    describe a file's text (FILETYPE, SEPARATOR, the factors, ...) do not
    apply to arrays and raise ValueError.
    """
    acc = _rows_of(acc, "acc")
    gyro = _rows_of(gyro, "gyro")
    if len(acc) != len(gyro):
        raise ValueError(f"acc has {len(acc)} rows and gyro {len(gyro)}: a row of each per sample")
    if time is not None:
        time = _whole_steps(numpy.asarray(time, dtype=numpy.float64))
        if time.shape != (len(acc),):
            raise ValueError(f"time: an array of {len(acc)} times is needed, one per sample, not {time.shape}")
        bad = numpy.flatnonzero(~numpy.isfinite(time))
        if len(bad):
            raise ValueError(f"time: row {bad[0]} holds {time[bad[0]]!r}, not a time")
    for key in settings:
        if key in _settings.READING_KEYS:
            raise ValueError(f"{key}=: the key says how a file's text is read; arrays are in g and deg/s "
                             "(features(acc, gyro, rate, ...))")
    if rate is not None:
        if "samplingfrequency" in settings:
            raise TypeError("give the rate once: rate= or samplingfrequency=")
        settings = {"samplingfrequency": rate, **settings}
    tail = ("(arrays)", ARRAY_LINES)
    read, warned = _settings.read(profile, config, settings, strict, tail)
    if not read.attitude_frequency_set and float(read.sampling_frequency) >= 1:
        # The arrays' rate is the rate of the rows for the attitude filter too.
        tail = ("(arrays)", ARRAY_LINES + f"ATTITUDEFREQUENCY {read.sampling_frequency}\n")
        read, warned = _settings.read(profile, config, settings, strict, tail)
    _settings.report(warned)
    columns, error, messages = _core.features(read, acc, gyro, time, "arrays")
    _messages.warn_all(messages)
    if columns is None:
        error = _messages.lines(error)[0] if error else "no rows"
        if error.startswith("out of memory"):
            raise MemoryError(f"arrays: {error}")
        raise ValueError(f"arrays: {error}")
    return _frames.frame(*columns)
