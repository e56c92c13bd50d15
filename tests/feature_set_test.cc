// The research feature set (FEATURESET 2) as a user meets it: the program
// converts synthetic recordings of known motion, made by
// tools/make_recording, and the feature file must show that motion in the
// set's own terms: a still sensor settled from its first row, the angles of
// a tilted sensor with their documented signs, a steady turn in yaw without
// jumps at +-180, a small gyroscope bias in hundredths of a degree per
// second, the row's time, a plain header that pandas reads by name, and the
// level compensation of a sensor mounted off level.  Feature files of either
// set replace each other; a recording is never replaced.  The first feature
// set's file of the bundled sample stays as it has always been, byte for
// byte.
//
// The conversions ask for feature set 2.  BRELVIK_TEST_FEATURESET=1 in the
// environment makes them ask for the first set instead, to see which checks
// that set fails (all but the ones that name their set).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_util.h"

namespace {

using testutil::Lines;
using testutil::ReadFile;
using testutil::Generate;
using testutil::RunProgram;
using testutil::RunResult;
using testutil::TempDir;
using testutil::WriteFile;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

const char kDefaultHeader[] =
    "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega,fall_counter,roll,pitch,yaw,"
    "acc_diff,omega_diff,roll_diff,pitch_diff,yaw_diff";

int FeatureSetUnderTest() {
  const char* set = std::getenv("BRELVIK_TEST_FEATURESET");
  return set != nullptr && std::string(set) == "1" ? 1 : 2;
}

// A feature file: its header's names (blanks around them taken off) and its
// rows as text.
struct Table {
  std::vector<std::string> names;
  std::map<std::string, size_t> column;
  std::vector<std::vector<std::string>> rows;

  const std::string& Text(size_t row, const std::string& name) const {
    static const std::string missing;
    const auto it = column.find(name);
    EXPECT_NE(it, column.end()) << "no column " << name;
    if (it == column.end() || row >= rows.size() || it->second >= rows[row].size()) return missing;
    return rows[row][it->second];
  }
  // A value as a whole number of hundredths: "-0.5" and "-0.50" are -50,
  // "12" is 1200.
  int64_t Hundredths(size_t row, const std::string& name) const {
    const std::string& text = Text(row, name);
    const bool negative = !text.empty() && text[0] == '-';
    const size_t dot = text.find('.');
    const std::string whole = text.substr(negative ? 1 : 0, dot == std::string::npos ? std::string::npos
                                                                                      : dot - (negative ? 1 : 0));
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    EXPECT_LE(fraction.size(), 2u) << text;
    fraction.resize(2, '0');
    const int64_t value = std::stoll(whole.empty() ? "0" : whole) * 100 + std::stoll(fraction);
    return negative ? -value : value;
  }
  double Value(size_t row, const std::string& name) const { return static_cast<double>(Hundredths(row, name)) / 100.0; }
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

Table ReadTable(const fs::path& path) {
  Table t;
  const auto lines = Lines(ReadFile(path));
  if (lines.empty()) {
    ADD_FAILURE() << "empty feature file " << path;
    return t;
  }
  std::stringstream header(lines[0]);
  for (std::string name; std::getline(header, name, ',');) {
    t.column[Trimmed(name)] = t.names.size();
    t.names.push_back(Trimmed(name));
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> fields;
    std::stringstream s(lines[i]);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    t.rows.push_back(fields);
  }
  return t;
}

struct Conversion {
  RunResult run;
  Table table;
};

// Converts the recording in dir with cnf, plus the feature set line, as
// brelvik.cnf (set 0: the feature set under test).
Conversion Convert(const fs::path& dir, const std::string& cnf, const std::string& recording, int set = 0) {
  WriteFile(dir / "brelvik.cnf", cnf + "FEATURESET " + std::to_string(set == 0 ? FeatureSetUnderTest() : set) + "\n");
  Conversion c;
  c.run = RunProgram(BRELVIK_PROGRAM, {recording}, dir);
  EXPECT_EQ(c.run.status, 0) << c.run.err;
  EXPECT_EQ(c.run.err, "");
  const std::string stem = recording.substr(0, recording.rfind('.'));
  if (c.run.status == 0) c.table = ReadTable(dir / (stem + "_JUX.csv"));
  return c;
}

// make_recording's tilt and gyroscope bias are what its help says: a still
// sensor mounted at roll R and pitch P reads g (sin P, -sin R cos P,
// -cos R cos P), counts of 8192 per g, and its gyroscope reads the bias.
TEST(FeatureSetRecordings, TiltedSensorReadsGravityAsDocumented) {
  struct Case {
    const char* roll;
    const char* pitch;
    double rollDegrees, pitchDegrees;
  };
  const Case cases[] = {{"30", "0", 30, 0}, {"0", "-30", 0, -30}, {"-10.5", "20.25", -10.5, 20.25}, {"170", "80", 170, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("roll ") + c.roll + ", pitch " + c.pitch);
    TempDir dir;
    Generate(dir.path() / "tilt.csv", {"--scenario", "still", "--noise", "0", "--mount-roll", c.roll, "--mount-pitch",
                                       c.pitch, "--gyro-bias", "0.4,-1.5,0"});
    const double r = c.rollDegrees * kPi / 180.0, p = c.pitchDegrees * kPi / 180.0;
    const double want[6] = {8192 * std::sin(p), -8192 * std::sin(r) * std::cos(p), -8192 * std::cos(r) * std::cos(p),
                            0.4 * 65.536, -1.5 * 65.536, 0};
    const auto lines = Lines(ReadFile(dir.path() / "tilt.csv"));
    ASSERT_EQ(lines.size(), 501u);
    for (size_t i = 1; i < lines.size(); ++i) {
      const std::vector<int> v = testutil::Fields(lines[i]);
      ASSERT_EQ(v.size(), 7u);
      for (int k = 0; k < 6; ++k) ASSERT_NEAR(v[k + 1], want[k], 0.5 + 1e-6) << lines[i];
    }
  }
}

// A still, level sensor: settled from the first row (lpf equal to raw, every
// difference 0), never in free fall, level (roll and pitch 0).  The first
// set starts its filters from 0: lpf_acc climbs from 23 to 100 and
// fall_counter counts those rows; it reads pitch -90.
TEST(FeatureSetPhysics, StillLevelSensor) {
  TempDir dir;
  Generate(dir.path() / "still.csv", {"--scenario", "still"});
  const Conversion c = Convert(dir.path(), "", "still.csv");
  const Table& t = c.table;
  ASSERT_EQ(t.rows.size(), 500u);
  EXPECT_EQ(t.Text(0, "lpf_acc"), t.Text(0, "raw_acc"));
  EXPECT_EQ(t.Text(0, "lpf_omega"), t.Text(0, "raw_omega"));
  for (const char* name : {"acc_diff", "omega_diff", "roll_diff", "pitch_diff", "yaw_diff"}) {
    EXPECT_EQ(t.Hundredths(0, name), 0) << name;
  }
  for (size_t i = 0; i < t.rows.size(); ++i) {
    ASSERT_EQ(t.Text(i, "fall_counter"), "0") << "row " << i;
    // Each value carries up to 24 counts (0.003 g) of noise.
    ASSERT_NEAR(t.Value(i, "roll"), 0.0, 0.1) << "row " << i;
    ASSERT_NEAR(t.Value(i, "pitch"), 0.0, 0.1) << "row " << i;
    ASSERT_NEAR(t.Value(i, "raw_acc"), 100.0, 0.5) << "row " << i;
  }
}

// Static tilts of 30 degrees: about x the roll reads it, about y the pitch,
// each with the sign of the turn about its axis (brelvik's x forward, y to
// the right, z down: a positive roll lowers the y axis, a positive pitch
// raises the x axis), once the estimator has turned to gravity (within a
// second; it starts level); the other angle stays level.  The first set
// calls the turn about y roll and the one about x pitch, 90 degrees off.
TEST(FeatureSetPhysics, StaticTiltsReadTheirAngleWithItsSign) {
  struct Case {
    const char* option;
    const char* degrees;
    const char* angle;  // the column that reads the tilt
    const char* other;
    double reads;
  };
  const Case cases[] = {
      {"--mount-roll", "30", "roll", "pitch", 30.0},
      {"--mount-roll", "-30", "roll", "pitch", -30.0},
      {"--mount-pitch", "30", "pitch", "roll", 30.0},
      {"--mount-pitch", "-30", "pitch", "roll", -30.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.degrees);
    TempDir dir;
    Generate(dir.path() / "tilt.csv", {"--scenario", "still", c.option, c.degrees});
    const Conversion conv = Convert(dir.path(), "", "tilt.csv");
    const Table& t = conv.table;
    ASSERT_EQ(t.rows.size(), 500u);
    for (size_t i = 50; i < t.rows.size(); ++i) {
      ASSERT_NEAR(t.Value(i, c.angle), c.reads, 0.5) << "row " << i;
      ASSERT_NEAR(t.Value(i, c.other), 0.0, 2.0) << "row " << i;
    }
  }
}

// Turning to the left at 90 deg/s for 6 s while standing level (brelvik's z
// points down, so the gyroscope reads -90 deg/s on z and yaw falls): yaw
// passes +-180, yet no yaw_diff is a jump, and the
// differences over any 2 s of the turn add up to -180.  The first set's
// yaw_diff jumps by about 358 where yaw passes +-180.
TEST(FeatureSetPhysics, SteadyTurnAboutZ) {
  TempDir dir;
  Generate(dir.path() / "turn.csv", {"--scenario", "turn", "--turn-s", "6"});
  const Conversion c = Convert(dir.path(), "", "turn.csv");
  const Table& t = c.table;
  ASSERT_EQ(t.rows.size(), 600u) << "still 2 s, turning 6 s, still 4 s, at 50 rows per second";
  int crossings = 0;
  for (size_t i = 0; i < t.rows.size(); ++i) {
    ASSERT_LE(std::fabs(t.Value(i, "yaw_diff")), 10.0) << "row " << i;
    if (i > 0 && std::fabs(t.Value(i, "yaw") - t.Value(i - 1, "yaw")) > 180.0) ++crossings;
  }
  for (size_t i = 0; i < t.rows.size(); ++i) {
    ASSERT_NEAR(t.Value(i, "roll"), 0.0, 2.0) << "row " << i;
    ASSERT_NEAR(t.Value(i, "pitch"), 0.0, 2.0) << "row " << i;
  }
  EXPECT_GE(crossings, 1) << "yaw passes +-180 during 540 degrees of turning";
  // The turn lasts from 2 s to 8 s: every window of 2 s from 3 s to 6 s on.
  for (size_t start = 150; start <= 300; start += 50) {
    double sum = 0.0;
    for (size_t i = start + 1; i <= start + 100; ++i) sum += t.Value(i, "yaw_diff");
    EXPECT_NEAR(sum, -180.0, 5.0) << "from row " << start;
  }
}

// A still sensor whose gyroscope is off by a fraction of a degree per
// second reads that offset in hundredths, rounded to the nearest (0.4 deg/s
// is 26 counts, 0.3967 deg/s: 0.40), on every row, filtered or not.  The
// first set writes 0.
TEST(FeatureSetPhysics, GyroscopeBiasReadsInHundredths) {
  struct Case {
    const char* bias;
    const char* reads;
  };
  const Case cases[] = {
      {"0.4,0,0", "0.40"},
      {"0,0,-0.4", "0.40"},
      {"0.24,0.32,0", "0.40"},        // 16 and 21 counts: 0.4029
      {"0.35,-0.25,0.15", "0.45"},    // the default: 23, -16 and 10 counts, 0.4539
      {"0.1,0,0", "0.11"},            // 7 counts: 0.1068
      {"0.09,0,0", "0.09"},           // 6 counts: 0.0916
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bias);
    TempDir dir;
    Generate(dir.path() / "bias.csv", {"--scenario", "still", "--noise", "0", "--gyro-bias", c.bias});
    const Conversion conv = Convert(dir.path(), "", "bias.csv");
    ASSERT_EQ(conv.table.rows.size(), 500u);
    for (size_t i = 0; i < conv.table.rows.size(); ++i) {
      ASSERT_EQ(conv.table.Text(i, "raw_omega"), c.reads) << "row " << i;
      ASSERT_EQ(conv.table.Text(i, "lpf_omega"), c.reads) << "row " << i;
      ASSERT_EQ(conv.table.Text(i, "raw_acc"), "100.00") << "row " << i;
    }
  }
}

// ROLLPITCHCOMPENSATION levels a sensor mounted 10 degrees off in both roll
// and pitch: from the row after it learns its offsets (row 51) on, roll and
// pitch read level, during a half turn too (a turn about the vertical leaves
// roll and pitch as they are); yaw is not touched.  The first set learns
// only angles near 0, and its pitch of a level sensor is -90: it levels
// neither.
TEST(FeatureSetPhysics, CompensationLevelsASensorMountedOff) {
  TempDir dir;
  Generate(dir.path() / "off.csv", {"--scenario", "turn", "--mount-roll", "10", "--mount-pitch", "10"});
  const Conversion plain = Convert(dir.path(), "", "off.csv");
  const Conversion levelled = Convert(dir.path(), "ROLLPITCHCOMPENSATION 1\n", "off.csv");
  ASSERT_EQ(plain.table.rows.size(), 400u);
  ASSERT_EQ(levelled.table.rows.size(), 400u);
  for (size_t i = 51; i < 400; ++i) {
    ASSERT_NEAR(levelled.table.Value(i, "roll"), 0.0, 0.5) << "row " << i;
    ASSERT_NEAR(levelled.table.Value(i, "pitch"), 0.0, 0.5) << "row " << i;
    ASSERT_EQ(levelled.table.Text(i, "yaw"), plain.table.Text(i, "yaw")) << "row " << i;
  }
  for (size_t i = 50; i < 400; ++i) {
    ASSERT_NEAR(plain.table.Value(i, "roll"), 10.0, 0.5) << "row " << i;
    ASSERT_NEAR(plain.table.Value(i, "pitch"), 10.0, 0.5) << "row " << i;
  }
  EXPECT_NEAR(levelled.table.Value(399, "yaw") - levelled.table.Value(50, "yaw"), -180.0, 5.0);
}

// time_s: the row's index among the rows kept over the rows' rate
// (SAMPLINGFREQUENCY, after RESAMPLECOUNT), six decimals at most, rounded,
// trailing zeros and a trailing point dropped.
TEST(FeatureSetFile, TimeColumn) {
  struct Case {
    const char* what;
    const char* recordingRate;
    std::string cnf;
    int rowsPerSecond;
    size_t rows;
    std::map<size_t, std::string> some;  // rows whose text is known
  };
  const Case cases[] = {
      {"50 rows per second", "50", "", 50, 500, {{0, "0"}, {1, "0.02"}, {5, "0.1"}, {50, "1"}, {75, "1.5"}, {499, "9.98"}}},
      {"30 rows per second", "30", "SAMPLINGFREQUENCY 30\nATTITUDEFREQUENCY 30\n", 30, 300,
       {{0, "0"}, {1, "0.033333"}, {2, "0.066667"}, {3, "0.1"}, {30, "1"}, {31, "1.033333"}, {299, "9.966667"}}},
      {"100 Hz, every second sample kept", "100", "RESAMPLECOUNT 2\n", 50, 500,
       {{0, "0"}, {1, "0.02"}, {50, "1"}, {499, "9.98"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Generate(dir.path() / "still.csv", {"--scenario", "still", "--rate", c.recordingRate});
    const Conversion conv = Convert(dir.path(), c.cnf, "still.csv");
    const Table& t = conv.table;
    ASSERT_EQ(t.rows.size(), c.rows);
    for (const auto& [row, text] : c.some) EXPECT_EQ(t.Text(row, "time_s"), text) << "row " << row;
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const std::string& text = t.Text(i, "time_s");
      const size_t dot = text.find('.');
      if (dot != std::string::npos) {
        ASSERT_LE(text.size() - dot - 1, 6u) << text;
        ASSERT_NE(text.back(), '0') << text;
        ASSERT_NE(text.back(), '.') << text;
      }
      ASSERT_NEAR(std::stod(text), static_cast<double>(i) / c.rowsPerSecond, 5.000001e-7) << "row " << i;
    }
  }
}

// At the rates such sensors run at, which are not whole (the recordings
// written here: the generator takes whole rates only): time_s is the row's
// index over the rate as configured, 1 / 102.4 = 0.009765625 s written
// 0.009766 and 512 rows 5 s, 1 / 25.6 = 0.0390625 s rounded up to 0.039063;
// and a still, level sensor reads 1 g in lpf_acc and raw_acc on every row,
// never a free fall.
TEST(FeatureSetFile, StillSensorAtRatesThatAreNotWhole) {
  struct Case {
    const char* rate;
    size_t rows;
    std::map<size_t, std::string> some;  // rows whose time is known
  };
  const Case cases[] = {
      {"102.4", 1030, {{0, "0"}, {1, "0.009766"}, {2, "0.019531"}, {4, "0.039063"}, {512, "5"}, {1024, "10"},
                       {1025, "10.009766"}}},
      {"25.6", 300, {{1, "0.039063"}, {2, "0.078125"}, {3, "0.117188"}, {128, "5"}, {256, "10"}}},
      {"12.5", 150, {{1, "0.08"}, {5, "0.4"}, {25, "2"}, {149, "11.92"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("rate ") + c.rate);
    TempDir dir;
    std::string recording = "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ\n";
    for (size_t n = 0; n < c.rows; ++n) recording += std::to_string(n) + ",0,0,-8192,0,0,0\n";
    WriteFile(dir.path() / "still.csv", recording);
    const std::string rate = c.rate;
    const Conversion conv = Convert(
        dir.path(), "FEATURESET 2\nSAMPLINGFREQUENCY " + rate + "\nATTITUDEFREQUENCY " + rate + "\n", "still.csv", 2);
    const Table& t = conv.table;
    ASSERT_EQ(t.rows.size(), c.rows);
    for (const auto& [row, text] : c.some) EXPECT_EQ(t.Text(row, "time_s"), text) << "row " << row;
    for (size_t i = 0; i < t.rows.size(); ++i) {
      ASSERT_NEAR(std::stod(t.Text(i, "time_s")), static_cast<double>(i) / std::stod(rate), 5.000001e-7) << "row " << i;
      ASSERT_EQ(t.Text(i, "raw_acc"), "100.00") << "row " << i;
      ASSERT_EQ(t.Text(i, "lpf_acc"), "100.00") << "row " << i;
      ASSERT_EQ(t.Text(i, "fall_counter"), "0") << "row " << i;
    }
  }
}

// The header names every column plainly, the optional groups as the flags
// select them; every row has as many fields.
TEST(FeatureSetFile, PlainHeader) {
  struct Case {
    std::string cnf;
    std::string header;
  };
  const std::string fixed =
      "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega,fall_counter,roll,pitch,yaw";
  const Case cases[] = {
      {"", kDefaultHeader},
      {"RMSDIFFOUT 0\n", fixed + ",roll_diff,pitch_diff,yaw_diff"},
      {"POSTUREDIFFOUT 0\n", fixed + ",acc_diff,omega_diff"},
      {"RMSDIFFOUT 0\nPOSTUREDIFFOUT 0\n", fixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cnf);
    TempDir dir;
    Generate(dir.path() / "walk.csv", {"--scenario", "walk", "--samples", "100"});
    WriteFile(dir.path() / "brelvik.cnf", c.cnf + "FEATURESET " + std::to_string(FeatureSetUnderTest()) + "\n");
    const RunResult r = RunProgram(BRELVIK_PROGRAM, {"walk.csv"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(ReadFile(dir.path() / "walk_JUX.csv"));
    ASSERT_EQ(lines.size(), 101u);
    EXPECT_EQ(lines[0], c.header);
    const size_t fields = static_cast<size_t>(std::count(c.header.begin(), c.header.end(), ',')) + 1;
    for (size_t i = 1; i < lines.size(); ++i) {
      ASSERT_EQ(static_cast<size_t>(std::count(lines[i].begin(), lines[i].end(), ',')) + 1, fields) << lines[i];
    }
  }
}

// pandas.read_csv(path), without options, reads every column by its name,
// as numbers.  Skipped where the Python found at configuration has no pandas.
TEST(FeatureSetFile, PandasReadsEveryColumnByName) {
  const std::string python = BRELVIK_PYTHON;
  if (python.empty()) GTEST_SKIP() << "no Python 3 interpreter was found at configuration";
  TempDir dir;
  if (RunProgram(python, {"-c", "import pandas"}, dir.path()).status != 0) {
    GTEST_SKIP() << python << " has no pandas (apt-get install python3-pandas)";
  }
  Generate(dir.path() / "fall.csv", {"--scenario", "fall15"});
  const Conversion c = Convert(dir.path(), "", "fall.csv");
  int64_t mostFalling = 0;
  for (size_t i = 0; i < c.table.rows.size(); ++i) {
    mostFalling = std::max<int64_t>(mostFalling, std::stoll(c.table.Text(i, "fall_counter")));
  }
  ASSERT_GT(mostFalling, 10) << "the fall is seen";
  const char* script =
      "import sys, pandas\n"
      "t = pandas.read_csv(sys.argv[1])\n"
      "print(','.join(t.columns))\n"
      "print(len(t), t['fall_counter'].max(), t['fall_counter'].dtype.kind, t['roll'].dtype.kind,\n"
      "      all(t[c].dtype.kind in 'if' for c in t.columns), t['time_s'].iloc[-1])\n";
  const RunResult r = RunProgram(python, {"-c", script, "fall_JUX.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kDefaultHeader) + "\n750 " + std::to_string(mostFalling) + " i f True 14.98\n");
}

// A feature file of either set is replaced by one of either, also when it is
// written in place (a folder that takes no new file); a recording is never
// replaced, not even one whose header begins like the research set's.
TEST(FeatureSetFile, FeatureFilesOfEitherSetReplaceEachOtherAndRecordingsNever) {
  TempDir dir;
  Generate(dir.path() / "a.csv", {"--scenario", "still", "--samples", "20"});
  const std::string recording = ReadFile(dir.path() / "a.csv");
  auto header = [&](const fs::path& file) { return Lines(ReadFile(file)).at(0); };
  const std::string firstSetHeader =
      "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega, fall_counter, roll, pitch, yaw, "
      "acc_diff, omega_diff, roll_diff, pitch_diff, yaw_diff";
  for (int set : {2, 1, 2, 1}) {
    SCOPED_TRACE("feature set " + std::to_string(set));
    WriteFile(dir.path() / "brelvik.cnf", "FEATURESET " + std::to_string(set) + "\n");
    const RunResult r = RunProgram(BRELVIK_PROGRAM, {"a.csv"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(header(dir.path() / "a_JUX.csv"), set == 2 ? kDefaultHeader : firstSetHeader);
    EXPECT_EQ(Lines(ReadFile(dir.path() / "a_JUX.csv")).size(), 21u);
  }

  // Files that are no feature file, whatever set is in force.
  struct Kept {
    const char* what;
    std::string text;
  };
  const Kept kept[] = {
      {"a recording", recording},
      {"a recording with a time column", "seqno,time_s,ax,ay,az,gx,gy,gz\n0,0,1,2,3,4,5,6\n"},
      {"a recording named like the research set's first columns",
       "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ\n0,0,1,2,3,4,5,6\n"},
      {"the first set's names cut short", "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc\n"},
  };
  for (int set : {1, 2}) {
    WriteFile(dir.path() / "brelvik.cnf", "FEATURESET " + std::to_string(set) + "\n");
    for (const Kept& k : kept) {
      SCOPED_TRACE(std::string(k.what) + ", feature set " + std::to_string(set));
      WriteFile(dir.path() / "b.csv", k.text);
      const RunResult r = RunProgram(BRELVIK_PROGRAM, {"a.csv", "b.csv"}, dir.path());
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("refusing to replace b.csv: it exists and is not a feature file"), std::string::npos)
          << r.err;
      EXPECT_EQ(ReadFile(dir.path() / "b.csv"), k.text);
    }
  }

  // Written in place: the folder takes no new file, the file may be written.
  fs::create_directory(dir.path() / "ro");
  WriteFile(dir.path() / "ro" / "out_JUX.csv", "");
  const testutil::RunOptions as = testutil::AsUserWithPermissions(dir.path());
  fs::permissions(dir.path() / "ro", fs::perms(0555));
  if (as.uid < 0 && access((dir.path() / "ro").c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not apply";
  for (int set : {2, 1, 2}) {
    SCOPED_TRACE("in place, feature set " + std::to_string(set));
    WriteFile(dir.path() / "brelvik.cnf", "FEATURESET " + std::to_string(set) + "\n");
    const RunResult r = RunProgram(BRELVIK_PROGRAM, {"a.csv", "ro/out_JUX.csv"}, dir.path(), as);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(header(dir.path() / "ro" / "out_JUX.csv"), set == 2 ? kDefaultHeader : firstSetHeader);
  }
  WriteFile(dir.path() / "ro" / "out_JUX.csv", kept[2].text);
  const RunResult r = RunProgram(BRELVIK_PROGRAM, {"a.csv", "ro/out_JUX.csv"}, dir.path(), as);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(ReadFile(dir.path() / "ro" / "out_JUX.csv"), kept[2].text);
}

// 64-bit FNV-1a: a digest of a whole file for the comparison below.
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The default feature set writes the bundled sample's feature file exactly
// as it always has: the same 191,000 bytes (their digest, and a few rows as
// text).
TEST(FirstFeatureSet, BundledSampleConvertsAsItAlwaysHas) {
  TempDir dir;
  const fs::path examples = fs::path(BRELVIK_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "fall_sample.csv", dir.path() / "fall_sample.csv");
  fs::copy_file(examples / "brelvik.cnf", dir.path() / "brelvik.cnf");
  const RunResult r = RunProgram(BRELVIK_PROGRAM, {"fall_sample.csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string features = ReadFile(dir.path() / "fall_sample_JUX.csv");
  const auto lines = Lines(features);
  ASSERT_EQ(lines.size(), 3001u);
  EXPECT_EQ(lines[1], "0,115,80,-8189,40,-29,-3,23,99,0,0,1,0,-90,0,23,0,0,-90,0");
  EXPECT_EQ(lines[2221], "2220,1228,-12303,2455,3947,2610,-1300,45,153,78,74,20,1,-2,0,33,-31,0,2,0");
  EXPECT_EQ(lines[3000], "2999,255,-8185,411,29,-19,-7,100,100,0,0,0,1,2,0,1,0,0,0,0");
  EXPECT_EQ(features.size(), 191000u);
  EXPECT_EQ(Fnv1a(features), 0x2847768634eb20acull);
}

}  // namespace
