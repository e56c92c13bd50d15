"""Keyword settings made into configuration lines, and read by the program.

``featureset=2, cutofffrequency=5, axes="+x-z+y"`` become the lines
``FEATURESET 2``, ``CUTOFFFREQUENCY 5`` and ``AXES +x-z+y``, read by the
program's own configuration reader after the profile's brelvik.cnf and the
files named by ``config=``.  The reader validates them as it validates a
file: whatever it would warn about in a keyword's line raises ValueError
naming the keyword and the reader's reason; its warnings about the files
become BrelvikWarnings (ValueError with ``strict=True``, as ``--strict``).
"""

import numbers
import os
import re
import warnings

from . import _core, _messages
from ._errors import BrelvikWarning
from ._profiles import profile_path

#: The name the keyword lines are read under, in the reader's messages.
KEYWORDS = "(keyword settings)"

#: Keys read first, whatever the order they are given in: FILETYPE decides
#: how the factor lines are read, FEATURESET how the rate lines are.
FIRST = ("filetype", "featureset")

#: Keys that say how a file's text is laid out: they do not apply to arrays.
READING_KEYS = frozenset(
    "filetype seqnoindex accscalingfactor gyroscalingfactor skipdatacount skipleadingblanks noleadingcolumn "
    "txtrecordings datrecordings separator acccolumns gyrocolumns timecolumn timeunit gyrofile accrows "
    "gyrorows".split())


def value_text(key, value):
    """The text of a keyword's value, as it would stand in a configuration file."""
    if isinstance(value, (list, tuple)):
        return ",".join(value_text(key, v) for v in value)
    if isinstance(value, bool) or type(value).__name__ == "bool_":
        return "1" if value else "0"
    if isinstance(value, numbers.Integral):
        return str(int(value))
    if isinstance(value, numbers.Real):
        v = float(value)
        if v == v and abs(v) < 2**53 and v == int(v):
            return str(int(v))
        return repr(v)
    if isinstance(value, (str, os.PathLike)):
        text = os.fspath(value)
        if key == "separator":
            text = {"\t": "tab", " ": "blanks"}.get(text, text)
        if not text or re.search(r"\s", text):
            raise ValueError(f"{key}={value!r}: a value is one word, without blanks or line ends")
        return text
    raise TypeError(f"{key}={value!r}: a setting is a number, a text or a list of numbers")


def keyword_lines(settings):
    """The configuration lines of the keyword settings, and their (key, value) by line."""
    for key in settings:
        if not key.islower() or not key.isalpha():
            raise TypeError(f"{key}=: settings are the configuration keys in lower case (featureset=2, axes='+x-z+y')")
    order = [k for k in FIRST if k in settings] + [k for k in settings if k not in FIRST]
    pairs = [(k, settings[k]) for k in order]
    text = "".join(f"{k.upper()} {value_text(k, v)}\n" for k, v in pairs)
    return text, pairs


def sources(profile=None, config=None, settings=None, tail=None):
    """The sources in the order they are read, and the keyword lines' (key, value)."""
    found = []
    if profile is not None:
        found.append((True, os.fsencode(profile_path(profile)), b""))
    if config is not None:
        paths = [config] if isinstance(config, (str, bytes, os.PathLike)) else list(config)
        for path in paths:
            path = os.fsdecode(os.fspath(path))
            if not os.path.exists(path):
                raise FileNotFoundError(2, "no such configuration file", path)
            found.append((True, os.fsencode(path), b""))
    pairs = []
    if settings:
        text, pairs = keyword_lines(settings)
        found.append((False, KEYWORDS, text))
    if tail:
        found.append((False, tail[0], tail[1]))
    return found, pairs


def read(profile=None, config=None, settings=None, strict=False, tail=None):
    """The settings read, and the warnings to report (report them with ``report``).

    Raises ValueError for a keyword the reader warns about (or for any
    warning, when strict), OSError for a file that cannot be read.
    """
    found, pairs = sources(profile, config, settings, tail)
    read_settings, messages = _core.read_settings(found)
    lines = _messages.lines(messages)
    head = _messages.WARNING + KEYWORDS + ":"
    for line in lines:
        if line.startswith(head):
            number, _, reason = line[len(head):].partition(": ")
            key, value = pairs[int(number) - 1]
            raise ValueError(f"{key}={value!r}: {reason}")
    for line in lines:
        if not _messages.is_warning(line):
            raise OSError(_messages.text_of(line))
    warned = [_messages.text_of(line) for line in lines]
    if strict and warned:
        raise ValueError(f"strict: the configuration gave {len(warned)} warning(s); nothing is converted: "
                         + "; ".join(warned))
    return read_settings, warned


def report(warned, stacklevel=3):
    """The configuration's warnings as BrelvikWarnings."""
    for text in warned:
        warnings.warn(BrelvikWarning(text), stacklevel=stacklevel + 1)


def read_and_report(profile=None, config=None, settings=None, strict=False, stacklevel=3):
    read_settings, warned = read(profile, config, settings, strict)
    report(warned, stacklevel + 1)
    return read_settings
