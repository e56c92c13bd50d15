// Converting whole text recordings: which lines become rows, line ends,
// long lines, and the warnings about what was passed over.
#include "recordings/text_recording.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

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

}  // namespace
