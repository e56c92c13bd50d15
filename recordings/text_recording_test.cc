// Converting whole text recordings: which lines become rows, line ends,
// long lines, the warnings about what was passed over under each feature
// set, byte-order marks, and recordings from which no sample could be read.
#include "recordings/text_recording.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "features/processor.h"
#include "recordings/data_set.h"
#include "tests/fault_file_system.h"
#include "tests/test_util.h"

namespace {

using testutil::Lines;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

class TextRecordingTest : public ::testing::Test {
 protected:
  TextRecordingTest() { InitOptions(&options_); }

  // Converts content; returns the feature file, with stdout and stderr kept.
  std::string Convert(const std::string& content, int expectResult = 0) {
    const std::string in = dir_.file("rec.csv");
    WriteFile(in, content);
    std::string error;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConvertTextFile(in, nullptr, &options_, &error), expectResult) << error;
    stdout_ = testing::internal::GetCapturedStdout();
    stderr_ = testing::internal::GetCapturedStderr();
    error_ = error;
    return ReadFile(dir_.file("rec_JUX.csv"));
  }

  ConversionOptions options_;
  TempDir dir_;
  std::string stdout_, stderr_, error_;
};

TEST_F(TextRecordingTest, OnlyDataLinesBecomeRows) {
  const std::string rows = Convert(
      "seqno,ax,ay,az,gx,gy,gz\n"
      "\n"
      " 1,2,3,4,5,6,7\n"
      "+1,2,3,4,5,6,7\n"
      "# comment\n"
      "1,0,0,8192,0,0,0\n"
      "-2,0,0,8192,0,0,0\n");
  const auto lines = Lines(rows);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, 12), "0,0,0,8192,0");
  EXPECT_EQ(stdout_, dir_.file("rec.csv") + " -> " + dir_.file("rec_JUX.csv") + "\n");
  EXPECT_EQ(stderr_, "");
}

TEST_F(TextRecordingTest, CrLfReadsAsLf) {
  const std::string lf = Convert("h\n1,0,0,8192,0,0,7\n2,0,0,8192,0,0,\n3,1,2,3,4,5,6");
  const std::string crlf = Convert("h\r\n1,0,0,8192,0,0,7\r\n2,0,0,8192,0,0,\r\n3,1,2,3,4,5,6");
  EXPECT_EQ(crlf, lf);
  EXPECT_EQ(Lines(lf).size(), 4u);
  // A CR that does not end a line is an ordinary character.
  const std::string cr = Convert("1,0,0,8192,0,\r0,7\n");
  EXPECT_EQ(Lines(cr)[1].substr(0, 14), "0,0,0,8192,0,0");
}

TEST_F(TextRecordingTest, NulAndCtrlZAreOrdinaryCharacters) {
  std::string content = "1,0,0,8192,0,0,7\n";
  content += std::string("2,0,0,8192,0,0,7\x1a\n", 18);
  content += std::string("3,0,0,8192,0\0,0,7\n", 18);
  content += "4,0,0,8192,0,0,7\n";
  const auto lines = Lines(Convert(content));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2].substr(0, 16), "0,0,0,8192,0,0,7");
}

TEST_F(TextRecordingTest, LongLinesAreReadWhole) {
  // Past the old 1023-character limit, and past the reader's block size.
  for (size_t pad : {size_t{1100}, size_t{600000}}) {
    const std::string content = "1,0,0,8192,0,0,7," + std::string(pad, '9') + "\n" +
                                "1" + std::string(pad, '0') + "2,0,0,8192,0,0,5\n";
    const auto lines = Lines(Convert(content));
    ASSERT_EQ(lines.size(), 3u) << pad;
    EXPECT_EQ(lines[1].substr(0, 16), "0,0,0,8192,0,0,7");
    EXPECT_EQ(lines[2].substr(0, 16), "0,0,0,8192,0,0,5");
  }
}

TEST_F(TextRecordingTest, CrLfSplitAcrossReadBlocks) {
  // Put the CR of a CR LF as the last byte of the first read block.
  const size_t block = 1 << 18;
  std::string first = "1,0,0,8192,0,0,7,";
  first += std::string(block - first.size() - 1, 'x');
  const std::string content = first + "\r\n2,0,0,8192,0,0,\r\n";
  ASSERT_EQ(content[block - 1], '\r');
  const auto lines = Lines(Convert(content));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 16), "0,0,0,8192,0,0,0");
}

TEST_F(TextRecordingTest, ShortLinesAreSkippedAndCounted) {
  const auto lines = Lines(Convert("1,0,0,8192,0,0,7\n1,2,3\n4,5,6,7,8,9\n1,0,0,8192,0,0,7\n"));
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_NE(stderr_.find("rec.csv: 2 data line(s) with fewer than 7 fields skipped"), std::string::npos)
      << stderr_;
}

TEST_F(TextRecordingTest, ValuesCutTo16BitsAreCounted) {
  Convert("1,40000,0,8192,0,0,-70000\n1,0,0,8192,0,0,0\n");
  EXPECT_NE(stderr_.find("rec.csv: 2 value(s) outside -32768..32767 were cut to 16 bits"), std::string::npos)
      << stderr_;
}

TEST_F(TextRecordingTest, NoDataLinesGivesHeaderOnlyAndAWarning) {
  const auto lines = Lines(Convert("seqno,ax\n 1,2,3,4,5,6,7\n"));
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_NE(stderr_.find("rec.csv: no data lines"), std::string::npos) << stderr_;
}

TEST_F(TextRecordingTest, MissingInputPrintsNothing) {
  std::string error;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ConvertTextFile(dir_.file("none.csv"), nullptr, &options_, &error), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("none_JUX.csv")));
}

TEST_F(TextRecordingTest, NegativeCutOffPrintsTheProgressLineAndCreatesNothing) {
  options_.cutOffFrequency = -1;
  Convert("1,0,0,8192,0,0,7\n", -1);
  EXPECT_NE(stdout_.find(" -> "), std::string::npos);
  EXPECT_NE(error_.find("unstable"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("rec_JUX.csv")));
}

TEST_F(TextRecordingTest, RealFormUsesItsFactors) {
  options_.fileType = 2;
  options_.accScalingFactorReal = 8192.0f;
  options_.gyroScalingFactorReal = 65.536f;
  const auto lines = Lines(Convert("t,ax\n0.02,0,0,1.0,0,0,-1.5\n"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 18), "0,0,0,8192,0,0,-98");
}

// Faults put in place of the disk through the file-system interface, for a
// text recording and a data set alike: whatever fails, the previous feature
// file stays as it was, nothing else is left in the folder, and the error
// names the reason.  These run the same for every user, root included.
struct Fault {
  const char* name;
  bool dataSet;
  int openError;      // the input cannot be opened
  int readError;      // reading the input fails once readBudget bytes are read
  uint64_t readBudget;
  int writeError;     // writing the output fails once writeBudget bytes are written
  uint64_t writeBudget;
  const char* expect;  // in the error text
};

TEST_F(TextRecordingTest, InjectedFaultsKeepThePreviousFeatureFile) {
  const Fault faults[] = {
      {"open", false, EACCES, 0, 0, 0, 0, "cannot open: Permission denied"},
      {"read at once", false, 0, EIO, 0, 0, 0, "read error: Input/output error"},
      {"read past one block", false, 0, EIO, (1 << 18) + 5, 0, 0, "read error: Input/output error"},
      {"disk full at once", false, 0, 0, 0, ENOSPC, 0, "No space left on device"},
      {"disk full part way", false, 0, 0, 0, ENOSPC, 300000, "No space left on device"},
      {"data set open", true, ENOENT, 0, 0, 0, 0, "cannot open: No such file or directory"},
      {"data set header", true, 0, EIO, 10, 0, 0, "read error: Input/output error"},
      {"data set records", true, 0, EIO, 100000, 0, 0, "read error: Input/output error"},
      {"data set disk full", true, 0, 0, 0, ENOSPC, 200000, "No space left on device"},
  };
  std::string text;
  for (int i = 0; i < 40000; ++i) text += std::to_string(i % 100) + ",1,2,-8192,4,5,6\n";
  std::string dataSet("QK DataSet V1.0.0\0\0\0\x18\0\0\0", 24);
  dataSet += std::string(12 * 40000, '\x01');
  const std::string previous = std::string(kFeatureHeaderStart) + "\nthe previous file\n";
  for (const Fault& f : faults) {
    const std::string in = dir_.file(f.dataSet ? "rec.bin" : "rec.csv");
    const std::string out = dir_.file("rec_JUX.csv");
    WriteFile(in, f.dataSet ? dataSet : text);
    WriteFile(out, previous);
    std::string error;
    {
      testutil::FaultFileSystem faulty;
      faulty.open = {f.openError, in};
      faulty.read = {f.readError, in};
      faulty.readBudget = f.readBudget;
      faulty.write = {f.writeError, out};
      faulty.writeBudget = f.writeBudget;
      testing::internal::CaptureStdout();
      const int result = f.dataSet ? ConvertDataSetFile(in, nullptr, &options_, &error)
                                   : ConvertTextFile(in, nullptr, &options_, &error);
      testing::internal::GetCapturedStdout();
      EXPECT_EQ(result, -1) << f.name;
    }
    EXPECT_NE(error.find(f.expect), std::string::npos) << f.name << ": " << error;
    EXPECT_EQ(ReadFile(out), previous) << f.name;
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) entries += !e.path().empty();
    EXPECT_EQ(entries, 2u) << f.name << ": something was left beside the input and the feature file";
    std::filesystem::remove(in);
  }
}

TEST_F(TextRecordingTest, WrapWarningNamesTheFirstLineAndSuggestsFullRange) {
  options_.seqnoIndex = 1;
  Convert("seqno,ax\n1,0,0,0,0,0,0\n\n2,0,40000,0,0,0,0\n3,-40000,0,0,0,0,0\n");
  EXPECT_EQ(stderr_,
            "brelvik: warning: " + dir_.file("rec.csv") +
                ": 2 value(s) outside -32768..32767 were cut to 16 bits (the first on line 4); FULLRANGE 1 keeps "
                "them whole\n");
  options_.fullRange = 1;
  const auto lines = Lines(Convert("seqno,ax\n1,0,0,0,0,0,0\n\n2,0,40000,0,0,0,0\n3,-40000,0,0,0,0,0\n"));
  EXPECT_EQ(stderr_, "");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].substr(0, 16), "2,0,40000,0,0,0,");
  EXPECT_EQ(lines[3].substr(0, 17), "3,-40000,0,0,0,0,");
}

TEST_F(TextRecordingTest, LeadingBlanksArePassedOverWhenAsked) {
  // Blanks before the data, with CR LF; a line of blanks only; a run of
  // blanks that reaches across the reader's block boundary.
  std::string content = "  \t 1,0,0,8192,0,0,7\r\n   \r\n";
  content += std::string((1 << 18) - content.size() - 3, '#') + "\n";
  content += std::string(10, ' ') + "2,0,0,8192,0,0,8\n";
  const auto plain = Lines(Convert(content));
  EXPECT_EQ(plain.size(), 1u);  // a line that begins with a blank is no data line
  options_.skipLeadingBlanks = 1;
  options_.seqnoIndex = 1;
  const auto lines = Lines(Convert(content));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].substr(0, 15), "1,0,0,8192,0,0,");
  EXPECT_EQ(lines[2].substr(0, 15), "2,0,0,8192,0,0,");
  EXPECT_EQ(stderr_, "");
}

// The warnings that count and locate lines with an empty field or a field
// that is no number: under FEATURESET 1 the rows are those of before, under
// 2 such lines give none.
TEST_F(TextRecordingTest, LinesWithEmptyFieldsOrNoNumbersAreCountedAndLocated) {
  struct Case {
    const char* name;
    int32_t featureSet, fileType;
    std::string content;
    std::vector<std::string> rows;  // the beginning of each row
    std::string warnings;           // after "brelvik: warning: <file>: "
  };
  const std::string recording =
      "seqno,ax,ay,az,gx,gy,gz\n"
      "1,0,0,8192,0,0,0\n"
      "2,0,0,,32000,0,0,5\n"     // az missing, an extra column
      "3,0,NaN,8192,0,0,0\n"
      "4,0,0,8192,0,0,0;\r\n"    // a ';' and CR LF end the line
      "5,0,0,8192,0,0,7,,x\n"    // nothing read after the last value
      "6,0,, ,8192,0,0,0\n"
      "7,0,2.5,8192,0,0,0\n";
  const Case cases[] = {
      {"integers under 1", 1, 1, recording,
       {"0,0,0,8192,0,0,0,", "0,0,0,32000,0,0,5,", "0,0,0,8192,0,0,0,", "0,0,0,8192,0,0,0,", "0,0,0,8192,0,0,7,",
        "0,0,0,8192,0,0,0,", "0,0,2,8192,0,0,0,"},
       "2 data line(s) with an empty field read with the fields after it moved up one place (the first: line 3); "
       "FEATURESET 2 skips such lines\n"
       "2 data line(s) with a field that is not a number or has characters after its number read as 0 or as the "
       "number it begins with (the first: line 4); FEATURESET 2 skips such lines\n"},
      {"integers under 2", 2, 1, recording,
       {"0,0,0,8192,0,0,0,", "1,0,0,8192,0,0,0,", "2,0,0,8192,0,0,7,"},
       "2 data line(s) with an empty field skipped (the first: line 3)\n"
       "2 data line(s) with a field that is not a number or has characters after its number skipped (the first: "
       "line 4)\n"},
      {"reals under 2", 2, 2, recording,
       {"0,0,0,8192,0,0,0,", "1,0,0,8192,0,0,0,", "2,0,0,8192,0,0,7,", "3,0,3,8192,0,0,0,"},
       "2 data line(s) with an empty field skipped (the first: line 3)\n"
       "1 data line(s) with a field that is not a number or has characters after its number skipped (the first: "
       "line 4)\n"},
      {"short lines stay short", 2, 1, "1,2,3\n1,0,0,8192,0,0,0\n1,,\n", {"0,0,0,8192,0,0,0,"},
       "2 data line(s) with fewer than 7 fields skipped\n"},
      {"plain lines: nothing to say", 2, 1, "1,0,0,8192,0,0,0\r\n2, 0 ,\t0,8192,0,0,0 ;\r\n",
       {"0,0,0,8192,0,0,0,", "1,0,0,8192,0,0,0,"}, ""},
  };
  for (const Case& c : cases) {
    options_.featureSet = c.featureSet;
    options_.fileType = c.fileType;
    const auto lines = Lines(Convert(c.content));
    ASSERT_EQ(lines.size(), c.rows.size() + 1) << c.name;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      // The sample's columns: under FEATURESET 2 without time_s, which
      // follows seqno.
      std::string row = lines[i + 1];
      if (c.featureSet == 2) {
        const size_t seqnoEnd = row.find(',');
        row.erase(seqnoEnd, row.find(',', seqnoEnd + 1) - seqnoEnd);
      }
      EXPECT_EQ(row.substr(0, c.rows[i].size()), c.rows[i]) << c.name << ", row " << i + 1;
    }
    std::string want;
    for (size_t start = 0; start < c.warnings.size();) {
      const size_t end = c.warnings.find('\n', start) + 1;
      want += "brelvik: warning: " + dir_.file("rec.csv") + ": " + c.warnings.substr(start, end - start);
      start = end;
    }
    EXPECT_EQ(stderr_, want) << c.name;
  }
}

// Under FEATURESET 1 the warnings add to what was written before, and
// nothing else changes: the feature file of a recording with empty fields
// and junk is the one its lines always gave.
TEST_F(TextRecordingTest, FeatureSetOneWritesTheSameFeatureFileAsBefore) {
  const std::string rows = Convert("1,,100,8192,0,0,0,5\n2,abc,0,8192,0,0,0\n3,0,0,8192,0,0,0\n");
  const std::string plain = Convert("1,100,8192,0,0,0,5\n2,0,0,8192,0,0,0\n3,0,0,8192,0,0,0\n");
  EXPECT_EQ(rows, plain);
}

TEST_F(TextRecordingTest, ByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    int32_t featureSet, skipLeadingBlanks;
    std::string content;
    size_t rows;
    std::string warning;  // after the file name
  };
  const std::string data = "1,0,0,8192,0,0,0\n2,0,0,8192,0,0,0\n";
  const Case cases[] = {
      {"a data line under 1", 1, 0, bom + data, 1,
       "line 1 was skipped: a UTF-8 byte-order mark before it made it no data line (FEATURESET 2 passes over the "
       "mark)"},
      {"a data line under 2", 2, 0, bom + data, 2, ""},
      {"blanks passed over after it, under 1", 1, 1, bom + "  " + data, 1,
       "line 1 was skipped: a UTF-8 byte-order mark before it made it no data line (FEATURESET 2 passes over the "
       "mark)"},
      {"blanks passed over after it, under 2", 2, 1, bom + "  " + data, 2, ""},
      {"a header under 1: nothing lost", 1, 0, bom + "seqno,ax\n" + data, 2, ""},
      {"a header under 2", 2, 0, bom + "seqno,ax\n" + data, 2, ""},
      {"only the first three bytes", 2, 0, bom + bom + data, 1, ""},
  };
  for (const Case& c : cases) {
    options_.featureSet = c.featureSet;
    options_.skipLeadingBlanks = c.skipLeadingBlanks;
    const auto lines = Lines(Convert(c.content));
    EXPECT_EQ(lines.size(), c.rows + 1) << c.name;
    EXPECT_EQ(stderr_, c.warning.empty() ? "" : "brelvik: warning: " + dir_.file("rec.csv") + ": " + c.warning + "\n")
        << c.name;
  }
}

// Data lines from which no sample could be read: the conversion fails,
// names the likely cause and the key or change that would read them, and
// leaves the previous feature file as it was.
TEST_F(TextRecordingTest, NoSampleFromAnyDataLineIsAFailure) {
  struct Case {
    const char* name;
    int32_t featureSet, fileType, skipDataCount;
    std::string content;
    std::string error;
  };
  const Case cases[] = {
      {"';' between the fields", 1, 1, 1, "seq;ax;ay;az;gx;gy;gz\n1;0;0;8192;0;0;0\n2;0;0;8192;0;0;0\n",
       "no sample read from its 2 data line(s): fields are separated by ';', and brelvik separates fields by commas "
       "only (no key changes that): replace each ';' by ','"},
      {"';' and decimal commas", 2, 2, 1, "0,01;0,5;0;1,0;0;0;0\n",
       "no sample read from its 1 data line(s): fields are separated by ';' and the numbers have decimal commas, "
       "and brelvik separates fields by commas and reads decimal points only (no key changes that): replace each "
       "',' by '.', then each ';' by ',', and read the values with FILETYPE 2"},
      {"no leading column", 1, 1, 1, "0,0,8192,0,0,0\n0,0,8192,0,0,1\n",
       "no sample read from its 2 data line(s): its data lines are too short: the first, line 1, holds 6 fields, "
       "and the first field is taken as a leading column: NOLEADINGCOLUMN 1 reads six values from field 1"},
      {"no leading column, several configured", 2, 1, 3, "0,0,8192,0,0,0\n",
       "no sample read from its 1 data line(s): its data lines are too short: the first, line 1, holds 6 fields, "
       "and SKIPDATACOUNT 3 takes the first 3 as leading columns: NOLEADINGCOLUMN 1 reads six values from field 1"},
      {"one leading column fewer", 1, 1, 3, "h\n1,2,0,0,8192,0,0,0\n",
       "no sample read from its 1 data line(s): its data lines are too short: the first, line 2, holds 8 fields, "
       "and SKIPDATACOUNT 3 takes the first 3 as leading columns: SKIPDATACOUNT 2 reads six values from field 3"},
      {"reals read as integers", 2, 1, 1, "0.02,0.5,0,1.0,0,0,0\n",
       "no sample read from its 1 data line(s): the values are real numbers (the first data line, line 1, holds a "
       "decimal point), and FILETYPE 1 reads integers: FILETYPE 2 reads real values"},
      {"no number anywhere", 2, 2, 1, "1,nan,nan,nan,nan,nan,nan\n2,0,,0,0,0,0\n3,1\n",
       "no sample read from its 3 data line(s): 1 with fewer than 7 fields, 1 with an empty field, 1 with a field "
       "that is not a number or has characters after its number (the first: line 1); the keys FILETYPE, "
       "SKIPDATACOUNT and NOLEADINGCOLUMN set the layout that is read"},
      {"too short", 1, 1, 1, "1,2,3\n",
       "no sample read from its 1 data line(s): 1 with fewer than 7 fields (the first: line 1); the keys FILETYPE, "
       "SKIPDATACOUNT and NOLEADINGCOLUMN set the layout that is read"},
  };
  const std::string out = dir_.file("rec_JUX.csv");
  const std::string previous = std::string(kFeatureHeaderStart) + "\nthe previous file\n";
  for (const Case& c : cases) {
    options_.featureSet = c.featureSet;
    options_.fileType = c.fileType;
    options_.skipDataCount = c.skipDataCount;
    WriteFile(out, previous);
    Convert(c.content, -1);
    EXPECT_EQ(error_, c.error) << c.name;
    EXPECT_EQ(stderr_, "") << c.name;
    EXPECT_EQ(ReadFile(out), previous) << c.name;
    std::filesystem::remove(out);
    Convert(c.content, -1);
    EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
  }
  // A recording without any data line is no failure: a header-only feature
  // file and a warning, as ever.
  options_.featureSet = 2;
  EXPECT_EQ(Lines(Convert("seq;ax;ay\n")).size(), 1u);
}

// The sequence numbers the reader hands on, over a recording of 40,000
// samples that the reader takes in several blocks: under FEATURESET 2 the
// sample's index among those read (skipped lines do not count), under 1 0
// or, without a leading column, the index wrapped to 16 bits.
TEST_F(TextRecordingTest, SequenceNumbersCountTheSamplesRead) {
  std::string content = "t,ax,ay,az,gx,gy,gz\n";
  for (int i = 0; i < 40000; ++i) {
    content += "0.02,0,0,8192,0,0," + std::to_string(i % 100) + "\n";
    if (i % 1000 == 0) content += "0.02,0,,8192,0,0,0\n";  // an empty field
    if (i % 1500 == 0) content += "0.02,0,0\n";            // too short
  }
  content += std::string(300000, ' ') + "0.02,0,0,8192,0,0,0\n";  // longer than a block; no data line
  const std::string in = dir_.file("long.csv");
  WriteFile(in, content);
  for (int set : {1, 2}) {
    for (int noLeadingColumn : {0, 1}) {
      ConversionOptions o;
      InitOptions(&o);
      o.fileType = 2;
      o.featureSet = set;
      o.noLeadingColumn = noLeadingColumn;
      std::vector<int64_t> seqnos;
      std::string error;
      testing::internal::CaptureStderr();
      const int result = ReadTextSamples(in, o, [&](const SensorSample& s) { seqnos.push_back(s.seqno); }, &error);
      testing::internal::GetCapturedStderr();
      ASSERT_EQ(result, 0) << error;
      const std::string what =
          "FEATURESET " + std::to_string(set) + ", NOLEADINGCOLUMN " + std::to_string(noLeadingColumn);
      // Under 1 the lines with an empty field are too short with a leading
      // column, and are read with their fields moved up without one.
      const size_t count = set == 1 && noLeadingColumn != 0 ? 40040u : 40000u;
      ASSERT_EQ(seqnos.size(), count) << what;
      for (size_t i = 0; i < seqnos.size(); ++i) {
        const int64_t want = set == 2            ? static_cast<int64_t>(i)
                             : noLeadingColumn ? int64_t{static_cast<int16_t>(static_cast<uint16_t>(i))}
                                               : 0;
        ASSERT_EQ(seqnos[i], want) << what << ", sample " << i;
      }
    }
  }
}

}  // namespace
