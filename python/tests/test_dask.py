"""The Dask recipe of docs/python.md, run as written there: a LocalCluster of
two worker processes converts a tree with client.map, and the feature files
are those of `brelvik -r`, byte for byte (recordings that share a feature
file among them).  Skipped where Dask's distributed scheduler is not
installed (apt-get install python3-distributed)."""

import filecmp
import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import SOURCE, python_env

pytest.importorskip("distributed", reason="Dask's distributed scheduler is not installed "
                                          "(apt-get install python3-distributed)")


def recipe():
    with open(os.path.join(SOURCE, "docs", "python.md")) as f:
        text = f.read()
    found = re.search(r"<!-- dask-recipe -->\s*```python\n(.*?)```", text, re.S)
    assert found, "docs/python.md holds no block marked <!-- dask-recipe -->"
    return found.group(1)


def test_the_dask_recipe_writes_the_feature_files_of_a_walk(make, cli, tmp_path):
    tree = tmp_path / "tree"
    make(tree / "a.csv", "--form", "int", "--samples", "3000")
    make(tree / "sub" / "b.csv", "--form", "int", "--scenario", "walk", "--samples", "2000")
    make(tree / "sub" / "deeper" / "c.bin", "--form", "dataset", "--samples", "500")
    make(tree / "walk01.bin", "--form", "dataset", "--samples", "300", "--seed", "4")
    shutil.copy(tree / "a.csv", tree / "walk01.csv")
    (tree / "bad.csv").write_text("1;2;3;4;5;6;7\n")
    shutil.copytree(tree, tmp_path / "cli")
    cli(["-q", "-r"], tmp_path / "cli")
    (tmp_path / "recipe.py").write_text(recipe())
    run = subprocess.run([sys.executable, str(tmp_path / "recipe.py")], cwd=tree, env=python_env(),
                         capture_output=True, text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines()[0] == "5 converted, 1 failed"
    made = sorted(os.path.relpath(os.path.join(d, f), tree) for d, _, fs in os.walk(tree) for f in fs
                  if f.endswith("_JUX.csv"))
    assert len(made) == 4
    for name in made:
        assert filecmp.cmp(tree / name, tmp_path / "cli" / name, shallow=False), name
