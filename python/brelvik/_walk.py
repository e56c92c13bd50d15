"""brelvik.walk, brelvik.recordings and brelvik.summary: many recordings at
once, as ``brelvik -r`` and ``--summary`` convert them."""

import io
import os

import pandas

from . import _core, _messages, _settings
from ._errors import ConversionError

STATUS = {"c": "converted", "w": "warned", "f": "failed"}


def _pattern(pattern):
    if pattern is None:
        return None
    pattern = os.fsdecode(os.fspath(pattern))
    if "/" in pattern or os.sep in pattern:
        raise ValueError(f"pattern={pattern!r}: a pattern matches names in a folder; give the folder as root")
    return os.fsencode(pattern)


def _run(root, pattern, recursive, jobs, summarize, list_only, profile, config, strict, settings):
    if not isinstance(jobs, int) or jobs < 1:
        raise ValueError(f"jobs={jobs!r}: the number of conversions at once, 1 or more")
    read = _settings.read_and_report(profile, config, settings, strict, stacklevel=4)
    directory = os.fsdecode(os.fspath(root))
    outcomes, walk_warnings, counts = _core.walk(read, os.fsencode(directory), _pattern(pattern), bool(recursive),
                                                 jobs, summarize, list_only)
    _messages.warn_all(walk_warnings, stacklevel=4)
    return directory, read, outcomes, counts


def _frame(outcomes):
    rows = []
    for path, output, status, messages, _ in outcomes:
        output = os.fsdecode(output) or None
        rows.append((os.fsdecode(path), output, STATUS[status], os.fsdecode(messages).rstrip("\n")))
    return pandas.DataFrame(rows, columns=["path", "output", "status", "message"])


def _nothing_found(directory, pattern, read_settings, recursive):
    kinds = "(.csv"
    if read_settings.txt_recordings:
        kinds += ", .txt"
    if read_settings.dat_recordings:
        kinds += ", .dat"
    kinds += " or .bin)"
    where = "in this tree" if recursive else "in this folder"
    if pattern is not None:
        return ConversionError(os.path.join(directory, os.fsdecode(pattern)), f"no recording {kinds} matches it {where}")
    return ConversionError(directory, f"no recording {kinds} {where}")


def walk(root=".", pattern=None, recursive=True, jobs=1, *, errors="collect", profile=None, config=None,
         strict=False, **settings):
    """Converts every recording under root as ``brelvik -r [pattern]`` does in root.

    The same recordings, in the same order, into the same feature files,
    byte for byte, with the same statuses: the walk takes names ending in
    .csv (never _JUX.csv) and .bin, and .txt or .dat when TXTRECORDINGS or
    DATRECORDINGS says so.  pattern is the selector (``"*.bin"``), matched
    against the names in each folder; recursive=False converts root's own
    files only.  jobs converts that many at once in worker processes, with
    the same outcomes in the same order.

    Returns a DataFrame, a row per outcome in the order the command line
    reports them: path (from root, as the walk names it: "./sub/a.csv" for
    root "."), output (its feature file; None for an entry the walk could
    not examine), status ("converted", "warned" when converted with a
    warning, "failed") and message (the lines the command line prints on
    standard error for it).  ``df.attrs["counts"]`` is the command line's
    line of counts ("3 converted, 1 failed, 0 warned about, 0 passed
    over").  errors="raise" raises ConversionError for the first failure
    once every recording was tried (its ``outcomes`` the DataFrame), or
    when nothing was found; errors="collect" (the default) returns the
    failures as rows and warns when nothing was found.
    """
    if errors not in ("collect", "raise"):
        raise ValueError(f"errors={errors!r}: 'collect' or 'raise'")
    directory, read, outcomes, counts = _run(root, pattern, recursive, jobs, False, False, profile, config, strict,
                                             settings)
    frame = _frame(outcomes)
    frame.attrs["counts"] = counts
    if errors == "raise":
        failed = frame[frame["status"] == "failed"]
        if len(failed):
            first = failed.iloc[0]
            reason = _messages.reason_for(first["message"].split("\n")[-1], first["path"])
            raise ConversionError(first["path"], reason, outcomes=frame)
        if len(frame) == 0:
            raise _nothing_found(directory, _pattern(pattern), read, recursive)
    elif len(frame) == 0:
        error = _nothing_found(directory, _pattern(pattern), read, recursive)
        _messages.warn_all(f"brelvik: warning: {error}", stacklevel=2)
    return frame


def recordings(root=".", pattern=None, recursive=True, *, profile=None, config=None, **settings):
    """The recordings a walk of root would convert, in its order (as ``--list``)."""
    _, _, outcomes, _ = _run(root, pattern, recursive, 1, False, True, profile, config, False, settings)
    return [os.fsdecode(path) for path, output, status, _, _ in outcomes if status != "f"]


def summary(root_or_paths=".", pattern=None, recursive=True, jobs=1, *, errors="warn", profile=None, config=None,
            strict=False, **settings):
    """Converts recordings and returns the command line's --summary table as a DataFrame.

    root_or_paths is a folder, walked as by brelvik.walk (pattern,
    recursive and jobs as there), or one recording's path or a list of
    them, each converted as ``brelvik --summary FILE PATH`` converts it.
    The table has the columns of docs/summary.md, a row per recording
    converted, with the values the summary file holds.  A recording that
    failed has no row: errors="warn" (the default) makes each failure a
    BrelvikWarning, errors="raise" raises ConversionError for the first.
    """
    if errors not in ("warn", "raise"):
        raise ValueError(f"errors={errors!r}: 'warn' or 'raise'")
    if isinstance(root_or_paths, (str, bytes, os.PathLike)) and os.path.isdir(root_or_paths):
        _, _, outcomes, _ = _run(root_or_paths, pattern, recursive, jobs, True, False, profile, config, strict,
                                 settings)
    else:
        paths = [root_or_paths] if isinstance(root_or_paths, (str, bytes, os.PathLike)) else list(root_or_paths)
        read = _settings.read_and_report(profile, config, settings, strict)
        outcomes = [_core.convert(read, os.fsencode(os.fspath(p)), None, True) for p in paths]
    lines = []
    for path, _, status, messages, row in outcomes:
        path = os.fsdecode(path)
        if status == "f":
            failure = [line for line in _messages.lines(messages) if not _messages.is_warning(line)]
            error = ConversionError(path, _messages.reason_for(failure[-1] if failure else "", path))
            if errors == "raise":
                raise error
            _messages.warn_all(f"brelvik: warning: {error}", stacklevel=2)
            continue
        _messages.warn_all(messages, stacklevel=2)
        lines.append(os.fsdecode(row))
    text = _core.summary_header + "\n" + "".join(lines)
    # Read as pandas reads the command line's summary file.
    return pandas.read_csv(io.StringIO(text))
