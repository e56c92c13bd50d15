"""brelvik in Python: the command line's feature files and conversions, from
the same C++ routines, into pandas.

    import brelvik
    rows = brelvik.features(acc, gyro, 100, featureset=2)   # arrays in g and deg/s
    brelvik.convert("walk01.csv", profile="kfall")          # -> "walk01_JUX.csv"
    rows = brelvik.read("walk01_JUX.csv")
    outcomes = brelvik.walk("SisFall_dataset", profile="sisfall", jobs=2)
    table = brelvik.summary("SisFall_dataset", profile="sisfall")
    brelvik.profiles()

Every number is the command line's: the arrays and files go through the
program's own readers, processor and configuration reader.  Settings come
from profile=, config= and keywords (the configuration keys in lower case);
no brelvik.cnf is read unless named.  What the command line would print on
standard error comes back as BrelvikWarnings, in a walk's message column,
or as ConversionError; nothing is printed.  See docs/python.md.
"""

from . import _core
from ._errors import BrelvikWarning, ConversionError, ReadError
from ._features import features
from ._files import convert, output_name, read
from ._profiles import profiles
from ._walk import recordings, summary, walk

__version__ = _core.version

__all__ = ["features", "convert", "read", "output_name", "walk", "recordings", "summary", "profiles",
           "ConversionError", "ReadError", "BrelvikWarning"]
