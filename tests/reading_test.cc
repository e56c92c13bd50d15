// How the program reads text recordings under each feature set, as a user
// runs it: empty fields, fields that are no number, a byte-order mark, real
// values in m/s^2 rounded to counts, and recordings from which no sample can
// be read, alone and in a walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_util.h"

namespace {

using testutil::Fields;
using testutil::Lines;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::RunResult;
using testutil::TempDir;
using testutil::WriteFile;
namespace fs = std::filesystem;

// The progress and configuration lines go to stdout; these tests look at
// the feature file and at stderr.
class ReadingTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args) { return RunProgram(BRELVIK_PROGRAM, args, dir_.path()); }
  void Configure(const std::string& cnf) { WriteFile(dir_.path() / "brelvik.cnf", cnf); }
  std::string Read(const std::string& name) { return ReadFile(dir_.path() / name); }
  void Write(const std::string& name, const std::string& content) { WriteFile(dir_.path() / name, content); }
  TempDir dir_;
};

// A walk with az missing on one line and an extra column after gz: under
// FEATURESET 1 the fields after the gap move up, as they always did, and a
// warning says so; under 2 the line is skipped and never becomes an impact.
TEST_F(ReadingTest, AnEmptyFieldNeverMovesTheFieldsAfterIt) {
  const std::string lines =
      "seqno,ax,ay,az,gx,gy,gz,temp\n"
      "1,0,0,-8192,0,0,0,21\n"
      "2,0,0,,0,0,0,21\n"
      "3,0,0,-8192,0,0,0,21\n";
  Write("walk01.csv", lines);
  // The same recording as FEATURESET 1 has always read it.
  Write("moved.csv", "1,0,0,-8192,0,0,0,21\n2,0,0,0,0,0,21\n3,0,0,-8192,0,0,0,21\n");

  RunResult one = Run({"walk01.csv"});
  ASSERT_EQ(one.status, 0) << one.err;
  RunResult moved = Run({"moved.csv"});
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(Read("walk01_JUX.csv"), Read("moved_JUX.csv"));
  EXPECT_EQ(Fields(Lines(Read("walk01_JUX.csv")).at(2)).at(6), 21) << "gz takes the temperature";
  EXPECT_EQ(one.err,
            "brelvik: warning: walk01.csv: 1 data line(s) with an empty field read with the fields after it moved up "
            "one place (the first: line 3); FEATURESET 2 skips such lines\n");

  Configure("FEATURESET 2\n");
  RunResult two = Run({"walk01.csv"});
  ASSERT_EQ(two.status, 0) << two.err;
  const auto rows = Lines(Read("walk01_JUX.csv"));
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<int> v = Fields(rows[i]);  // seqno, time_s, accX, ...
    EXPECT_EQ(v.at(4), -8192) << rows[i];
    EXPECT_EQ(v.at(7), 0) << rows[i];
  }
  EXPECT_EQ(two.err, "brelvik: warning: walk01.csv: 1 data line(s) with an empty field skipped (the first: line 3)\n");
}

// Fields that are no number, junk after a number and a byte-order mark are
// reported under either set, each kind once, with its first line.
TEST_F(ReadingTest, NoNumbersJunkAndByteOrderMarksAreReported) {
  Write("walk01.csv",
        "\xEF\xBB\xBF"
        "1,0,0,-8192,0,0,0\n"
        "2,0,0,NaN,0,0,0\n"
        "3,0,0,-8192,0,0,0\n"
        "4,0,0,-8192x,0,0,0\n"
        "5,0,0,-8192,0,0,0\r\n");
  RunResult one = Run({"walk01.csv"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(Lines(Read("walk01_JUX.csv")).size(), 5u);
  EXPECT_EQ(one.err,
            "brelvik: warning: walk01.csv: line 1 was skipped: a UTF-8 byte-order mark before it made it no data "
            "line (FEATURESET 2 passes over the mark)\n"
            "brelvik: warning: walk01.csv: 2 data line(s) with a field that is not a number or has characters after "
            "its number read as 0 or as the number it begins with (the first: line 2); FEATURESET 2 skips such "
            "lines\n");

  Configure("FEATURESET 2\n");
  RunResult two = Run({"walk01.csv"});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(Lines(Read("walk01_JUX.csv")).size(), 4u);
  EXPECT_EQ(two.err,
            "brelvik: warning: walk01.csv: 2 data line(s) with a field that is not a number or has characters after "
            "its number skipped (the first: line 2)\n");
}

// The logger profile's factor for m/s^2 is 8192 / 9.80665, held as a
// float: one g times it lies just below 8192, which truncation made 8191
// and rounding makes 8192.
TEST_F(ReadingTest, OneStandardGravityReadsAs8192CountsUnderFeatureSet2) {
  const std::string profile = ReadFile(fs::path(BRELVIK_SOURCE_DIR) / "examples/profiles/logger-100hz/brelvik.cnf");
  ASSERT_NE(profile.find("ACCSCALINGFACTOR 835.35152"), std::string::npos);
  Write("still.csv",
        "time_s,ax,ay,az,gx,gy,gz\n"
        "0.000,0.000,0.000,-9.80665,0.0000,0.0000,0.0000\n"
        "0.010,9.80665,0.000,0.000,0.0000,0.0000,0.0000\n");
  struct Case {
    const char* set;
    int z, x;
    size_t first;  // the column of accX: FEATURESET 2 has time_s after seqno
  };
  for (const Case& c : {Case{"FEATURESET 1\n", -8191, 8191, 1}, Case{"FEATURESET 2\n", -8192, 8192, 2}}) {
    Configure(profile + c.set);
    RunResult r = Run({"still.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Lines(Read("still_JUX.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Fields(rows[1]).at(c.first + 2), c.z) << c.set;
    EXPECT_EQ(Fields(rows[2]).at(c.first), c.x) << c.set;
  }
}

const char kSemicolons[] = "seqno;ax;ay;az;gx;gy;gz\n1;0;0;-8192;0;0;0\n2;0;0;-8192;0;0;0\n";

// A recording whose fields are separated by ';': no sample can be read, so
// the conversion fails and leaves no feature file (a previous one stays as
// it was), under either set.
TEST_F(ReadingTest, SemicolonSeparatedRecordingFailsAndKeepsThePreviousFeatureFile) {
  Write("walk01.csv", kSemicolons);
  const std::string failure =
      "brelvik: walk01.csv: no sample read from its 2 data line(s): fields are separated by ';', and brelvik "
      "separates fields by commas only (no key changes that): replace each ';' by ','\n";
  for (const char* set : {"", "FEATURESET 2\n"}) {
    Configure(set);
    fs::remove(dir_.path() / "walk01_JUX.csv");
    RunResult r = Run({"walk01.csv"});
    EXPECT_EQ(r.status, 2) << set;
    EXPECT_EQ(r.err, failure) << set;
    EXPECT_FALSE(fs::exists(dir_.path() / "walk01_JUX.csv")) << set;

    const std::string previous = "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega\n0,0\n";
    Write("walk01_JUX.csv", previous);
    r = Run({"walk01.csv"});
    EXPECT_EQ(r.status, 2) << set;
    EXPECT_EQ(Read("walk01_JUX.csv"), previous) << set;
  }
  // The same recording with commas converts.
  Write("walk01.csv", "seqno,ax,ay,az,gx,gy,gz\n1,0,0,-8192,0,0,0\n2,0,0,-8192,0,0,0\n");
  RunResult r = Run({"walk01.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(Read("walk01_JUX.csv")).size(), 3u);
}

// A walk started one folder too high, over folders of ';' recordings: every
// file fails, nothing is left behind, and the status is 2.
TEST_F(ReadingTest, WalkOverSemicolonRecordingsLeavesNothingBehind) {
  for (const char* name : {"day1/walk01.csv", "day1/walk02.csv", "day2/walk01.csv"}) {
    fs::create_directories((dir_.path() / name).parent_path());
    Write(name, kSemicolons);
  }
  RunResult r = Run({"-r"});
  EXPECT_EQ(r.status, 2);
  const auto errors = Lines(r.err);
  ASSERT_EQ(errors.size(), 3u) << r.err;
  EXPECT_EQ(errors[0].rfind("brelvik: ./day1/walk01.csv: no sample read from its 2 data line(s): fields are separated "
                            "by ';'",
                            0),
            0u)
      << r.err;
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir_.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3u) << "only the recordings";
}

// Under FEATURESET 2 a data set's sequence number is the record's index,
// whole; under 1 it wraps at 16 bits as it always did.
TEST_F(ReadingTest, DataSetIndexIsWholeUnderFeatureSet2) {
  std::string dataSet("QK DataSet V1.0.0\0\0\0\x18\0\0\0", 24);
  for (int i = 0; i < 70000; ++i) dataSet += std::string("\0\0\0\0\0\xe0\0\0\0\0\0\0", 12);
  Write("walk01.bin", dataSet);
  for (const auto& [set, last] : {std::pair<const char*, int>{"", 69999 - 65536}, {"FEATURESET 2\n", 69999}}) {
    Configure(set);
    RunResult r = Run({"walk01.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Lines(Read("walk01_JUX.csv"));
    ASSERT_EQ(rows.size(), 70001u);
    EXPECT_EQ(Fields(rows.back()).at(0), last) << set;
  }
}

}  // namespace
