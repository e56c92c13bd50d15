"""Tests of tools/plot_features.py, the feature-file plotting helper.

The helper runs as a child process on tiny feature files made in a temporary
directory. The tests that draw a PNG are skipped when matplotlib is not
installed for this interpreter; the reading, the panel choice and the error
paths need no matplotlib and always run.

Run with:  python3 -m unittest discover -s tools -p plot_features_test.py
"""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
HELPER = os.path.join(HERE, "plot_features.py")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
HAVE_MATPLOTLIB = importlib.util.find_spec("matplotlib") is not None

FIXED = "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega"
FALL = ", fall_counter"
POSTURE = ", roll, pitch, yaw"
DIFFS = ", acc_diff, omega_diff"
POSTURE_DIFFS = ", roll_diff, pitch_diff, yaw_diff"
FULL_HEADER = FIXED + FALL + POSTURE + DIFFS + POSTURE_DIFFS
NO_POSTURE_HEADER = FIXED + FALL + DIFFS


def load_helper():
    module_spec = importlib.util.spec_from_file_location("plot_features", HELPER)
    module = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(module)
    return module


plot_features = load_helper()


def feature_text(header, rows=40, newline="\n"):
    """A small feature file: a dip of lpf_acc below 0.60 g in the middle."""
    width = len(header.split(","))
    lines = [header]
    for index in range(rows):
        lpf_acc = 20 if rows // 3 <= index < rows // 2 else 100
        values = [index, 0, 0, -8192, 0, 0, 0, lpf_acc, lpf_acc, 3, 4]
        values += [(index * 7) % 50 - 25] * (width - len(values))
        lines.append(",".join(str(value) for value in values))
    return newline.join(lines) + newline


class HelperCase(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def path(self, name):
        return os.path.join(self.directory.name, name)

    def write(self, name, content):
        path = self.path(name)
        with open(path, "wb") as stream:
            stream.write(content.encode("latin-1") if isinstance(content, str) else content)
        return path

    def run_helper(self, *arguments, env=None):
        return subprocess.run([sys.executable, HELPER, *arguments],
                              capture_output=True, text=True, env=env, timeout=120)


class ReadingTest(HelperCase):
    """The reader and the choice of panels, without matplotlib."""

    def test_panels_follow_the_header(self):
        cases = [
            ("full header", FULL_HEADER, ["acc", "fall", "posture", "omega"]),
            ("no orientation groups", NO_POSTURE_HEADER, ["acc", "fall", "omega"]),
            ("fixed part only", FIXED, ["acc", "omega"]),
            ("orientation without fall counter", FIXED + POSTURE + POSTURE_DIFFS,
             ["acc", "posture", "omega"]),
        ]
        for name, header, kinds in cases:
            with self.subTest(name):
                table = plot_features.read_feature_file(
                    self.write("f.csv", feature_text(header)))
                self.assertEqual(table.row_count(), 40)
                self.assertEqual([kind for kind, _ in plot_features.panel_plan(table)],
                                 kinds)

    def test_columns_are_found_by_name(self):
        # The same column sits at different positions depending on the groups.
        for header in (FULL_HEADER, NO_POSTURE_HEADER):
            with self.subTest(header):
                path = self.write("f.csv", header + "\n"
                                  + ",".join(str(i) for i in range(len(header.split(","))))
                                  + "\n")
                table = plot_features.read_feature_file(path)
                names = [name.strip() for name in header.split(",")]
                for name in ("lpf_acc", "fall_counter", "acc_diff"):
                    self.assertEqual(table.column(name), [names.index(name)])

    def test_header_groups_after_comma_and_blank(self):
        # brelvik separates the optional groups by ", ": the names carry no
        # blank, and the header reads the same without the blanks.
        names = ["seqno", "accX", "accY", "accZ", "gyroX", "gyroY", "gyroZ",
                 "lpf_acc", "raw_acc", "lpf_omega", "raw_omega", "fall_counter",
                 "roll", "pitch", "yaw", "acc_diff", "omega_diff",
                 "roll_diff", "pitch_diff", "yaw_diff"]
        self.assertIn(", fall_counter, roll,", FULL_HEADER)
        for header in (FULL_HEADER, ",".join(names)):
            with self.subTest(header):
                table = plot_features.read_feature_file(
                    self.write("f.csv", feature_text(header)))
                self.assertEqual(table.names, names)
                self.assertEqual(table.column("yaw_diff"), table.column("roll"))

    def test_line_numbers_count_every_line(self):
        # Blank lines are skipped but counted, and a quote is an ordinary
        # byte: it neither joins lines nor hides a comma.
        good = feature_text(FULL_HEADER).splitlines(keepends=True)
        width = len(FULL_HEADER.split(","))
        cases = [
            ("blank lines", "".join(good[:3]) + "\n\n" + "5,1,2\n", ":6: not a brelvik"),
            ("quoted value", "".join(good[:3]) + '"1,2"' + ",0" * (width - 2) + "\n"
             + "".join(good[3:]), ":4: not a brelvik feature file: a value is not a number"),
            ("open quote", "".join(good[:2]) + '"' + good[2] + "".join(good[3:6]) + "1,2\n",
             ":3: not a brelvik feature file: a value is not a number"),
        ]
        for name, content, message in cases:
            with self.subTest(name):
                with self.assertRaises(plot_features.FeatureFileError) as raised:
                    plot_features.read_feature_file(self.write("f.csv", content))
                self.assertIn(message, str(raised.exception))
        # Blank lines between rows do not count as rows.
        table = plot_features.read_feature_file(
            self.write("f.csv", "".join(good[:3]) + "\n \n" + "".join(good[3:])))
        self.assertEqual(table.row_count(), 40)

    def test_feature_set_2_has_decimals_and_its_own_times(self):
        # A plain header with time_s after seqno, decimals in the values:
        # the times are the file's own, whatever --rate says.
        names = ["seqno", "time_s", "accX", "accY", "accZ", "gyroX", "gyroY", "gyroZ",
                 "lpf_acc", "raw_acc", "lpf_omega", "raw_omega", "fall_counter",
                 "roll", "pitch", "yaw", "acc_diff", "omega_diff",
                 "roll_diff", "pitch_diff", "yaw_diff"]
        rows = ["%d,%s,0,0,-8192,0,0,0,100.00,100.00,0.40,0.40,0,-0.50,30.25,0,0.00,0.00,0.00,0.00,0.00"
                % (index, time) for index, time in enumerate(["0", "0.005", "0.01"])]
        path = self.write("f.csv", ",".join(names) + "\n" + "\n".join(rows) + "\n")
        table = plot_features.read_feature_file(path)
        self.assertEqual(table.names, names)
        self.assertEqual(table.column("time_s"), [0, 0.005, 0.01])
        self.assertEqual(table.column("pitch"), [30.25] * 3)
        self.assertEqual(table.column("roll"), [-0.5] * 3)
        for bad in ("nan", "inf"):
            with self.subTest(bad):
                with self.assertRaises(plot_features.FeatureFileError):
                    plot_features.read_feature_file(
                        self.write("bad.csv", ",".join(names) + "\n" + rows[0].replace("30.25", bad) + "\n"))

    def test_angle_lines_break_where_the_angle_wraps(self):
        # A step of more than 180 degrees between two rows is a wrap: a gap
        # (NaN) goes halfway between them; anything smaller is drawn.
        cases = [
            ("no wrap", [0, 90, 179, 100], None),
            ("up across +-180", [170, 179.5, -179.5, -170], [2]),
            ("down across +-180", [-175, 178, 170], [1]),
            ("wraps back and forth", [179, -179, 179, -179], [1, 2, 3]),
            ("a step of exactly 180 is no wrap", [90, -90, 0], None),
            ("whole degrees (FEATURESET 1)", [-90, -179, 180, 90], [2]),
            ("one row", [180], None),
        ]
        for name, values, wraps in cases:
            with self.subTest(name):
                times = [index * 0.5 for index in range(len(values))]
                broken_times, broken_values = plot_features.break_at_wraps(times, values)
                gaps = [index for index, value in enumerate(broken_values) if value != value]
                wraps = wraps or []
                # Each gap sits after the rows before it and the gaps before it.
                self.assertEqual(gaps, [row + number for number, row in enumerate(wraps)])
                for gap, row in zip(gaps, wraps):
                    self.assertEqual(broken_times[gap], (times[row - 1] + times[row]) / 2.0)
                self.assertEqual([v for v in broken_values if v == v], values)
                self.assertEqual([t for t, v in zip(broken_times, broken_values) if v == v], times)
                self.assertEqual(broken_times, sorted(broken_times))

    def test_windows_line_ends_read_like_unix_ones(self):
        unix = plot_features.read_feature_file(
            self.write("unix.csv", feature_text(FULL_HEADER)))
        windows = plot_features.read_feature_file(
            self.write("windows.csv", feature_text(FULL_HEADER, newline="\r\n")))
        self.assertEqual(windows.names, unix.names)
        self.assertEqual(windows.columns, unix.columns)


class ErrorTest(HelperCase):
    """Files the helper refuses: status 1, a message on stderr, no PNG."""

    def test_refused_files(self):
        good = feature_text(FULL_HEADER).splitlines(keepends=True)
        recording = "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ\n0,1,2,3,4,5,6\n"
        cases = [
            ("missing file", None, "cannot read"),
            ("empty file", "", "no header line"),
            ("raw recording", recording, "not a brelvik feature file"),
            ("binary data", b"QK DataSet V1.0.0\x00\x18\x00\x00\xff\xfe", "not a brelvik"),
            ("unknown column", FIXED + ", fall_counter, speed\n", 'unexpected column "speed"'),
            ("groups out of order", FIXED + DIFFS + FALL + "\n", "unexpected column"),
            ("short row", "".join(good[:5]) + "5,1,2\n", ":6: not a brelvik"),
            ("value not a number", "".join(good[:3]) + good[3].replace("100", "1.5x", 1),
             ":4: not a brelvik"),
            ("header without rows", good[0], "no rows to plot"),
        ]
        for name, content, message in cases:
            with self.subTest(name):
                source = self.path("absent.csv") if content is None \
                    else self.write("in.csv", content)
                output = self.path("out.png")
                result = self.run_helper(source, "-o", output)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertTrue(result.stderr.startswith("plot_features: "))
                self.assertFalse(os.path.exists(output))

    def test_bad_command_line(self):
        source = self.write("in.csv", feature_text(FULL_HEADER))
        for arguments in (["--rate", "0"], ["--rate", "-50"], ["--zoom", "5", "5"], []):
            with self.subTest(arguments):
                result = self.run_helper(source, *arguments)
                self.assertEqual(result.returncode, 2, result.stderr)

    def test_messages_name_the_helper_as_it_was_started(self):
        # Installed, the helper is brelvik-plot; from the sources, plot_features.
        installed = self.path("brelvik-plot")
        with open(HELPER, "rb") as source, open(installed, "wb") as copy:
            copy.write(source.read())
        for helper, name in ((HELPER, "plot_features"), (installed, "brelvik-plot")):
            with self.subTest(name):
                result = subprocess.run([sys.executable, helper, "--help"],
                                        capture_output=True, text=True, timeout=120)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith("usage: %s " % name), result.stdout)
                result = subprocess.run([sys.executable, helper, self.path("absent.csv"),
                                         "-o", self.path("out.png")],
                                        capture_output=True, text=True, timeout=120)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertTrue(result.stderr.startswith("%s: cannot read " % name),
                                result.stderr)

    def test_missing_matplotlib_is_explained(self):
        # A package named matplotlib that fails to import stands in for none.
        fake = self.path("fake")
        os.makedirs(os.path.join(fake, "matplotlib"))
        with open(os.path.join(fake, "matplotlib", "__init__.py"), "w") as stream:
            stream.write("raise ImportError('no matplotlib here')\n")
        env = dict(os.environ, PYTHONPATH=fake)
        source = self.write("in.csv", feature_text(FULL_HEADER))
        output = self.path("out.png")
        result = self.run_helper(source, "-o", output, env=env)
        # Status 2, as for a command line that cannot work: the file is fine.
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("matplotlib cannot be imported by the Python interpreter %s "
                      % sys.executable, result.stderr)
        self.assertIn("'apt-get install python3-matplotlib'", result.stderr)
        self.assertIn("'%s -m pip install matplotlib'" % sys.executable, result.stderr)
        self.assertNotIn("Traceback", result.stderr)
        self.assertFalse(os.path.exists(output))
        # A file that is no feature file is still reported first, as such.
        result = self.run_helper(self.path("absent.csv"), "-o", output, env=env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("cannot read", result.stderr)


@unittest.skipUnless(HAVE_MATPLOTLIB, "matplotlib is not installed")
class DrawingTest(HelperCase):
    """PNGs drawn by matplotlib."""

    def read_png(self, path):
        with open(path, "rb") as stream:
            return stream.read()

    def test_zoom_keeps_the_whole_recording_beside_it(self):
        # The left column spans the whole recording (40 rows at 50 rows per
        # second: 0.8 s), whatever span the zoom shows.
        table = plot_features.read_feature_file(self.write("f.csv", feature_text(FULL_HEADER)))
        arguments = plot_features.parse_arguments(["f.csv", "-o", "out.png", "--zoom", "0.1", "0.3"])
        pyplot = plot_features.import_matplotlib()
        figure = plot_features.draw_figure(pyplot, table, arguments)
        try:
            # Row by row: whole recording, then the zoom.
            for whole, zoomed in zip(figure.axes[0::2], figure.axes[1::2]):
                self.assertEqual(whole.get_xlim(), (0.0, 0.8))
                self.assertEqual(zoomed.get_xlim(), (0.1, 0.3))
        finally:
            pyplot.close(figure)

    def draw(self, content, *options):
        """The figure of a feature file; closed when the test ends."""
        table = plot_features.read_feature_file(self.write("f.csv", content))
        arguments = plot_features.parse_arguments(["f.csv", "-o", "out.png", *options])
        pyplot = plot_features.import_matplotlib()
        figure = plot_features.draw_figure(pyplot, table, arguments)
        self.addCleanup(pyplot.close, figure)
        return figure

    def test_time_axis_follows_time_s_or_rate(self):
        # A file with time_s is drawn against its own clock, which may start
        # anywhere, whatever --rate says; a file without it at --rate rows
        # per second from 0.
        timed = [name.strip() for name in FULL_HEADER.split(",")]
        timed.insert(1, "time_s")
        rows = ["%d,%s" % (index, ",".join(["%.3f" % (100.5 + index * 0.25)] + ["0"] * (len(timed) - 2)))
                for index in range(5)]
        timed_text = ",".join(timed) + "\n" + "\n".join(rows) + "\n"
        cases = [
            ("time_s", timed_text, [], (100.5, 101.75), [100.5, 100.75, 101.0, 101.25, 101.5]),
            ("time_s, --rate ignored", timed_text, ["--rate", "7"], (100.5, 101.75),
             [100.5, 100.75, 101.0, 101.25, 101.5]),
            ("no time_s, default rate", feature_text(FULL_HEADER, rows=5), [], (0.0, 0.1),
             [0.0, 0.02, 0.04, 0.06, 0.08]),
            ("no time_s, --rate 25", feature_text(FULL_HEADER, rows=5), ["--rate", "25"],
             (0.0, 0.2), [0.0, 0.04, 0.08, 0.12, 0.16]),
        ]
        for name, content, options, limits, times in cases:
            with self.subTest(name):
                figure = self.draw(content, *options)
                for axes in figure.axes:
                    self.assertEqual(axes.get_xlim(), limits)
                    for line in axes.get_lines():
                        if len(line.get_xdata()) == len(times):  # not the threshold line
                            self.assertEqual(list(line.get_xdata()), times)
                if name.startswith("time_s"):
                    self.assertEqual(figure.axes[-1].get_xlabel(), "time (s)")

    def test_angle_lines_are_broken_at_wraps(self):
        # yaw turns through 180 degrees: its line has a gap there, roll and
        # pitch, which do not wrap, have none.
        header = FIXED + POSTURE
        yaws = [170, 175, 179, -178, -172, -170]
        rows = ["%d,0,0,-8192,0,0,0,100,100,0,0,1,-2,%d" % (index, yaw)
                for index, yaw in enumerate(yaws)]
        figure = self.draw(header + "\n" + "\n".join(rows) + "\n")
        posture = figure.axes[1]
        lines = {line.get_label(): line for line in posture.get_lines()}
        self.assertEqual(sorted(lines), ["pitch", "roll", "yaw"])
        yaw = [float(value) for value in lines["yaw"].get_ydata()]
        self.assertEqual([index for index, value in enumerate(yaw) if value != value], [3])
        self.assertEqual([value for value in yaw if value == value], yaws)
        for name in ("roll", "pitch"):
            self.assertEqual(len(lines[name].get_ydata()), len(yaws))

    def test_writes_a_png(self):
        cases = [
            ("full header", FULL_HEADER, []),
            ("no orientation groups", NO_POSTURE_HEADER, []),
            ("fixed part only", FIXED, []),
            ("options", FULL_HEADER,
             ["--rate", "25", "--threshold", "40", "--title", "t", "--zoom", "0.2", "1"]),
            ("one row", FULL_HEADER, ["--zoom", "0", "1"]),
        ]
        for name, header, options in cases:
            with self.subTest(name):
                rows = 1 if name == "one row" else 40
                source = self.write("in.csv", feature_text(header, rows=rows))
                output = self.path("out.png")
                if os.path.exists(output):
                    os.remove(output)
                result = self.run_helper(source, "-o", output, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertTrue(self.read_png(output).startswith(PNG_SIGNATURE))

    def test_same_input_gives_the_same_bytes(self):
        source = self.write("in.csv", feature_text(FULL_HEADER))
        pictures = []
        for name in ("a.png", "b.png"):
            result = self.run_helper(source, "-o", self.path(name), "--zoom", "0.2", "0.6")
            self.assertEqual(result.returncode, 0, result.stderr)
            pictures.append(self.read_png(self.path(name)))
        self.assertEqual(pictures[0], pictures[1])

    def test_unwritable_output_is_reported(self):
        source = self.write("in.csv", feature_text(FULL_HEADER))
        result = self.run_helper(source, "-o", self.path("no/such/dir/out.png"))
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write", result.stderr)


if __name__ == "__main__":
    unittest.main()
