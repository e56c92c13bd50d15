#!/usr/bin/env python3
"""Runs the commands of README.md and docs/summary.md as a reader would type them.

How the documents mark what is run:
  * A block fenced as ```sh holds shell commands, one a line (a line ending in
    a backslash goes on on the next; blank lines and lines starting with # are
    not commands). Each command is run as written, comment included, in one
    bash per block, so that a `cd` holds for the lines after it.
  * A block fenced as ```python is a Python snippet, run whole with the
    interpreter running this test.
  * A line `<!-- run in: FOLDER -->` just before such a block says where the
    block starts: `~/...` under the test's home folder, anything else under
    the copy of the sources. Without it a block starts in the top folder of
    the copy of the sources.
  * Every other block (indented, fenced without a language, ```text) is not
    run: configuration files, program output, synopses with placeholders. A
    line of such a block that starts with a command word (brelvik, cmake, cp,
    cd, python3 ...) and holds no <placeholder> fails the test, so that a
    command block cannot lose its mark unnoticed.

Where the commands run: in a scratch copy of the sources whose `build` folder
holds links to the build under test (nothing is built here); with HOME a
scratch folder in which ~/data/SisFall_dataset and ~/data/MobiFall_Dataset_v2.0
are synthetic trees made with make_recording in those datasets' layouts
(SA01/F01_SA01_R01.txt ..., a few daily activities D.., the top folder's
Readme.txt); and with PATH starting with the bin folder of an install of the
build into a scratch prefix (`cmake --install BUILD --prefix ...`), so that
brelvik and brelvik-plot are the installed ones, and with python3 this test's
interpreter.

Stand-ins, each for a command that cannot act for real in a test, its text
unchanged:
  * `cmake --install build` would write to /usr/local: it runs with DESTDIR
    set to a scratch folder.
  * `sbatch` (Slurm) is a script that runs the array's tasks here, one after
    the other, each with SLURM_ARRAY_TASK_ID set, as Slurm runs --wrap (sh -c)
    in the folder it was submitted from.

Commands that are not run, or run in part, are in NOT_RUN and PARTLY_RUN
below with the reason. Commands that need what may be missing (pandas,
matplotlib, dpkg-deb and dpkg-shlibdeps for cpack's .deb) are left out where
it is missing, and the test then ends with status 77 (skipped) after running
everything else, naming what it left out.

The test fails when a command ends with a status other than 0, when a file
that a command should write (EXPECTED_FILES) or that its comment names
(`# A -> B`: A and B must exist, and B must be a progress line's output when
the command prints any) is missing, when a command's output lacks what
EXPECTED_OUTPUT asks, or when an entry of the tables below names a command
the documents no longer hold.

Usage: readme_test.py SOURCE_DIR BUILD_DIR CMAKE MAKE_RECORDING
"""

import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

DOCUMENTS = ("README.md", "docs/summary.md")

# Commands not run at all, and why. Keys are commands without their comment.
NOT_RUN = {
    "cmake -S . -B build -DBRELVIK_TESTS=ON && cmake --build build -j2 && "
    "ctest --test-dir build --output-on-failure -j2":
        "builds the project and runs the whole suite, this test among them; "
        ".ci/run runs it on every change",
    "python3 -m venv --system-site-packages ~/brelvik-env && "
    "~/brelvik-env/bin/pip install --no-build-isolation .":
        "builds the module once more through pip; python/tests/test_install.py makes this very "
        "install (with --no-index besides, so that nothing can be downloaded) and imports it",
}

# Commands of which a part is run: the part, and why not the rest.
PARTLY_RUN = {
    "cmake -S . -B build && cmake --build build -j2 --target brelvik && "
    "(cd examples && ../build/brelvik fall_sample.csv)":
        ("(cd examples && ../build/brelvik fall_sample.csv)",
         "the build is not made again here (.ci/run builds a fresh clone this way); "
         "the conversion runs with the build under test as build/"),
}

# Files that must exist after a command, relative to the folder the command
# ended in (~ is the test's home; globs allowed; {destdir}, {install_prefix}
# and {version} are filled in).
EXPECTED_FILES = {
    "(cd examples && ../build/brelvik fall_sample.csv)": ["examples/fall_sample_JUX.csv"],
    "cmake --install build": [
        "{destdir}{install_prefix}/bin/brelvik", "{destdir}{install_prefix}/bin/brelvik-plot",
        "{destdir}{install_prefix}/share/man/man1/brelvik.1",
        "{destdir}{install_prefix}/share/man/man1/brelvik-plot.1",
        "{destdir}{install_prefix}/share/brelvik/profiles/sisfall/brelvik.cnf",
        "{destdir}{install_prefix}/share/doc/brelvik/README.md"],
    "cmake --install build --prefix ~/.local": [
        "~/.local/bin/brelvik", "~/.local/bin/brelvik-plot", "~/.local/share/man/man1/brelvik-plot.1",
        "~/.local/share/brelvik/profiles/sisfall/brelvik.cnf"],
    "(cd build && cpack -B packages)": [
        "build/packages/brelvik_{version}_*.deb", "build/packages/brelvik-{version}-*.tar.gz"],
    "brelvik --profile sisfall -q -j 2 -r --summary ../summary.csv": [
        "../summary.csv", "SA01/F01_SA01_R01_JUX.csv", "SA02/D01_SA02_R01_JUX.csv"],
    "brelvik-plot SA01/F01_SA01_R01_JUX.csv -o trial.png": ["trial.png"],
    "brelvik --profile sisfall -q --list -r > ../trials.txt": ["../trials.txt"],
    "cd ~/data/SisFall_dataset && brelvik -r --summary ../sisfall_summary.csv": ["../sisfall_summary.csv"],
}

# What a command's or a snippet's standard output must hold (a regular
# expression searched in it). Commands are keyed as above; Python snippets
# by a line of theirs.
EXPECTED_OUTPUT = {
    "brelvik --profile list": r"(?m)^sisfall ",
    "PYTHONPATH=build/python python3 -c 'import brelvik; print(brelvik.profiles())'": r"sisfall",
    # The trials of the synthetic tree, Readme.txt among them, one task each.
    "sbatch --array=1-$(wc -l < ../trials.txt) --wrap 'brelvik --profile sisfall -q "
    "\"$(sed -n ${SLURM_ARRAY_TASK_ID}p ../trials.txt)\"'": r"array tasks 1-7 ran",
    # A row for each of the 7 recordings, Readme.txt's among them.
    "python3 -c 'import pandas; print(pandas.read_csv(\"../summary.csv\").describe())'": r"(?m)^count +7\.0 ",
    # The largest raw_acc of the 13 g fall and its free fall of 0.4 s at 200 Hz.
    'rows = pandas.read_csv("SA01/F01_SA01_R01_JUX.csv")': r"^1[23]\d\d\.\d+ (79|8[01])\n$",
    # Every synthetic fall found, every activity spared, by both rules.
    's = pandas.read_csv("sisfall_summary.csv")':
        r"^peak above 2\.5 g, free fall of 0\.1 s: sensitivity 1\.000 \(3 of 3 falls\), "
        r"specificity 1\.000 \(3 of 3 activities\)\n"
        r"\.\.\. and the peak within 1 s after it: sensitivity 1\.000 \(3 of 3 falls\), "
        r"specificity 1\.000 \(3 of 3 activities\)\n$",
}

# The first word of a line that is a command when it stands in a block.
COMMAND_WORDS = {"brelvik", "brelvik-plot", "cmake", "ctest", "cpack", "cp", "cd", "python3", "find",
                 "sbatch", "apt-get", "sudo", "make_recording", "xargs"}

# The synthetic trees: (path under ~/data, make_recording arguments).
TRIALS = [
    ("SisFall_dataset/SA01/F01_SA01_R01.txt", "--form padded9 --scenario fall15 --seed 1"),
    ("SisFall_dataset/SA01/F02_SA01_R01.txt", "--form padded9 --scenario fall15 --peak-g 8 --seed 2"),
    ("SisFall_dataset/SA02/F01_SA02_R01.txt", "--form padded9 --scenario fall15 --seed 3"),
    ("SisFall_dataset/SA01/D01_SA01_R01.txt", "--form padded9 --scenario walk --samples 2000 --seed 4"),
    ("SisFall_dataset/SA01/D07_SA01_R02.txt", "--form padded9 --scenario still --seed 5"),
    ("SisFall_dataset/SA02/D01_SA02_R01.txt", "--form padded9 --scenario walk --samples 2000 --seed 6"),
    ("MobiFall_Dataset_v2.0/sub2/FALLS/FOL/FOL_acc_2_1.txt", "--form mobifall --scenario fall15 --seed 7"),
]
SISFALL_README = "SisFall: falls and activities of daily living, 38 subjects\r\n"

SBATCH = r"""#!/bin/bash
# Stand-in for Slurm's sbatch, made by tests/readme_test.py: runs the tasks of
# --array=FIRST-LAST --wrap COMMAND here, one after the other, each with
# SLURM_ARRAY_TASK_ID set, as Slurm would run them (sh -c COMMAND in the folder
# of submission). Anything else is refused.
array= wrap=
while [ $# -gt 0 ]; do
  case $1 in
    --array=*) array=${1#--array=} ;;
    --wrap) wrap=$2; shift ;;
    --wrap=*) wrap=${1#--wrap=} ;;
    *) echo "sbatch (stand-in): $1 is not handled" >&2; exit 2 ;;
  esac
  shift
done
if ! [[ $array =~ ^([0-9]+)-([0-9]+)$ ]] || [ -z "$wrap" ]; then
  echo "sbatch (stand-in): needs --array=FIRST-LAST and --wrap COMMAND (got '$array')" >&2
  exit 2
fi
for ((task = BASH_REMATCH[1]; task <= BASH_REMATCH[2]; task++)); do
  SLURM_ARRAY_TASK_ID=$task sh -c "$wrap" || { echo "sbatch (stand-in): task $task failed" >&2; exit 1; }
done
echo "Submitted batch job 1 (stand-in: array tasks $array ran here)"
"""


class Failure(Exception):
    """A command or a check failed; the message says which and why."""


class Block:
    def __init__(self, document, line, language, lines, run_in):
        self.document, self.line, self.language = document, line, language
        self.lines, self.run_in = lines, run_in

    def where(self):
        return "%s:%d" % (self.document, self.line)


def strip_comment(command):
    """The command and its trailing comment (a # after a blank, outside quotes)."""
    quote, i = None, 0
    while i < len(command):
        c = command[i]
        if c == "\\" and quote != "'":
            i += 2
            continue
        if quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or command[i - 1].isspace()):
            return command[:i].rstrip(), command[i + 1:].strip()
        i += 1
    return command.rstrip(), ""


def key_of(command):
    return " ".join(strip_comment(command)[0].split())


def read_blocks(source, document):
    """The document's code blocks, fenced and indented, in order."""
    with open(os.path.join(source, document), encoding="utf-8") as stream:
        lines = stream.read().split("\n")
    blocks, i = [], 0
    while i < len(lines):
        fence = re.match(r"^```(\S*)\s*$", lines[i])
        previous = next((lines[j] for j in range(i - 1, -1, -1) if lines[j].strip()), "")
        marker = re.match(r"^<!-- run in: (\S+) -->$", previous)
        if fence:
            end = i + 1
            while end < len(lines) and not lines[end].startswith("```"):
                end += 1
            if end == len(lines):
                raise Failure("%s:%d: a fence that is never closed" % (document, i + 1))
            blocks.append(Block(document, i + 1, fence.group(1), lines[i + 1:end],
                                marker.group(1) if marker else None))
            i = end + 1
        elif lines[i].startswith("    ") and (i == 0 or not lines[i - 1].strip()):
            end = i
            while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip()):
                end += 1
            blocks.append(Block(document, i + 1, None, [l[4:] for l in lines[i:end]],
                                marker.group(1) if marker else None))
            i = end
        else:
            i += 1
    marks = sum(1 for line in lines if line.startswith("<!-- run in:"))
    if marks != sum(1 for block in blocks if block.run_in):
        raise Failure("%s: a '<!-- run in: FOLDER -->' line that is not just before a block" % document)
    for block in blocks:
        if block.run_in and block.language not in ("sh", "python"):
            raise Failure("%s: a 'run in' mark before a block that is not run" % block.where())
        if block.language:  # sh and python are run; text and the like are not commands
            continue
        for offset, line in enumerate(block.lines):
            words = line.split()
            if words and words[0] in COMMAND_WORDS and "<" not in line:
                raise Failure("%s:%d: '%s' looks like a command in a block that is not run: fence the block "
                              "as ```sh to have it run, or as ```text if it is no command"
                              % (document, block.line + 1 + offset if block.language is not None
                                 else block.line + offset, line.strip()))
    return blocks


def commands_of(block):
    commands, pending = [], ""
    for line in block.lines:
        if pending:
            line = pending + "\n" + line
            pending = ""
        if line.endswith("\\"):
            pending = line
            continue
        if line.strip() and not line.lstrip().startswith("#"):
            commands.append(line)
    if pending:
        raise Failure("%s: the block ends with a line that goes on" % block.where())
    return commands


def python_with(module):
    return subprocess.run([sys.executable, "-c", "import " + module], capture_output=True).returncode == 0


class Run:
    def __init__(self, source, build, cmake, make_recording, scratch):
        self.source, self.build, self.cmake = source, build, cmake
        self.make_recording, self.scratch = make_recording, scratch
        self.home = os.path.join(scratch, "home")
        self.copy = os.path.join(scratch, "sources")
        self.prefix = os.path.join(scratch, "prefix")
        self.destdir = os.path.join(scratch, "destdir")
        self.outputs = os.path.join(scratch, "outputs")
        self.used = set()
        self.left_out = []
        self.have = {"pandas": python_with("pandas"), "matplotlib": python_with("matplotlib"),
                     "dpkg-deb and dpkg-shlibdeps":
                         bool(shutil.which("dpkg-deb") and shutil.which("dpkg-shlibdeps")),
                     "Python module in the build":
                         bool(glob.glob(os.path.join(build, "python", "brelvik", "_core*")))}
        self.counter = 0

    # -- the scratch world ------------------------------------------------
    def prepare(self):
        build_real = os.path.realpath(self.build)

        # Not copied: the build, other builds, git's data, and the feature
        # files that earlier runs of the commands left in the sources.
        def ignore(folder, names):
            top = os.path.realpath(folder) == os.path.realpath(self.source)
            return [n for n in names if os.path.realpath(os.path.join(folder, n)) == build_real
                    or (top and (n == ".git" or n.startswith("build"))) or n.endswith("_JUX.csv")]
        shutil.copytree(self.source, self.copy, ignore=ignore, symlinks=True)
        # build/: a folder of links to the build's entries, so that what a
        # command writes there (cpack's packages) stays in the scratch folder.
        os.mkdir(os.path.join(self.copy, "build"))
        for name in os.listdir(self.build):
            os.symlink(os.path.join(build_real, name), os.path.join(self.copy, "build", name))
        for folder in (self.home, self.outputs, self.destdir):
            os.makedirs(folder)
        data = os.path.join(self.home, "data")
        for path, arguments in TRIALS:
            target = os.path.join(data, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            self.check_call([self.make_recording] + arguments.split() + ["-o", target], "make_recording")
        with open(os.path.join(data, "SisFall_dataset", "Readme.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(SISFALL_README)
        self.check_call([self.cmake, "--install", self.build, "--prefix", self.prefix], "cmake --install")
        shims = os.path.join(self.scratch, "shims")
        os.mkdir(shims)
        os.symlink(sys.executable, os.path.join(shims, "python3"))
        with open(os.path.join(shims, "sbatch"), "w", encoding="utf-8") as f:
            f.write(SBATCH)
        os.chmod(os.path.join(shims, "sbatch"), 0o755)
        self.env = dict(os.environ)
        self.env.pop("BRELVIK_PROFILES", None)
        self.env.pop("DESTDIR", None)
        self.env.update(HOME=self.home, MPLCONFIGDIR=os.path.join(self.scratch, "matplotlib"),
                        PATH=os.pathsep.join([shims, os.path.join(self.prefix, "bin"), os.environ["PATH"]]))
        self.version = subprocess.run([os.path.join(self.prefix, "bin", "brelvik"), "--version"],
                                      capture_output=True, text=True, check=True).stdout.split()[-1]
        self.install_prefix = "/usr/local"
        with open(os.path.join(self.build, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("CMAKE_INSTALL_PREFIX:"):
                    self.install_prefix = line.split("=", 1)[1].strip()

    def check_call(self, arguments, what):
        result = subprocess.run(arguments, capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure("%s failed (status %d): %s%s" % (what, result.returncode, result.stdout, result.stderr))

    def folder(self, block):
        if block.run_in is None:
            return self.copy
        if block.run_in == "~" or block.run_in.startswith("~/"):
            folder = os.path.join(self.home, block.run_in[2:])
        else:
            folder = os.path.join(self.copy, block.run_in)
        if not os.path.isdir(folder):
            raise Failure("%s: the block is to run in %s, which is no folder here" % (block.where(), block.run_in))
        return folder

    def expand(self, path, cwd):
        path = path.format(destdir=self.destdir, install_prefix=self.install_prefix, version=self.version)
        if path == "~" or path.startswith("~/"):
            path = os.path.join(self.home, path[2:])
        return os.path.join(cwd, path)

    def missing_for(self, text):
        needs = []
        if re.search(r"\bimport pandas\b", text):
            needs.append("pandas")
        if "brelvik-plot" in text or "plot_features" in text:
            needs.append("matplotlib")
        if re.search(r"\bcpack\b", text):
            needs.append("dpkg-deb and dpkg-shlibdeps")
        if re.search(r"\bimport brelvik\b", text):
            needs.append("Python module in the build")
        return [n for n in needs if not self.have[n]]

    # -- the blocks -------------------------------------------------------
    def run_shell_block(self, block):
        script = ["set -o pipefail", "cd %s || exit 101" % shlex.quote(self.folder(block))]
        run = []
        for command in commands_of(block):
            key = key_of(command)
            text = command
            if key in NOT_RUN:
                self.used.add(key)
                print("not run: %s\n  (%s)" % (key, NOT_RUN[key]))
                continue
            if key in PARTLY_RUN:
                self.used.add(key)
                text, why = PARTLY_RUN[key]
                print("run in part: %s\n  as: %s\n  (%s)" % (key, text, why))
                key = key_of(text)
            missing = self.missing_for(text)
            if missing:
                self.left_out.append("%s: %s (no %s)" % (block.where(), key, ", ".join(missing)))
                continue
            self.counter += 1
            n = self.counter
            run.append((n, command, text, key))
            if key == "cmake --install build":
                script.append("export DESTDIR=%s" % shlex.quote(self.destdir))
            script.append("{ %s\n} >%s/%d.out 2>%s/%d.err" % (text, self.outputs, n, self.outputs, n))
            script.append('status=$?; printf "%%s\\n%%s\\n" "$status" "$PWD" >%s/%d.status; '
                          '[ "$status" -eq 0 ] || exit 100' % (self.outputs, n))
            script.append("unset DESTDIR")
        if not run:
            return
        result = subprocess.run(["bash", "-c", "\n".join(script) + "\n"], env=self.env,
                                capture_output=True, text=True, timeout=600)
        for n, command, text, key in run:
            status_file = os.path.join(self.outputs, "%d.status" % n)
            if not os.path.exists(status_file):
                raise Failure("%s: the block stopped before '%s': %s" % (block.where(), text, result.stderr))
            with open(status_file, encoding="utf-8") as f:
                status, cwd = f.read().split("\n")[:2]
            out = self.read_output(n, "out")
            err = self.read_output(n, "err")
            if status != "0":
                raise Failure("%s: '%s' failed with status %s\n--- stdout\n%s--- stderr\n%s"
                              % (block.where(), text, status, out, err))
            print("ran: %s" % text.strip())
            self.check_files(block, key, command, cwd, out)
            self.check_output(block, key, out)

    def read_output(self, n, kind):
        with open(os.path.join(self.outputs, "%d.%s" % (n, kind)), encoding="utf-8", errors="replace") as f:
            return f.read()

    def check_files(self, block, key, command, cwd, out):
        for pattern in EXPECTED_FILES.get(key, ()):
            self.used.add(("files", key))
            if not glob.glob(self.expand(pattern, cwd)):
                raise Failure("%s: after '%s' there is no %s" % (block.where(), key, pattern))
        comment = strip_comment(command)[1]
        arrow = re.search(r"(\S+) -> (\S+)", comment)
        if not arrow:
            return
        source, target = arrow.groups()
        # The paths are the walk's, from the folder the command changed into.
        bases = [cwd] + [self.expand(d, cwd) for d in re.findall(r"\bcd (\S+?)(?:\s|\)|$)", command)]
        base = next((b for b in bases if os.path.isfile(os.path.join(b, source))), None)
        if base is None:
            raise Failure("%s: the comment of '%s' names %s, which does not exist" % (block.where(), key, source))
        if not (os.path.isfile(os.path.join(base, target))
                or os.path.isfile(os.path.join(base, os.path.dirname(source), target))):
            raise Failure("%s: the comment of '%s' names %s, which was not written" % (block.where(), key, target))
        progress = re.findall(r"(?m)^(\S+) -> (\S+)$", out)
        normal = [(os.path.normpath(a), os.path.normpath(b)) for a, b in progress]
        if progress and (os.path.normpath(source), os.path.normpath(target)) not in normal:
            raise Failure("%s: no progress line of '%s' reads '%s -> %s'" % (block.where(), key, source, target))

    def check_output(self, block, key, out):
        pattern = EXPECTED_OUTPUT.get(key)
        if pattern is None:
            return
        self.used.add(("output", key))
        if not re.search(pattern, out):
            raise Failure("%s: the output of '%s' does not match %r:\n%s" % (block.where(), key, pattern, out))

    def run_python_block(self, block):
        text = "\n".join(block.lines) + "\n"
        missing = self.missing_for(text)
        if missing:
            self.left_out.append("%s: the python block (no %s)" % (block.where(), ", ".join(missing)))
            return
        result = subprocess.run([sys.executable, "-"], input=text, cwd=self.folder(block), env=self.env,
                                capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            raise Failure("%s: the python block failed with status %d\n%s"
                          % (block.where(), result.returncode, result.stderr))
        print("ran: the python block of %s" % block.where())
        for line in block.lines:
            if line.strip() in EXPECTED_OUTPUT:
                self.check_output(block, line.strip(), result.stdout)


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip().split("\n")[-1], file=sys.stderr)
        return 2
    source, build, cmake, make_recording = (os.path.abspath(a) if os.sep in a else a for a in argv[1:])
    with tempfile.TemporaryDirectory(prefix="readme_test.") as scratch:
        run = Run(source, build, cmake, make_recording, scratch)
        try:
            blocks = {d: read_blocks(source, d) for d in DOCUMENTS}
            fenced = [b for b in blocks["README.md"] if b.language is not None]
            # .ci/run takes the README's test command from the second line of
            # its first fenced block.
            if not fenced or fenced[0].language != "sh" or len(commands_of(fenced[0])) != 2:
                raise Failure("README.md: the first fenced block is not the ```sh block of the two commands")
            run.prepare()
            count = 0
            for document in DOCUMENTS:
                for block in blocks[document]:
                    if block.language == "sh":
                        run.run_shell_block(block)
                        count += 1
                    elif block.language == "python":
                        run.run_python_block(block)
                        count += 1
            stale = ([k for k in list(NOT_RUN) + list(PARTLY_RUN) if k not in run.used]
                     + [k for k in EXPECTED_FILES if ("files", k) not in run.used and not run.left_out]
                     + [k for k in EXPECTED_OUTPUT if ("output", k) not in run.used and not run.left_out])
            if stale:
                raise Failure("entries of readme_test.py that no command of the documents took:\n  "
                              + "\n  ".join(stale))
        except Failure as failure:
            print("readme_test: %s" % failure, file=sys.stderr)
            return 1
    print("readme_test: %d blocks of %s taken, %d commands run" % (count, " and ".join(DOCUMENTS), run.counter))
    if run.left_out:
        print("readme_test: left out, for want of what they need:\n  " + "\n  ".join(run.left_out))
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
