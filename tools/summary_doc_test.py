"""Runs the pandas snippet of docs/summary.md on a small summary of known outcome.

The snippet is taken from the document as it is written (its one ```python
block), the summary's header from the document's header line (which the C++
tests hold equal to the one brelvik writes), and the snippet is run as a
child process in a temporary folder holding sisfall_summary.csv. Its two
lines must give the sensitivity and specificity that the rows below were
made to give. Needs pandas (registered by CTest only where it is installed).

Run with:  python3 -m unittest discover -s tools -p summary_doc_test.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DOCUMENT = os.path.join(HERE, os.pardir, "docs", "summary.md")


def document_parts():
    """The document's header line and its python snippet."""
    with open(DOCUMENT, encoding="utf-8") as stream:
        lines = stream.read().split("\n")
    headers = [line for line in lines if line.startswith("input,output,")]
    starts = [i for i, line in enumerate(lines) if line == "```python"]
    if len(headers) != 1 or len(starts) != 1:
        raise AssertionError("docs/summary.md must hold one header line and one python block")
    end = lines.index("```", starts[0] + 1)
    return headers[0], "\n".join(lines[starts[0] + 1:end]) + "\n"


# The rows: the input, then the values by column name. Falls F01, F02 and
# F05 pass the first rule (3 of 4), F03 does not (2.2 g); of the daily
# activities only D02 does (a free fall, then a blow 6 s later), so that 3
# of 4 are spared. The second rule also needs the blow within 1 s after
# the free fall: it keeps F01 and F05 (2 of 4) and spares every activity,
# D04 among them, whose empty start (no free fall) compares as false.
# Readme.txt, with no rows, is no trial; F05's name holds a comma and is
# quoted.
ROWS = [
    ("./SA01/F01_SA01_R01.txt", dict(peak_raw_acc_g="6.2000", peak_raw_acc_at_s="3.400",
                                     longest_fall_s="0.250", longest_fall_at_s="3.000")),
    ("./SA01/F02_SA01_R01.txt", dict(peak_raw_acc_g="3.1000", peak_raw_acc_at_s="9.000",
                                     longest_fall_s="0.120", longest_fall_at_s="5.000")),
    ("./SA01/F03_SA01_R01.txt", dict(peak_raw_acc_g="2.2000", peak_raw_acc_at_s="4.000",
                                     longest_fall_s="0.300", longest_fall_at_s="3.500")),
    ('"./SA02/F05_SA02_R01, copy.txt"', dict(peak_raw_acc_g="4.0000", peak_raw_acc_at_s="1.500",
                                             longest_fall_s="0.200", longest_fall_at_s="1.000")),
    ("./SA01/D01_SA01_R01.txt", dict(peak_raw_acc_g="1.5000", peak_raw_acc_at_s="2.000",
                                     longest_fall_s="0.000", longest_fall_at_s="")),
    ("./SA01/D02_SA01_R01.txt", dict(peak_raw_acc_g="3.0000", peak_raw_acc_at_s="8.000",
                                     longest_fall_s="0.150", longest_fall_at_s="2.000")),
    ("./SA01/D03_SA01_R01.txt", dict(peak_raw_acc_g="2.8000", peak_raw_acc_at_s="5.000",
                                     longest_fall_s="0.050", longest_fall_at_s="4.000")),
    ("./SA01/D04_SA01_R01.txt", dict(peak_raw_acc_g="2.6000", peak_raw_acc_at_s="5.000",
                                     longest_fall_s="0.000", longest_fall_at_s="")),
    ("./Readme.txt", None),
]

EXPECTED = [
    "peak above 2.5 g, free fall of 0.1 s: sensitivity 0.750 (3 of 4 falls), "
    "specificity 0.750 (3 of 4 activities)",
    "... and the peak within 1 s after it: sensitivity 0.500 (2 of 4 falls), "
    "specificity 1.000 (4 of 4 activities)",
]


def summary_text(header):
    columns = header.split(",")
    lines = [header]
    for name, values in ROWS:
        output = name.replace(".txt", "_JUX.csv")
        row = {column: "" for column in columns}
        row.update(feature_set="2", rows="0", duration_s="0.000", raw_acc_over_2g_s="0.000",
                   longest_fall_rows="0", longest_fall_s="0.000")
        if values is not None:
            seconds = float(values["longest_fall_s"])
            row.update(rows="2000", duration_s="10.000", min_lpf_acc_g="0.3000",
                       longest_fall_rows=str(round(seconds * 200)), peak_raw_omega_dps="120.00",
                       roll_start_deg="0.10", pitch_start_deg="-0.20", roll_end_deg="88.00",
                       pitch_end_deg="3.00")
            row.update(values)
        row["input"], row["output"] = name, output
        lines.append(",".join(row[column] for column in columns))
    return "\n".join(lines) + "\n"


class SnippetTest(unittest.TestCase):
    def test_snippet_gives_the_rates_of_the_rule(self):
        header, snippet = document_parts()
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "sisfall_summary.csv"), "w", encoding="utf-8") as stream:
                stream.write(summary_text(header))
            result = subprocess.run([sys.executable, "-c", snippet], cwd=folder,
                                    capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines(), EXPECTED)

    def test_summary_reads_by_name(self):
        # The synthetic table is what the snippet is meant for: every column
        # by its name, the quoted name whole, empty fields as missing values.
        import pandas  # pylint: disable=import-outside-toplevel
        header, _ = document_parts()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "s.csv")
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(summary_text(header))
            table = pandas.read_csv(path)
        self.assertEqual(list(table.columns), header.split(","))
        self.assertEqual(len(table), len(ROWS))
        self.assertEqual(table["input"][3], "./SA02/F05_SA02_R01, copy.txt")
        self.assertTrue(pandas.isna(table["longest_fall_at_s"][4]))
        self.assertTrue(pandas.isna(table["peak_raw_acc_g"][8]))


if __name__ == "__main__":
    unittest.main()
