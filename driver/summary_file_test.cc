// The summary table: its numbers and quoted names, its rows in order, what
// it refuses to replace, and its writing when the file system fails under
// it (nothing half-written, a previous summary kept, no temporary left).
#include "driver/summary_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/fault_file_system.h"
#include "tests/test_util.h"

namespace {

using testutil::FaultFileSystem;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

// A summary as written, with its line ends as LF: on Windows the program
// writes text lines ending in CR LF, as it does feature files.
std::string Written(const std::filesystem::path& path) {
  std::string text = ReadFile(path);
#ifdef _WIN32
  std::string lf;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  text = lf;
#endif
  return text;
}
namespace fs = std::filesystem;

const std::string kHeaderLine = std::string(kSummaryHeader) + "\n";

TEST(SummaryFieldsTest, NumbersWithFixedDecimals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {1.0, 4, "1.0000"},
      {13.0, 4, "13.0000"},
      {0.0, 3, "0.000"},
      {10.45, 3, "10.450"},
      {92.87, 2, "92.87"},
      {-179.5, 2, "-179.50"},
      {0.125, 2, "0.13"},    // a half, exact in binary: away from zero
      {-0.125, 2, "-0.13"},
      {2.5, 0, "3"},
      {-0.0004, 3, "0.000"},  // rounds to 0: no minus sign
      {-0.0, 2, "0.00"},
      {123456.789, 3, "123456.789"},
      {0.05, 4, "0.0500"},   // the decimals' leading zeros
      {1e300, 3, "4611686018427387.904"},  // held at 2^62 thousandths
      {nan, 3, ""},
      {inf, 2, ""},
      {-inf, 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedDecimals(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(SummaryFieldsTest, NamesQuotedWhereCsvNeedsIt) {
  struct Case {
    std::string name;
    std::string field;
  };
  const Case cases[] = {
      {"SA01/F01_SA01_R01.txt", "SA01/F01_SA01_R01.txt"},
      {" leading blank.csv", " leading blank.csv"},
      {"", ""},
      {"a,b.csv", "\"a,b.csv\""},
      {"say \"hi\".csv", "\"say \"\"hi\"\".csv\""},
      {"line\nbreak.csv", "\"line\nbreak.csv\""},
      {"carriage\rreturn.csv", "\"carriage\rreturn.csv\""},
      {"\"", "\"\"\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.name), c.field) << c.name;
}

RecordingSummary FallSummary() {
  RecordingSummary s;
  s.featureSet = 2;
  s.rows = 1500;
  s.durationSeconds = 15.0;
  s.peakRawAccG = 3.4987;
  s.peakRawAccSeconds = 10.45;
  s.over2gSeconds = 0.05;
  s.minLpfAccG = 0.1234;
  s.longestFallRows = 39;
  s.longestFallSeconds = 0.39;
  s.longestFallStartSeconds = 10.02;
  s.peakRawOmegaDps = 353.41;
  s.rollStartDeg = -0.575;
  s.pitchStartDeg = 0.86;
  s.rollEndDeg = 92.87;
  s.pitchEndDeg = 1.72;
  return s;
}

TEST(SummaryFieldsTest, OneRowPerRecording) {
  EXPECT_EQ(SummaryLine("./fall15.csv", "./fall15_JUX.csv", FallSummary()),
            "./fall15.csv,./fall15_JUX.csv,2,1500,15.000,3.4987,10.450,0.050,0.1234,39,0.390,10.020,353.41,-0.57,0.86,"
            "92.87,1.72\n");
  // A recording without rows: its counts, and empty fields for the rest.
  RecordingSummary empty;
  empty.featureSet = 1;
  EXPECT_EQ(SummaryLine("Readme.txt", "Readme_JUX.csv", empty),
            "Readme.txt,Readme_JUX.csv,1,0,0.000,,,0.000,,0,0.000,,,,,,\n");
  // As many fields as the header has columns.
  const std::string line = SummaryLine("a", "b", FallSummary());
  EXPECT_EQ(std::count(line.begin(), line.end(), ','),
            std::count(kSummaryHeader, kSummaryHeader + sizeof kSummaryHeader, ','));
}

// docs/summary.md shows the header as it is written and describes every
// column (its name in backquotes in the table).
TEST(SummaryFieldsTest, TheDocumentDescribesEveryColumn) {
  const std::string document = ReadFile(fs::path(BRELVIK_SOURCE_DIR) / "docs" / "summary.md");
  EXPECT_NE(document.find("\n" + std::string(kSummaryHeader) + "\n"), std::string::npos);
  const std::string header = kSummaryHeader;
  for (size_t start = 0; start <= header.size();) {
    const size_t comma = std::min(header.find(',', start), header.size());
    const std::string column = header.substr(start, comma - start);
    EXPECT_NE(document.find("`" + column + "`"), std::string::npos) << column;
    start = comma + 1;
  }
}

class SummaryFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  std::string out_ = dir_.file("summary.csv");
  const std::string previous_ = kHeaderLine + "old.csv,old_JUX.csv,1,0,0.000,,,0.000,,0,0.000,,,,,,\n";
};

// The header, then the rows in the order they were added; nothing exists
// before the commit; an earlier summary is replaced.
TEST_F(SummaryFileTest, RowsInTheOrderAdded) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier summary" : "a new file");
    if (earlier) WriteFile(out_, previous_);
    SummaryFile summary;
    std::string error;
    ASSERT_TRUE(summary.Open(out_, &error)) << error;
    summary.Add("b,2.csv", "b,2_JUX.csv", FallSummary());
    summary.Add("a.csv", "a_JUX.csv", RecordingSummary{});
    EXPECT_EQ(summary.rows(), 2);
    EXPECT_EQ(ReadFile(out_), earlier ? previous_ : "") << "written before the commit";
    ASSERT_TRUE(summary.Commit(&error)) << error;
    EXPECT_EQ(Written(out_), kHeaderLine + SummaryLine("b,2.csv", "b,2_JUX.csv", FallSummary()) +
                                  SummaryLine("a.csv", "a_JUX.csv", RecordingSummary{}));
    EXPECT_EQ(Names(), std::vector<std::string>{"summary.csv"});
  }
}

TEST_F(SummaryFileTest, NoRowsGiveTheHeaderAlone) {
  SummaryFile summary;
  std::string error;
  ASSERT_TRUE(summary.Open(out_, &error)) << error;
  ASSERT_TRUE(summary.Commit(&error)) << error;
  EXPECT_EQ(Written(out_), kHeaderLine);
}

// What Open refuses, before anything is converted; what was there stays.
TEST_F(SummaryFileTest, OpenRefusesWhatItMustNotReplace) {
  const std::string recording = "seqno,ax,ay,az,gx,gy,gz\n1,0,0,-8192,0,0,0\n";
  const std::string features = "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc\n";
  struct Case {
    const char* what;
    std::string path;
    std::string content;  // written at path first unless empty
    std::string error;
  };
  const Case cases[] = {
      {"a recording", out_, recording,
       "refusing to replace " + out_ + " by the summary: it exists and is not a summary (its first line does not "
                                       "begin with \"input,output,feature_set,rows,duration_s,\")"},
      {"a feature file", out_, features,
       "refusing to replace " + out_ + " by the summary: it exists and is not a summary (its first line does not "
                                       "begin with \"input,output,feature_set,rows,duration_s,\")"},
      {"a folder", dir_.path().string(), "", "cannot create the summary " + dir_.path().string() + ": it is a folder"},
      {"a name that ends in a separator", dir_.file("sub") + "/", "",
       "cannot create the summary " + dir_.file("sub") + "/: the name ends in a folder, not a file"},
      {"a folder that does not exist", dir_.file("missing") + "/summary.csv", "",
       "cannot create the summary " + dir_.file("missing") + "/summary.csv: its folder " + dir_.file("missing") +
           " does not exist"},
      {"a file taken for a folder", out_ + "/summary.csv", "x",
       "cannot create the summary " + out_ + "/summary.csv: its folder " + out_ + " is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(out_);
    if (!c.content.empty()) WriteFile(out_, c.content);
    SummaryFile summary;
    std::string error;
    EXPECT_FALSE(summary.Open(c.path, &error));
    EXPECT_EQ(error, c.error);
    // Nothing opened: a commit writes nothing either.
    EXPECT_FALSE(summary.Commit(&error));
    if (!c.content.empty()) {
      EXPECT_EQ(ReadFile(out_), c.content);
    }
  }
}

TEST_F(SummaryFileTest, AnEmptyFileMayBeReplaced) {
  WriteFile(out_, "");
  SummaryFile summary;
  std::string error;
  ASSERT_TRUE(summary.Open(out_, &error)) << error;
  ASSERT_TRUE(summary.Commit(&error)) << error;
  EXPECT_EQ(Written(out_), kHeaderLine);
}

// A recording that took the summary's place while the run went on stays.
TEST_F(SummaryFileTest, CommitRefusesWhatAppearedMeanwhile) {
  SummaryFile summary;
  std::string error;
  ASSERT_TRUE(summary.Open(out_, &error)) << error;
  summary.Add("a.csv", "a_JUX.csv", FallSummary());
  const std::string recording = "1,0,0,-8192,0,0,0\n";
  WriteFile(out_, recording);
  EXPECT_FALSE(summary.Commit(&error));
  EXPECT_NE(error.find(out_), std::string::npos) << error;
  EXPECT_EQ(ReadFile(out_), recording);
  EXPECT_EQ(Names(), std::vector<std::string>{"summary.csv"});
}

TEST_F(SummaryFileTest, AbandonWritesNothing) {
  WriteFile(out_, previous_);
  SummaryFile summary;
  std::string error;
  ASSERT_TRUE(summary.Open(out_, &error)) << error;
  summary.Add("a.csv", "a_JUX.csv", FallSummary());
  summary.Abandon();
  EXPECT_FALSE(summary.Commit(&error));
  EXPECT_EQ(error, "no summary was opened");
  EXPECT_EQ(ReadFile(out_), previous_);
  EXPECT_EQ(Names(), std::vector<std::string>{"summary.csv"});
}

// Faults of the file system: whatever fails, the previous summary (or no
// file) stays, no temporary is left, and the error names the file and the
// reason.
TEST_F(SummaryFileTest, FailuresLeaveThePreviousSummary) {
  struct Case {
    const char* what;
    void (*fault)(FaultFileSystem*, const std::string&);
    const char* error;         // % stands for the path
    bool onlyOverAFile;        // the call that fails is made for an existing file alone
  };
  const Case cases[] = {
      {"the file cannot be examined", [](FaultFileSystem* f, const std::string& p) { f->stat = {EACCES, p}; },
       "cannot create the summary %: Permission denied", false},
      {"its start cannot be read", [](FaultFileSystem* f, const std::string& p) { f->readPrefix = {EIO, p}; },
       "cannot create the summary %: Input/output error", true},
      {"no room for the temporary", [](FaultFileSystem* f, const std::string& p) { f->create = {ENOSPC, p}; },
       "cannot create the summary %: No space left on device", false},
      {"the first write fails",
       [](FaultFileSystem* f, const std::string& p) {
         f->write = {ENOSPC, p};
         f->writeBudget = 0;
       },
       "write error on the summary %: No space left on device", false},
      {"a write fails part way",
       [](FaultFileSystem* f, const std::string& p) {
         f->write = {EIO, p};
         f->writeBudget = 200;
       },
       "write error on the summary %: Input/output error", false},
      {"the rename fails", [](FaultFileSystem* f, const std::string& p) { f->commit = {EXDEV, p}; },
       "write error on the summary %: Invalid cross-device link", false},
  };
  for (const bool earlier : {true, false}) {
    for (const Case& c : cases) {
      if (c.onlyOverAFile && !earlier) continue;
      SCOPED_TRACE(std::string(c.what) + (earlier ? ", over an earlier summary" : ", no earlier file"));
      fs::remove(out_);
      if (earlier) WriteFile(out_, previous_);
      std::string error;
      bool ok = false;
      {
        FaultFileSystem faulty;
        c.fault(&faulty, out_);
        SummaryFile summary;
        ok = summary.Open(out_, &error);
        if (ok) {
          for (int i = 0; i < 10; ++i) summary.Add("r" + std::to_string(i) + ".csv", "r_JUX.csv", FallSummary());
          ok = summary.Commit(&error);
        }
      }
      EXPECT_FALSE(ok);
      std::string expected = c.error;
      expected.replace(expected.find('%'), 1, out_);
      EXPECT_EQ(error, expected);
      EXPECT_EQ(Names(), earlier ? std::vector<std::string>{"summary.csv"} : std::vector<std::string>{});
      if (earlier) {
        EXPECT_EQ(ReadFile(out_), previous_);
      }
    }
  }
}

}  // namespace
