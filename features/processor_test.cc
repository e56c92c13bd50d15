// The sample processor: filter response, magnitudes, free-fall counter,
// differences, decimation, frequency fall-back and the header's groups; and
// the same for the research feature set, with its settled start, its
// two-decimal values, its whole sequence numbers and its time column.
#include "features/processor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "features/stages.h"
#include "tests/test_util.h"

namespace {

using testutil::Fields;
using testutil::Lines;
using testutil::ReadFile;
using testutil::TempDir;

class ProcessorTest : public ::testing::Test {
 protected:
  ProcessorTest() { InitOptions(&options_); }

  // Runs the samples through a processor; returns the file's lines.
  std::vector<std::string> Run(const std::vector<SensorSample>& samples) {
    const std::string out = dir_.file("out_JUX.csv");
    SampleProcessor p;
    std::string error;
    EXPECT_EQ(OpenProcessor(&p, &options_, out, &error), 0) << error;
    for (const SensorSample& s : samples) EXPECT_EQ(ProcessSample(&p, &s), 0);
    EXPECT_EQ(CloseProcessor(&p, &error), 0) << error;
    return Lines(ReadFile(out));
  }

  // Column of every row (the header is skipped).
  static std::vector<int> Column(const std::vector<std::string>& lines, size_t column) {
    std::vector<int> values;
    for (size_t i = 1; i < lines.size(); ++i) values.push_back(Fields(lines[i]).at(column));
    return values;
  }

  static std::vector<SensorSample> Still(int n, int16_t gyroX = 0) {
    return std::vector<SensorSample>(static_cast<size_t>(n), SensorSample{0, 0, 0, 8192, gyroX, 0, 0});
  }

  ConversionOptions options_;
  TempDir dir_;
};

// Columns with the default options.
enum { kSeqno, kAccX, kAccY, kAccZ, kGyroX, kGyroY, kGyroZ, kLpfAcc, kRawAcc, kLpfOmega, kRawOmega,
       kFallCounter, kRoll, kPitch, kYaw, kAccDiff, kOmegaDiff, kRollDiff, kPitchDiff, kYawDiff };

const char kDefaultHeaderTail[] =
    ", fall_counter, roll, pitch, yaw, acc_diff, omega_diff, roll_diff, pitch_diff, yaw_diff";

TEST_F(ProcessorTest, StepResponseOfTheFilterAtRest) {
  const auto lines = Run(Still(30));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], std::string(kFeatureHeaderStart) + kDefaultHeaderTail);
  const std::vector<int> lpf = Column(lines, kLpfAcc);
  const std::vector<int> expectStart = {23, 60, 79, 89, 94, 97, 98};
  EXPECT_EQ(std::vector<int>(lpf.begin(), lpf.begin() + 7), expectStart);
  for (int row = 8; row <= 23; ++row) EXPECT_EQ(lpf[row - 1], 99) << "row " << row;
  for (int row = 24; row <= 30; ++row) EXPECT_EQ(lpf[row - 1], 100) << "row " << row;

  const std::vector<int> fall = Column(lines, kFallCounter);
  EXPECT_EQ(std::vector<int>(fall.begin(), fall.begin() + 4), (std::vector<int>{1, 2, 0, 0}));
  const std::vector<int> diff = Column(lines, kAccDiff);
  EXPECT_EQ(std::vector<int>(diff.begin(), diff.begin() + 9), (std::vector<int>{23, 37, 19, 10, 5, 3, 1, 1, 0}));
  for (int v : Column(lines, kRawAcc)) EXPECT_EQ(v, 100);
  for (int v : Column(lines, kLpfOmega)) EXPECT_EQ(v, 0);
  for (int v : Column(lines, kRawOmega)) EXPECT_EQ(v, 0);
  for (int v : Column(lines, kOmegaDiff)) EXPECT_EQ(v, 0);
  // Lying flat: the orientation stays the identity, roll 0, pitch -90, yaw 0.
  EXPECT_EQ(lines[1], "0,0,0,8192,0,0,0,23,100,0,0,1,0,-90,0,23,0,0,-90,0");
  EXPECT_EQ(lines[2], "0,0,0,8192,0,0,0,60,100,0,0,2,0,-90,0,37,0,0,0,0");
}

TEST_F(ProcessorTest, AngularRateFollowsTheSameFilter) {
  const auto lines = Run(Still(10, 6554));
  for (int v : Column(lines, kRawOmega)) EXPECT_EQ(v, 100);
  const std::vector<int> lpf = Column(lines, kLpfOmega);
  EXPECT_EQ(std::vector<int>(lpf.begin(), lpf.begin() + 3), (std::vector<int>{23, 60, 79}));
  EXPECT_EQ(Column(lines, kOmegaDiff)[0], 23);  // the first row's difference is its own value
}

TEST_F(ProcessorTest, DifferencesUseTheRowBeforeAcrossTheRingWrap) {
  // A ramp of lpf values long enough to wrap the 64-slot history twice.
  std::vector<SensorSample> samples;
  for (int i = 0; i < 200; ++i) samples.push_back({0, 0, 0, static_cast<int16_t>(i * 100), 0, 0, 0});
  const auto lines = Run(samples);
  const std::vector<int> lpf = Column(lines, kLpfAcc);
  const std::vector<int> diff = Column(lines, kAccDiff);
  EXPECT_EQ(diff[0], lpf[0]);
  for (size_t i = 1; i < lpf.size(); ++i) EXPECT_EQ(diff[i], lpf[i] - lpf[i - 1]) << "row " << i + 1;
}

TEST_F(ProcessorTest, Decimation) {
  struct Case {
    int32_t resampleCount;
    std::vector<int> lpfAcc;
  };
  const Case cases[] = {
      {3, {23, 60, 79, 89}},  // samples 1, 4, 7 and 10; the filter advances only on those
      {0, {23, 60, 79, 89, 94, 97, 98, 99, 99, 99}},
      {-2, {23, 60, 79, 89, 94, 97, 98, 99, 99, 99}},
      {1, {23, 60, 79, 89, 94, 97, 98, 99, 99, 99}},  // 1 keeps every sample, as 0 does
      {20, {23}},
  };
  for (const Case& c : cases) {
    InitOptions(&options_);
    options_.resampleCount = c.resampleCount;
    EXPECT_EQ(Column(Run(Still(10)), kLpfAcc), c.lpfAcc) << "resampleCount " << c.resampleCount;
  }
}

// Counters past 2^31 samples (124 days at 200 Hz): decimation goes on
// keeping every N-th sample, the level window is not entered again, and
// fall_counter stops at its largest value instead of wrapping.
TEST_F(ProcessorTest, CountersGoOnPastTwoToTheThirtyFirst) {
  const std::string out = dir_.file("out_JUX.csv");
  options_.resampleCount = 2;
  options_.rollPitchCompensation = 1;
  options_.fallStartThreshold = 200;  // every row counts as free fall
  SampleProcessor p;
  std::string error;
  ASSERT_EQ(OpenProcessor(&p, &options_, out, &error), 0) << error;
  p.decimationCounter = INT32_MAX - 2;
  p.rowCount = INT32_MAX - 1;
  p.fallCounter = INT32_MAX - 1;
  const std::vector<SensorSample> samples = Still(8);
  for (const SensorSample& s : samples) EXPECT_EQ(ProcessSample(&p, &s), 0);
  EXPECT_EQ(p.rowCount, int64_t{INT32_MAX} + 3);
  ASSERT_EQ(CloseProcessor(&p, &error), 0) << error;
  const auto lines = Lines(ReadFile(out));
  ASSERT_EQ(lines.size(), 5u) << "every second sample is a row";
  EXPECT_EQ(Column(lines, kFallCounter), (std::vector<int>{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}));
}

TEST_F(ProcessorTest, SamplingFrequencyFallBackChangesTheCallersRecord) {
  options_.samplingFrequency = 0;
  options_.cutOffFrequency = 40;
  const auto lines = Run(Still(3));
  EXPECT_EQ(Column(lines, kLpfAcc), (std::vector<int>{23, 60, 79}));
  EXPECT_EQ(options_.samplingFrequency, 50);
  EXPECT_EQ(options_.cutOffFrequency, 5);
}

TEST_F(ProcessorTest, CutOffZeroHoldsTheFilteredValuesAtZero) {
  options_.cutOffFrequency = 0;
  const auto lines = Run(Still(5, 6554));
  EXPECT_EQ(Column(lines, kLpfAcc), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Column(lines, kLpfOmega), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Column(lines, kFallCounter), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ProcessorTest, NegativeCutOffIsRefusedBeforeAnythingIsCreated) {
  options_.cutOffFrequency = -5;
  SampleProcessor p;
  std::string error;
  EXPECT_EQ(OpenProcessor(&p, &options_, dir_.file("out_JUX.csv"), &error), -1);
  EXPECT_NE(error.find("unstable"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("out_JUX.csv")));
}

TEST_F(ProcessorTest, NegativeValuesAndMagnitudesIndependentOfSign) {
  const auto lines = Run({{-5, -8192, 0, 0, -6554, 0, 0}, {7, 8192, 0, 0, 6554, 0, 0}});
  EXPECT_EQ(lines[1].substr(0, 22), "-5,-8192,0,0,-6554,0,0");
  EXPECT_EQ(Column(lines, kRawAcc), (std::vector<int>{100, 100}));
  EXPECT_EQ(Column(lines, kRawOmega), (std::vector<int>{100, 100}));
}

TEST_F(ProcessorTest, HeaderAndRowGroupsFollowTheFlags) {
  struct Case {
    int32_t fallCounterOut, postureOut, rmsDiffOut, postureDiffOut;
    const char* headerTail;
    const char* row2Tail;  // after raw_omega, on the second row
  };
  const Case cases[] = {
      {1, 1, 1, 1, kDefaultHeaderTail, ",2,0,-90,0,37,0,0,0,0"},
      {0, 1, 1, 1, ", roll, pitch, yaw, acc_diff, omega_diff, roll_diff, pitch_diff, yaw_diff", ",0,-90,0,37,0,0,0,0"},
      {1, 0, 1, 1, ", fall_counter, acc_diff, omega_diff, roll_diff, pitch_diff, yaw_diff", ",2,37,0,0,0,0"},
      {1, 1, 0, 1, ", fall_counter, roll, pitch, yaw, roll_diff, pitch_diff, yaw_diff", ",2,0,-90,0,0,0,0"},
      {1, 1, 1, 0, ", fall_counter, roll, pitch, yaw, acc_diff, omega_diff", ",2,0,-90,0,37,0"},
      {0, 0, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    InitOptions(&options_);
    options_.fallCounterOut = c.fallCounterOut;
    options_.postureOut = c.postureOut;
    options_.rmsDiffOut = c.rmsDiffOut;
    options_.postureDiffOut = c.postureDiffOut;
    const auto lines = Run(Still(2));
    EXPECT_EQ(lines[0], std::string(kFeatureHeaderStart) + c.headerTail);
    EXPECT_EQ(lines[2], std::string("0,0,0,8192,0,0,0,60,100,0,0") + c.row2Tail);
  }
}

TEST_F(ProcessorTest, NoSamplesGivesTheHeaderAlone) {
  const auto lines = Run({});
  ASSERT_EQ(lines.size(), 1u);
}

TEST_F(ProcessorTest, FallCounterThresholdIsStrict) {
  options_.fallStartThreshold = 79;
  // Row 3's lpf_acc is exactly 79: not above the threshold, so it counts.
  EXPECT_EQ(Column(Run(Still(4)), kFallCounter), (std::vector<int>{1, 2, 3, 0}));
}

// The mounting is applied to acceleration and angular rate alike, before
// anything else: the raw columns show the remapped values.
TEST_F(ProcessorTest, AxesRemapBothSensorsAndShowInTheRawColumns) {
  struct AxesCase {
    const char* name;
    AxisMap map;
    bool wide;
    SensorSample in;
    SensorSample out;
  };
  const AxesCase cases[] = {
      {"identity", {{0, 1, 2}, {1, 1, 1}}, false, {5, 1, 2, 3, 4, 5, 6}, {5, 1, 2, 3, 4, 5, 6}},
      {"y vertical onto z", {{0, 2, 1}, {1, -1, 1}}, false, {0, 10, -8192, 30, 40, 50, 60},
       {0, 10, -30, -8192, 40, -60, 50}},
      {"quarter turn about z", {{1, 0, 2}, {-1, 1, 1}}, false, {0, 1, 2, 3, 4, 5, 6}, {0, -2, 1, 3, -5, 4, 6}},
      {"negation saturates at 16 bits", {{0, 1, 2}, {-1, -1, 1}}, false, {0, -32768, 32767, 0, -32768, -1, 0},
       {0, 32767, -32767, 0, 32767, 1, 0}},
      {"negation saturates at 32 bits", {{0, 1, 2}, {-1, -1, 1}}, true, {0, INT32_MIN, 40000, 0, -40000, 0, 0},
       {0, INT32_MAX, -40000, 0, 40000, 0, 0}},
  };
  for (const AxesCase& c : cases) {
    SensorSample s = c.in;
    RemapAxes(c.map, c.wide, &s);
    const int64_t got[7] = {s.seqno, s.accX, s.accY, s.accZ, s.gyroX, s.gyroY, s.gyroZ};
    const int64_t want[7] = {c.out.seqno, c.out.accX, c.out.accY, c.out.accZ, c.out.gyroX, c.out.gyroY, c.out.gyroZ};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << c.name << " column " << i;
  }

  // Through the processor: the feature file shows the remapped values, and
  // a sensor worn with y vertical reads as brelvik's level sensor does.
  options_.axes = AxisMap{{0, 2, 1}, {1, -1, 1}};
  const auto remapped = Run(std::vector<SensorSample>(200, SensorSample{0, 0, -8192, 0, 0, 0, 0}));
  options_.axes = AxisMap{{0, 1, 2}, {1, 1, 1}};
  const auto level = Run(std::vector<SensorSample>(200, SensorSample{0, 0, 0, -8192, 0, 0, 0}));
  EXPECT_EQ(Fields(remapped[1]).at(kAccZ), -8192);
  EXPECT_EQ(remapped, level);
}

TEST_F(ProcessorTest, AttitudeFrequencySetsTheEstimatorStep) {
  // A turn about the vertical axis: at 200 rows per second with the matching
  // step, yaw moves a quarter as far per row as at the default 50.
  const std::vector<SensorSample> turn(100, SensorSample{0, 0, 0, -8192, 0, 0, 5898});  // 90 deg/s
  const auto at50 = Column(Run(turn), kYaw);
  options_.attitudeFrequency = 200;
  const auto at200 = Column(Run(turn), kYaw);
  ASSERT_EQ(at50.size(), at200.size());
  EXPECT_NE(at50.back(), at200.back());
  EXPECT_NEAR(at200.back(), at50.back() / 4.0, 3.0);
  // 50 gives exactly the rows of the default step.
  options_.attitudeFrequency = 50;
  EXPECT_EQ(Column(Run(turn), kYaw), at50);
}

// The first set reads only the whole forms of the rates: real forms beside
// them (102.4 beside 102, as the configuration stores a line "102.4") change
// nothing in its file.
TEST_F(ProcessorTest, FirstSetIgnoresTheRealFormsOfTheRates) {
  std::vector<SensorSample> samples;
  for (int i = 0; i < 300; ++i) {
    samples.push_back(SensorSample{i, 300 * (i % 7), -200 * (i % 5), -8192 + 40 * (i % 11), 0, 1000, i < 100 ? 0 : 5898});
  }
  options_.samplingFrequency = 102;
  options_.attitudeFrequency = 102;
  const auto whole = Run(samples);
  options_.samplingFrequencyReal = 102.4;
  options_.attitudeFrequencyReal = 102.4;
  EXPECT_EQ(Run(samples), whole);
  // The filter and the estimator do follow the whole rates.
  options_.samplingFrequency = 50;
  options_.attitudeFrequency = 50;
  EXPECT_NE(Run(samples), whole);
}

// The research feature set (FEATURESET 2).
class ResearchProcessorTest : public ProcessorTest {
 protected:
  ResearchProcessorTest() { options_.featureSet = 2; }

  // The fields of every row, as text (the header is skipped).
  static std::vector<std::vector<std::string>> Rows(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i) {
      std::vector<std::string> fields;
      std::stringstream s(lines[i]);
      for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
      rows.push_back(fields);
    }
    return rows;
  }

  // A value written with two decimals, as a whole number of hundredths.
  static int64_t Hundredths(const std::string& text) {
    const size_t dot = text.find('.');
    EXPECT_TRUE(dot != std::string::npos && dot + 3 == text.size()) << text;
    const bool negative = text[0] == '-';
    const int64_t whole = std::stoll(text.substr(negative ? 1 : 0, dot - (negative ? 1 : 0)));
    const int64_t value = whole * 100 + std::stoll(text.substr(dot + 1));
    return negative ? -value : value;
  }
};

// Columns of the research feature set with the default options.
enum { kFineSeqno, kFineTime, kFineAccX, kFineAccY, kFineAccZ, kFineGyroX, kFineGyroY, kFineGyroZ, kFineLpfAcc,
       kFineRawAcc, kFineLpfOmega, kFineRawOmega, kFineFallCounter, kFineRoll, kFinePitch, kFineYaw, kFineAccDiff,
       kFineOmegaDiff, kFineRollDiff, kFinePitchDiff, kFineYawDiff };

TEST_F(ResearchProcessorTest, HeaderNamesPlainAndGroupsFollowTheFlags) {
  struct Case {
    int32_t fallCounterOut, postureOut, rmsDiffOut, postureDiffOut;
    const char* tail;
    size_t fields;
  };
  const Case cases[] = {
      {1, 1, 1, 1, ",fall_counter,roll,pitch,yaw,acc_diff,omega_diff,roll_diff,pitch_diff,yaw_diff", 21},
      {1, 1, 0, 1, ",fall_counter,roll,pitch,yaw,roll_diff,pitch_diff,yaw_diff", 19},
      {1, 1, 1, 0, ",fall_counter,roll,pitch,yaw,acc_diff,omega_diff", 18},
      {1, 1, 0, 0, ",fall_counter,roll,pitch,yaw", 16},
      {0, 0, 0, 0, "", 12},
  };
  for (const Case& c : cases) {
    options_.fallCounterOut = c.fallCounterOut;
    options_.postureOut = c.postureOut;
    options_.rmsDiffOut = c.rmsDiffOut;
    options_.postureDiffOut = c.postureDiffOut;
    const auto lines = Run(Still(2));
    EXPECT_EQ(lines[0], std::string(kResearchHeaderStart) + c.tail);
    EXPECT_EQ(lines[0].find(' '), std::string::npos);
    for (const auto& row : Rows(lines)) EXPECT_EQ(row.size(), c.fields) << c.tail;
  }
}

// The filters start in the steady state of the first sample: a still sensor
// reads its raw magnitudes from the first row on, never a false free fall,
// and every difference of the first row is 0.  (The first feature set starts
// them from rest: lpf_acc 23, 60, 79 ... and a fall counter of 1, 2.)
TEST_F(ResearchProcessorTest, StillSensorStartsSettled) {
  const auto lines = Run(std::vector<SensorSample>(30, SensorSample{7, 0, 0, -8192, 0, 0, 0}));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[1], "7,0,0,0,-8192,0,0,0,100.00,100.00,0.00,0.00,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00");
  for (size_t i = 2; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(lines[i].find(",0,0,-8192")),
              ",0,0,-8192,0,0,0,100.00,100.00,0.00,0.00,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00")
        << "row " << i;
  }
  // A sensor turning steadily on x and tilted: the first row's filtered
  // values are the raw ones too, and its differences 0.
  const auto turning = Rows(Run(std::vector<SensorSample>(3, SensorSample{0, 1234, -2345, -7000, 6554, 0, 0})));
  EXPECT_EQ(turning[0][kFineLpfAcc], turning[0][kFineRawAcc]);
  EXPECT_EQ(turning[0][kFineLpfOmega], "100.01");
  EXPECT_EQ(turning[0][kFineRawOmega], "100.01");
  for (int c : {kFineAccDiff, kFineOmegaDiff, kFineRollDiff, kFinePitchDiff, kFineYawDiff}) {
    EXPECT_EQ(turning[0][static_cast<size_t>(c)], "0.00") << c;
  }
}

// Magnitudes in hundredths of their units, rounded to the nearest: 0.4 deg/s
// (26 counts: 0.3967 deg/s) reads 0.40, where the first set writes 0.
TEST_F(ResearchProcessorTest, MagnitudesRoundToHundredths) {
  struct Case {
    SensorSample sample;
    const char* rawAcc;
    const char* rawOmega;
  };
  const Case cases[] = {
      {{0, 0, 0, 8192, 26, 0, 0}, "100.00", "0.40"},
      {{0, 8151, 0, 0, 0, -32, 0}, "99.50", "0.49"},   // 0.994995 g; 0.48828 deg/s
      {{0, 0, -8110, 0, 0, 0, 33}, "99.00", "0.50"},   // 0.989990 g; 0.50354 deg/s
      {{0, 4096, -4096, 0, 0, 0, 0}, "70.71", "0.00"},
      {{0, -32768, -32768, -32768, -32768, -32768, -32768}, "692.82", "866.03"},
  };
  for (const Case& c : cases) {
    const auto rows = Rows(Run({c.sample}));
    EXPECT_EQ(rows[0][kFineRawAcc], c.rawAcc);
    EXPECT_EQ(rows[0][kFineRawOmega], c.rawOmega);
  }
}

// The fall counter compares the finer lpf_acc with the threshold in
// hundredths of a g: 99.50 is above 99, 99.00 is not.  The first set
// truncates 99.50 to 99, which is not above it.
TEST_F(ResearchProcessorTest, FallCounterComparesTheFinerValue) {
  options_.fallStartThreshold = 99;
  const auto above = Rows(Run(std::vector<SensorSample>(3, SensorSample{0, 8151, 0, 0, 0, 0, 0})));
  const auto at = Rows(Run(std::vector<SensorSample>(3, SensorSample{0, 0, -8110, 0, 0, 0, 0})));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(above[i][kFineLpfAcc], "99.50");
    EXPECT_EQ(above[i][kFineFallCounter], "0");
    EXPECT_EQ(at[i][kFineLpfAcc], "99.00");
    EXPECT_EQ(at[i][kFineFallCounter], std::to_string(i + 1));
  }
}

// Each difference is that of the values as written, so that they add up
// exactly; the angles' differences take the shorter turn, across +-180.
TEST_F(ResearchProcessorTest, DifferencesAddUpAndAnglesWrap) {
  std::vector<SensorSample> samples;
  for (int i = 0; i < 400; ++i) {
    // Still for a second (the estimator learns the gyroscope's offset from
    // the first rows), then a turn about z at 180 deg/s, past +-180 three
    // times, while the acceleration ramps up and down.
    const int32_t rate = i < 50 ? 0 : 11796;
    samples.push_back(SensorSample{i, 0, 0, static_cast<int32_t>(-8192 - 20 * (i % 50)), 0, 0, rate});
  }
  const auto rows = Rows(Run(samples));
  ASSERT_EQ(rows.size(), 400u);
  int crossings = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const auto& r = rows[i];
    const auto& before = rows[i - 1];
    EXPECT_EQ(Hundredths(r[kFineAccDiff]), Hundredths(r[kFineLpfAcc]) - Hundredths(before[kFineLpfAcc])) << i;
    EXPECT_EQ(Hundredths(r[kFineOmegaDiff]), Hundredths(r[kFineLpfOmega]) - Hundredths(before[kFineLpfOmega])) << i;
    for (int c : {kFineRoll, kFinePitch, kFineYaw}) {
      const int64_t now = Hundredths(r[static_cast<size_t>(c)]);
      const int64_t diff = Hundredths(r[static_cast<size_t>(c + 5)]);
      EXPECT_GT(diff, -18000) << i;
      EXPECT_LE(diff, 18000) << i;
      int64_t sum = Hundredths(before[static_cast<size_t>(c)]) + diff;
      if (sum > 18000) sum -= 36000;
      if (sum <= -18000) sum += 36000;
      EXPECT_EQ(sum, now) << "row " << i << " column " << c;
    }
    const int64_t yawDiff = Hundredths(r[kFineYawDiff]);
    EXPECT_LT(std::abs(yawDiff), 1000) << i;
    if (std::abs(Hundredths(r[kFineYaw]) - Hundredths(before[kFineYaw])) > 18000) ++crossings;
  }
  EXPECT_GE(crossings, 2);
}

// The sequence number is written whole, in 64 bits; the first set writes
// its low 32 bits.
TEST_F(ResearchProcessorTest, SequenceNumbersAreWrittenWhole) {
  const std::vector<SensorSample> samples = {{5000000000, 0, 0, 8192, 0, 0, 0},
                                             {-1, 0, 0, 8192, 0, 0, 0},
                                             {INT64_MIN, 0, 0, 8192, 0, 0, 0},
                                             {INT64_MAX, 0, 0, 8192, 0, 0, 0}};
  const auto rows = Rows(Run(samples));
  EXPECT_EQ(rows[0][kFineSeqno], "5000000000");
  EXPECT_EQ(rows[1][kFineSeqno], "-1");
  EXPECT_EQ(rows[2][kFineSeqno], "-9223372036854775808");
  EXPECT_EQ(rows[3][kFineSeqno], "9223372036854775807");
}

// The research feature set reads the rates in their real form; the
// whole number beside it, as the configuration stores it (102 for 102.4),
// is the first set's.
void SetSamplingFrequency(ConversionOptions* options, double hz) {
  options->samplingFrequencyReal = hz;
  options->samplingFrequency = static_cast<int32_t>(hz);
}

// time_s: the row's index among the rows kept, over SAMPLINGFREQUENCY (the
// rate of the rows after decimation), to the nearest millionth, halves up,
// without trailing zeros; at a rate that is not whole, over the rate as the
// log shows it (1 / 25.6 is 0.0390625 s, a half that rounds up).
TEST_F(ResearchProcessorTest, TimeColumn) {
  struct Case {
    double samplingFrequency;
    int32_t resampleCount;
    std::vector<const char*> times;
  };
  const Case cases[] = {
      {50, 0, {"0", "0.02", "0.04", "0.06", "0.08", "0.1", "0.12"}},
      {30, 0, {"0", "0.033333", "0.066667", "0.1", "0.133333", "0.166667", "0.2"}},
      {3, 0, {"0", "0.333333", "0.666667", "1", "1.333333", "1.666667", "2"}},
      {1, 0, {"0", "1", "2", "3", "4", "5", "6"}},
      {200, 0, {"0", "0.005", "0.01", "0.015", "0.02", "0.025", "0.03"}},
      {8000000, 0, {"0", "0", "0", "0", "0.000001", "0.000001", "0.000001"}},  // 0.0000005 rounds up
      {50, 3, {"0", "0.02", "0.04"}},  // samples 1, 4 and 7: rows 0, 1 and 2
      {0, 0, {"0", "0.02", "0.04", "0.06", "0.08", "0.1", "0.12"}},  // 0 or less: 50 rows per second
      {102.4, 0, {"0", "0.009766", "0.019531", "0.029297", "0.039063", "0.048828", "0.058594"}},
      {25.6, 0, {"0", "0.039063", "0.078125", "0.117188", "0.15625", "0.195313", "0.234375"}},
      {12.5, 0, {"0", "0.08", "0.16", "0.24", "0.32", "0.4", "0.48"}},
      {1.5, 0, {"0", "0.666667", "1.333333", "2", "2.666667", "3.333333", "4"}},
      {33.333333, 0, {"0", "0.03", "0.06", "0.09", "0.12", "0.15", "0.18"}},
      {25.6, 2, {"0", "0.039063", "0.078125", "0.117188"}},  // samples 1, 3, 5 and 7
      {0.5, 0, {"0", "0.02", "0.04", "0.06", "0.08", "0.1", "0.12"}},  // below 1: no rate, 50
      {-1.5, 0, {"0", "0.02", "0.04", "0.06", "0.08", "0.1", "0.12"}},
  };
  for (const Case& c : cases) {
    InitOptions(&options_);
    options_.featureSet = 2;
    SetSamplingFrequency(&options_, c.samplingFrequency);
    options_.resampleCount = c.resampleCount;
    const auto rows = Rows(Run(Still(7)));
    ASSERT_EQ(rows.size(), c.times.size()) << c.samplingFrequency;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i][kFineTime], c.times[i]) << c.samplingFrequency << " Hz, row " << i;
    }
  }
}

// The filters are designed for the real rate: settled on 1 g, then given 0,
// lpf_acc falls to 1 - b0 g on the next row, b0 = wc / (2 rate + wc) with wc
// = 6.28 x 5 Hz: 0.4433 g at 12.5 rows per second (the whole 12 would give
// 0.4332).  The first set, given the same real form, designs for the whole 12.
TEST_F(ResearchProcessorTest, FiltersAreDesignedForTheRealRate) {
  const std::vector<SensorSample> step = {{0, 0, 0, 8192, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}};
  const double wc = 5.0 * 6.28;
  for (const double rate : {12.5, 25.6, 102.4, 50.0}) {
    SCOPED_TRACE(rate);
    SetSamplingFrequency(&options_, rate);
    const auto rows = Rows(Run(step));
    const double want = 1.0 - wc / (2.0 * rate + wc);
    EXPECT_NEAR(static_cast<double>(Hundredths(rows[1][kFineLpfAcc])), want * 10000.0, 1.0);
  }
}

// Far into a recording: the millionths carry into the seconds when they
// round up to a whole second, and the seconds go on past 2^31 rows; at rates
// that are not whole too, those with the most digits included.
TEST_F(ResearchProcessorTest, TimeColumnFarIntoARecording) {
  struct Case {
    double samplingFrequency;
    int64_t rowCount;
    const char* time;
  };
  const Case cases[] = {
      {2000001, 2000000, "1"},                  // 0.99999950... rounds up to a whole second
      {2000001, 1999999, "0.999999"},
      {7, int64_t{1} << 40, "157073089682.285714"},
      {INT32_MAX, INT64_MAX - 1, "4294967298"},  // the last row before rowCount overflows
      {102.4, 512, "5"},
      {102.4, int64_t{1} << 40, "10737418240"},
      {102.4, (int64_t{1} << 40) + 1, "10737418240.009766"},
      {33.333333, 33333333, "1000000"},
      {1.5, INT64_MAX - 1, "6148914691236517204"},
      {2147483646.5, INT64_MAX - 1, "4294967299"},
      // 17 significant digits, 16 of them decimals: 0.99999999999999980 s.
      {1.0000000000000002, 1, "1"},
      {1.0000000000000002, 10000000000000000, "9999999999999998"},
  };
  for (const Case& c : cases) {
    SetSamplingFrequency(&options_, c.samplingFrequency);
    const std::string out = dir_.file("far_JUX.csv");
    SampleProcessor p;
    std::string error;
    ASSERT_EQ(OpenProcessor(&p, &options_, out, &error), 0) << error;
    p.rowCount = c.rowCount;
    const SensorSample s{0, 0, 0, 8192, 0, 0, 0};
    ProcessSample(&p, &s);
    ASSERT_EQ(CloseProcessor(&p, &error), 0) << error;
    EXPECT_EQ(Rows(Lines(ReadFile(out)))[0][kFineTime], c.time) << c.samplingFrequency << " " << c.rowCount;
  }
}

}  // namespace
