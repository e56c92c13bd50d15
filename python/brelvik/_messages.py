"""The lines the program would print on standard error, as Python sees them.

The extension hands back every line it caught; these helpers split them,
strip the program's prefix and raise them as Python warnings.
"""

import os
import warnings

from ._errors import BrelvikWarning

PREFIX = "brelvik: "
WARNING = "brelvik: warning: "


def lines(data):
    """The lines of caught bytes (or text), decoded as file names are."""
    if isinstance(data, bytes):
        data = os.fsdecode(data)
    return [line for line in data.split("\n") if line]


def is_warning(line):
    return line.startswith(WARNING)


def text_of(line):
    """A line without the program's prefix: "x.csv: ..." for "brelvik: x.csv: ..."."""
    if line.startswith(WARNING):
        return line[len(WARNING):]
    if line.startswith(PREFIX):
        return line[len(PREFIX):]
    return line


def reason_for(line, path):
    """The reason of a failure line about path: what follows "brelvik: <path>: "."""
    text = text_of(line)
    head = f"{path}: "
    return text[len(head):] if text.startswith(head) else text


def warn_all(data, stacklevel=3):
    """Every warning line of data as a BrelvikWarning."""
    for line in lines(data):
        if is_warning(line):
            warnings.warn(BrelvikWarning(text_of(line)), stacklevel=stacklevel + 1)
