"""The dataset profiles: the brelvik.cnf of each public dataset's layout.

They are looked for where the command line looks for its own, in this
order: the folder BRELVIK_PROFILES names, the copy installed with this
package (brelvik/profiles), and the source tree the module was built from
(examples/profiles).  A profile is a folder holding a brelvik.cnf whose
first line, a comment, describes it.
"""

import os

import pandas

from . import _core


def folders():
    """The folders profiles are looked for in, in order."""
    found = []
    env = os.environ.get("BRELVIK_PROFILES")
    if env:
        found.append(env)
    found.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "profiles"))
    found.append(_core.source_profiles)
    return found


def _description(path):
    with open(path, "rb") as f:
        first = f.read(512)
    first = first.decode("utf-8", "replace").splitlines()[0] if first else ""
    return first[2:] if first.startswith("# ") else first


def profiles():
    """The installed profiles as a DataFrame: name, description and path.

    The path is the profile's brelvik.cnf.  As ``brelvik --profile list``,
    the profiles of the first folder that holds any (see ``folders``).
    """
    for folder in folders():
        try:
            names = sorted(os.listdir(folder))
        except OSError:
            continue
        rows = []
        for name in names:
            path = os.path.join(folder, name, "brelvik.cnf")
            if os.path.isfile(path):
                rows.append((name, _description(path), path))
        if rows:
            return pandas.DataFrame(rows, columns=["name", "description", "path"])
    return pandas.DataFrame(columns=["name", "description", "path"])


def profile_path(name):
    """The brelvik.cnf of the profile called name; ValueError when there is none."""
    plain = isinstance(name, str) and name not in ("", ".", "..") and "/" not in name and "\\" not in name
    if plain:
        for folder in folders():
            path = os.path.join(folder, name, "brelvik.cnf")
            if os.path.isfile(path):
                return path
    raise ValueError(f"profile={name!r}: no profile of that name (brelvik.profiles() lists them)")
