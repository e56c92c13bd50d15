// The angles of the research feature set (FEATURESET 2) on recordings of
// known motion made by tools/make_recording (or, at rates that are not
// whole, written here), converted by the program as a user runs it: a still
// sensor in each of the 24 mountings reads its true roll and pitch from the
// first row; a steady turn moves yaw by its angle at 50 to 286 rows a
// second, and at 102.4, 25.6 and 12.5; a gyroscope offset of 2 deg/s leaves
// a still sensor's roll and pitch for a minute; shaking without turning
// leaves them too.
#include <gtest/gtest.h>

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

// The roll, pitch and yaw_diff columns of a feature file, in degrees.
struct Angles {
  std::vector<double> roll, pitch, yawDiff;
};

Angles Convert(const fs::path& dir, const std::string& cnf, const std::string& recording) {
  WriteFile(dir / "brelvik.cnf", cnf + "FEATURESET 2\n");
  Angles a;
  const RunResult run = RunProgram(BRELVIK_PROGRAM, {recording}, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto lines = Lines(ReadFile(dir / (recording.substr(0, recording.rfind('.')) + "_JUX.csv")));
  if (lines.empty()) return a;
  std::map<std::string, size_t> column;
  std::stringstream header(lines[0]);
  size_t i = 0;
  for (std::string name; std::getline(header, name, ',');) column[name] = i++;
  for (size_t row = 1; row < lines.size(); ++row) {
    std::vector<std::string> fields;
    std::stringstream s(lines[row]);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    a.roll.push_back(std::atof(fields.at(column.at("roll")).c_str()));
    a.pitch.push_back(std::atof(fields.at(column.at("pitch")).c_str()));
    a.yawDiff.push_back(std::atof(fields.at(column.at("yaw_diff")).c_str()));
  }
  return a;
}

double Wrapped(double degrees) {
  while (degrees > 180.0) degrees -= 360.0;
  while (degrees <= -180.0) degrees += 360.0;
  return degrees;
}

// A still sensor mounted at roll 20, pitch -35 reads, in its own frame,
// g (sin P, -sin R cos P, -cos R cos P); each of the 24 mountings turns that
// into brelvik's frame, where roll and pitch are those of the turned
// reading.  Every row, from the first, is within 1 degree of them.
TEST(ResearchAttitude, StillSensorInEveryMountingReadsItsTilt) {
  TempDir dir;
  Generate(dir.path() / "still.csv", {"--scenario", "still", "--mount-roll", "20", "--mount-pitch", "-35"});
  const double r = 20.0 * kPi / 180.0, p = -35.0 * kPi / 180.0;
  const double sensor[3] = {std::sin(p), -std::sin(r) * std::cos(p), -std::cos(r) * std::cos(p)};
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  int mountings = 0;
  for (const auto& order : orders) {
    for (int signs = 0; signs < 8; ++signs) {
      const double sign[3] = {signs & 1 ? -1.0 : 1.0, signs & 2 ? -1.0 : 1.0, signs & 4 ? -1.0 : 1.0};
      // Only proper rotations: the permutation's parity times the signs.
      const bool oddOrder = (order[0] == 0 && order[1] == 2) || (order[0] == 1 && order[1] == 0) ||
                            (order[0] == 2 && order[1] == 1);
      if ((oddOrder ? -1.0 : 1.0) * sign[0] * sign[1] * sign[2] < 0) continue;
      ++mountings;
      std::string axes = "AXES ";
      double b[3];
      for (int i = 0; i < 3; ++i) {
        axes += sign[i] > 0 ? "+" : "-";
        axes += static_cast<char>('x' + order[i]);
        b[i] = sign[i] * sensor[order[i]];
      }
      SCOPED_TRACE(axes);
      const double pitch = std::asin(b[0]) * 180.0 / kPi;
      const double roll = std::atan2(-b[1], -b[2]) * 180.0 / kPi;
      const Angles a = Convert(dir.path(), axes + "\n", "still.csv");
      ASSERT_EQ(a.roll.size(), 500u);
      for (size_t i = 0; i < a.roll.size(); ++i) {
        ASSERT_NEAR(Wrapped(a.roll[i] - roll), 0.0, 1.0) << "row " << i;
        ASSERT_NEAR(a.pitch[i], pitch, 1.0) << "row " << i;
      }
    }
  }
  EXPECT_EQ(mountings, 24);
}

// Still 2 s, then turning to the left at 90 deg/s for 2 s, then still:
// the yaw differences from 1.5 s to 5 s add up to -180 at every rate of
// the rows, and roll and pitch stay level.
TEST(ResearchAttitude, TurnMovesYawByItsAngleAtEveryRate) {
  for (int rate : {50, 100, 200, 286}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    TempDir dir;
    Generate(dir.path() / "turn.csv", {"--scenario", "turn", "--rate", std::to_string(rate)});
    const std::string hz = std::to_string(rate);
    const Angles a = Convert(dir.path(), "SAMPLINGFREQUENCY " + hz + "\nATTITUDEFREQUENCY " + hz + "\n", "turn.csv");
    ASSERT_EQ(a.roll.size(), static_cast<size_t>(8 * rate));
    double turned = 0.0;
    for (size_t i = static_cast<size_t>(rate * 3 / 2) + 1; i <= static_cast<size_t>(5 * rate); ++i) {
      turned += a.yawDiff[i];
    }
    EXPECT_NEAR(turned, -180.0, 2.0);
    for (size_t i = 0; i < a.roll.size(); ++i) {
      ASSERT_NEAR(a.roll[i], 0.0, 1.0) << "row " << i;
      ASSERT_NEAR(a.pitch[i], 0.0, 1.0) << "row " << i;
    }
  }
}

// A recording of the generator's turn at a rate in tenths of a row per
// second, which need not be whole (the generator takes whole rates only):
// sample n at n / rate seconds, level and still, turning to the left at 90
// deg/s (-5898 counts on z) from 2 s to 4 s, still again until 8 s; the
// gyroscope off by the generator's default bias, 23, -16 and 10 counts.
std::string TurnRecording(int64_t tenths) {
  std::string text = "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ\n";
  for (int64_t n = 0; n * 10 < 8 * tenths; ++n) {
    const bool turning = n * 10 >= 2 * tenths && n * 10 < 4 * tenths;
    text += std::to_string(n) + ",0,0,-8192,23,-16," + (turning ? "-5888" : "10") + "\n";
  }
  return text;
}

// The same turn at the rates such sensors run at, which are not whole: the
// yaw differences from 1.5 s to 5 s add up to -180 (taken as 102, 25 and 12
// rows a second, they would add up to about 181, 184 and 188), and roll and
// pitch stay level.
TEST(ResearchAttitude, TurnMovesYawByItsAngleAtRatesThatAreNotWhole) {
  for (const int64_t tenths : {1024, 256, 125}) {
    const double rate = static_cast<double>(tenths) / 10.0;
    const std::string hz = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    SCOPED_TRACE("rate " + hz);
    TempDir dir;
    WriteFile(dir.path() / "turn.csv", TurnRecording(tenths));
    const Angles a =
        Convert(dir.path(), "FEATURESET 2\nSAMPLINGFREQUENCY " + hz + "\nATTITUDEFREQUENCY " + hz + "\n", "turn.csv");
    ASSERT_EQ(a.roll.size(), static_cast<size_t>((8 * tenths + 9) / 10));
    double turned = 0.0;
    for (size_t i = static_cast<size_t>(1.5 * rate) + 1; i <= static_cast<size_t>(5 * rate); ++i) {
      turned += a.yawDiff[i];
    }
    EXPECT_NEAR(turned, -180.0, 2.0);
    for (size_t i = 0; i < a.roll.size(); ++i) {
      ASSERT_NEAR(a.roll[i], 0.0, 1.0) << "row " << i;
      ASSERT_NEAR(a.pitch[i], 0.0, 1.0) << "row " << i;
    }
  }
}

// A still sensor whose gyroscope is 2 deg/s off, about one axis or all
// three, level or tilted: roll and pitch stay within 0.5 degrees of the
// truth on every row of a minute.
TEST(ResearchAttitude, GyroscopeOffsetLeavesRollAndPitch) {
  struct Case {
    const char* bias;
    const char* roll;
    const char* pitch;
    double rollDegrees, pitchDegrees;
  };
  const Case cases[] = {{"2,0,0", "0", "0", 0, 0},    {"0,2,0", "0", "0", 0, 0},
                        {"0,0,-2", "0", "0", 0, 0},   {"-2,2,2", "0", "0", 0, 0},
                        {"2,-2,0", "25", "-15", 25, -15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("bias ") + c.bias + ", roll " + c.roll + ", pitch " + c.pitch);
    TempDir dir;
    Generate(dir.path() / "still.csv", {"--scenario", "still", "--samples", "3000", "--gyro-bias", c.bias,
                                        "--mount-roll", c.roll, "--mount-pitch", c.pitch});
    const Angles a = Convert(dir.path(), "", "still.csv");
    ASSERT_EQ(a.roll.size(), 3000u);
    for (size_t i = 0; i < a.roll.size(); ++i) {
      ASSERT_NEAR(a.roll[i], c.rollDegrees, 0.5) << "row " << i;
      ASSERT_NEAR(a.pitch[i], c.pitchDegrees, 0.5) << "row " << i;
    }
  }
}

// Shaken along the forward axis, 2 g at 3 Hz, without turning, level or
// mounted tilted, at 50 and 200 rows a second: roll and pitch stay within
// 3 degrees of the truth on every row.
TEST(ResearchAttitude, ShakingWithoutTurningLeavesRollAndPitch) {
  struct Case {
    int rate;
    const char* roll;
    const char* pitch;
    double rollDegrees, pitchDegrees;
  };
  const Case cases[] = {{50, "0", "0", 0, 0}, {200, "0", "0", 0, 0}, {50, "-20", "10", -20, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + ", roll " + c.roll + ", pitch " + c.pitch);
    TempDir dir;
    Generate(dir.path() / "shake.csv", {"--scenario", "shake", "--rate", std::to_string(c.rate), "--mount-roll",
                                        c.roll, "--mount-pitch", c.pitch});
    const std::string hz = std::to_string(c.rate);
    const Angles a = Convert(dir.path(), "SAMPLINGFREQUENCY " + hz + "\nATTITUDEFREQUENCY " + hz + "\n", "shake.csv");
    ASSERT_EQ(a.roll.size(), static_cast<size_t>(24 * c.rate));
    for (size_t i = 0; i < a.roll.size(); ++i) {
      ASSERT_NEAR(a.roll[i], c.rollDegrees, 3.0) << "row " << i;
      ASSERT_NEAR(a.pitch[i], c.pitchDegrees, 3.0) << "row " << i;
    }
  }
}

}  // namespace
