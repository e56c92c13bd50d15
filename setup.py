"""Builds the Python module brelvik: the extension brelvik._core by the
project's own CMake build (the program's sources, the same compiler
options, -ffp-contract=off), the pure-Python package from python/brelvik,
and the dataset profiles of examples/profiles as package data.

Needs cmake, a C++20 compiler, Python's development files and pybind11
(apt-get install cmake g++ python3-dev python3-pybind11); nothing is
downloaded.  See pyproject.toml for the install command, and
docs/python.md.
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))


def version():
    """The version set once, in the project() line of CMakeLists.txt."""
    with open(os.path.join(HERE, "CMakeLists.txt")) as f:
        return re.search(r"project\(brelvik VERSION ([0-9.]+)", f.read()).group(1)


class CMakeExtension(build_ext):
    """The extension as the CMake build makes it (target _core)."""

    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        configure = ["cmake", "-S", HERE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DBRELVIK_TESTS=OFF",
                     "-DBRELVIK_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", build, "--target", "_core", "-j", jobs], check=True)
        built = glob.glob(os.path.join(build, "python", "brelvik", "_core*"))
        if not built:
            raise RuntimeError(f"the CMake build in {build} made no brelvik/_core module")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


class WithProfiles(build_py):
    """The package, with the dataset profiles in brelvik/profiles."""

    def run(self):
        super().run()
        source = os.path.join(HERE, "examples", "profiles")
        target = os.path.join(self.build_lib, "brelvik", "profiles")
        for name in sorted(os.listdir(source)):
            for file in ("brelvik.cnf", "README.md"):
                path = os.path.join(source, name, file)
                if os.path.isfile(path):
                    os.makedirs(os.path.join(target, name), exist_ok=True)
                    shutil.copyfile(path, os.path.join(target, name, file))


setup(
    version=version(),
    package_dir={"": "python"},
    packages=["brelvik"],
    ext_modules=[Extension("brelvik._core", sources=[])],
    cmdclass={"build_ext": CMakeExtension, "build_py": WithProfiles},
    options={"build": {"build_base": os.path.join(HERE, "build-pip")}},
    zip_safe=False,
)
