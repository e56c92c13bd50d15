// The summary that the one conversion routine hands out, on recordings of
// known motion written by tools/make_recording (make_recording --help
// describes each scenario): a sensor standing still, a fall of 0.4 s onto
// the side with an impact of a given peak, and a half turn about the
// vertical, in both feature sets; a fall in a logger's table whose rows
// carry their times; and a failed conversion, which hands out nothing.
//
// make_recording's int sensor has its z axis down and its y axis to the
// right; its bias is (0.35, -0.25, 0.15) deg/s and its noise about 0.003 g.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "recordings/conversion.h"
#include "tests/run_program.h"
#include "tests/test_util.h"

namespace {

using testutil::Generate;
using testutil::TempDir;
namespace fs = std::filesystem;

constexpr int kRate = 100;  // rows per second of every recording here

// The settings for make_recording's int form at kRate samples per second
// (filters and attitude at that rate) in the given feature set.
ConversionOptions Settings(int32_t featureSet) {
  ConversionOptions options;
  InitOptions(&options);
  options.featureSet = featureSet;
  options.samplingFrequency = kRate;
  options.samplingFrequencyReal = kRate;
  options.attitudeFrequency = kRate;
  options.attitudeFrequencyReal = kRate;
  options.attitudeFrequencySet = true;
  return options;
}

// Converts path with a summary; the progress line is swallowed.
RecordingSummary Summarize(const fs::path& path, ConversionOptions options) {
  RecordingSummary summary;
  std::string error;
  testing::internal::CaptureStdout();
  const int result = ConvertRecording(NameKind::kTextRecording, path.string(), nullptr, &options, &error,
                                      NameUse::kNamed, &summary);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 0) << error;
  return summary;
}

// The still sensor: 1 g, level, no turn and no free fall, from start to end.
// The first feature set's filters start from 0, so that its lpf_acc climbs
// from about 0.1 g and its fall_counter counts the first rows; its level
// sensor reads pitch -90.
TEST(SummaryConversionTest, StillSensorReadsOneGLevelAndNoFall) {
  TempDir dir;
  const fs::path recording = dir.path() / "still.csv";
  Generate(recording, {"--scenario", "still", "--rate", std::to_string(kRate)});
  for (const int32_t featureSet : {1, 2}) {
    SCOPED_TRACE("FEATURESET " + std::to_string(featureSet));
    const RecordingSummary s = Summarize(recording, Settings(featureSet));
    EXPECT_EQ(s.featureSet, featureSet);
    EXPECT_EQ(s.rows, 10 * kRate);
    EXPECT_NEAR(s.durationSeconds, 10.0, 1e-9);
    // Noise of a few thousandths of a g about 1 g.
    EXPECT_NEAR(s.peakRawAccG, 1.0, 0.02);
    EXPECT_EQ(s.over2gSeconds, 0.0);
    // The bias, 0.46 deg/s, and the noise, 0.4 deg/s on each axis at most.
    EXPECT_LT(s.peakRawOmegaDps, 1.5);
    EXPECT_NEAR(s.rollStartDeg, 0.0, 1.0);
    EXPECT_NEAR(s.rollEndDeg, 0.0, 1.0);
    const double level = featureSet == 1 ? -90.0 : 0.0;
    EXPECT_NEAR(s.pitchStartDeg, level, 1.0);
    EXPECT_NEAR(s.pitchEndDeg, level, 1.0);
    if (featureSet == 2) {
      EXPECT_NEAR(s.minLpfAccG, 1.0, 0.02);
      EXPECT_EQ(s.longestFallRows, 0);
      EXPECT_TRUE(std::isnan(s.longestFallStartSeconds));
    } else {
      // One filter step from 0 at 100 rows a second with a 5 Hz cut-off
      // reaches 0.14 of the input.
      EXPECT_NEAR(s.minLpfAccG, 0.14, 0.02);
      EXPECT_EQ(s.longestFallStartSeconds, 0.0);
      EXPECT_LT(s.longestFallSeconds, 0.1);
    }
  }
}

// fall15: standing 3 s, walking 7 s, 0.4 s of free fall from 10 s (a
// half-sine roll of 90 degrees, at most 90 pi / 2 / 0.4 = 353 deg/s), a blow
// of 3.5 g at 10.45 s (within the int form's 4 g), lying on the right side
// from 10.6 s to the end.  The summary sees the blow, when it came, a free
// fall of about 0.4 s that starts at 10 s, the turn's rate, the upright
// start and the side at the end: roll +93 (the body's left side, 0.998 g,
// up; 0.05 g toward the back) and pitch 1.7 (0.03 g forward) under the
// second set's conventions, pitch near 0 under the first set's.
TEST(SummaryConversionTest, FallOntoTheSide) {
  TempDir dir;
  const fs::path recording = dir.path() / "fall15.csv";
  Generate(recording, {"--scenario", "fall15", "--peak-g", "3.5", "--rate", std::to_string(kRate)});
  for (const int32_t featureSet : {1, 2}) {
    SCOPED_TRACE("FEATURESET " + std::to_string(featureSet));
    const RecordingSummary s = Summarize(recording, Settings(featureSet));
    EXPECT_EQ(s.rows, 15 * kRate);
    EXPECT_NEAR(s.durationSeconds, 15.0, 1e-9);
    EXPECT_NEAR(s.peakRawAccG, 3.5, 0.05);
    EXPECT_NEAR(s.peakRawAccSeconds, 10.45, 0.011);
    // Above 2 g for the top of the blow's 0.1 s raised cosine alone.
    EXPECT_GT(s.over2gSeconds, 0.02);
    EXPECT_LT(s.over2gSeconds, 0.08);
    EXPECT_NEAR(s.longestFallSeconds, 0.4, 0.05);
    EXPECT_EQ(s.longestFallRows, static_cast<int64_t>(std::lround(s.longestFallSeconds * kRate)));
    EXPECT_NEAR(s.longestFallStartSeconds, 10.0, 0.05);
    EXPECT_LT(s.minLpfAccG, 0.3);  // 0.12 g of drag while falling, after the filter's lag
    EXPECT_NEAR(s.peakRawOmegaDps, 353.4, 3.0);
    if (featureSet == 2) {
      // Upright, slightly tilted: 0.015 g forward, 0.01 g to the left.
      EXPECT_NEAR(s.rollStartDeg, -0.57, 0.5);
      EXPECT_NEAR(s.pitchStartDeg, 0.86, 0.5);
      EXPECT_NEAR(s.rollEndDeg, 92.9, 2.0);
      EXPECT_NEAR(s.pitchEndDeg, 1.7, 2.0);
    } else {
      EXPECT_NEAR(s.pitchStartDeg, -90.0, 2.0);
      EXPECT_NEAR(s.pitchEndDeg, 0.0, 5.0);
    }
  }
}

// turn: standing level, turning to the left at 90 deg/s for 2 s: the rate
// reads 90 deg/s (the bias moves it by 0.15 at most), and a turn about the
// vertical tilts nothing: roll and pitch end where they started.
TEST(SummaryConversionTest, TurnAboutTheVerticalLeavesThePosture) {
  TempDir dir;
  const fs::path recording = dir.path() / "turn.csv";
  Generate(recording, {"--scenario", "turn", "--rate", std::to_string(kRate)});
  for (const int32_t featureSet : {1, 2}) {
    SCOPED_TRACE("FEATURESET " + std::to_string(featureSet));
    const RecordingSummary s = Summarize(recording, Settings(featureSet));
    EXPECT_EQ(s.rows, 8 * kRate);
    EXPECT_NEAR(s.peakRawOmegaDps, 90.0, 1.5);
    EXPECT_NEAR(s.peakRawAccG, 1.0, 0.02);
    EXPECT_NEAR(s.rollEndDeg, s.rollStartDeg, 1.0);
    EXPECT_NEAR(s.pitchEndDeg, s.pitchStartDeg, 1.0);
    if (featureSet == 2) {
      EXPECT_EQ(s.longestFallRows, 0);
    }
  }
}

// A logger's table, "time_s,ax,...", in m/s^2 and rad/s at 100 rows a
// second, its rows read by their times: fall15 with a blow of 13 g (the
// logger keeps 16 g; FULLRANGE 1 keeps the values whole), its clock moved
// on by 1000 s.  The times give when the blow came, from the first row,
// and the duration.
TEST(SummaryConversionTest, FallInATableWithTimes) {
  TempDir dir;
  const fs::path generated = dir.path() / "generated.csv";
  Generate(generated, {"--form", "logger", "--scenario", "fall15", "--peak-g", "13"});
  std::string table;
  for (const std::string& line : testutil::Lines(testutil::ReadFile(generated))) {
    const size_t comma = line.find(',');
    if (line.empty() || line[0] == 't') {
      table += line + "\n";
      continue;
    }
    const long milliseconds = std::lround(std::stod(line.substr(0, comma)) * 1000.0) + 1000000;
    table += std::to_string(milliseconds / 1000) + "." + std::to_string(1000 + milliseconds % 1000).substr(1) +
             line.substr(comma) + "\n";
  }
  const fs::path recording = dir.path() / "fall15.csv";
  testutil::WriteFile(recording, table);
  ASSERT_EQ(testutil::Lines(table)[1].substr(0, 9), "1000.000,");
  for (const int32_t featureSet : {1, 2}) {
    SCOPED_TRACE("FEATURESET " + std::to_string(featureSet));
    ConversionOptions options = Settings(featureSet);
    options.fileType = 2;
    options.accScalingFactorReal = 835.35152f;   // m/s^2 to counts
    options.gyroScalingFactorReal = 3754.9362f;  // rad/s to counts
    options.fullRange = 1;
    options.timeColumn = 1;
    const RecordingSummary s = Summarize(recording, options);
    EXPECT_NEAR(s.durationSeconds, 15.0, 0.011);
    EXPECT_NEAR(s.durationSeconds, static_cast<double>(s.rows) / kRate, 1e-6);
    EXPECT_NEAR(s.peakRawAccG, 13.0, 0.15);
    EXPECT_NEAR(s.peakRawAccSeconds, 10.45, 0.011);
    EXPECT_NEAR(s.longestFallSeconds, 0.4, 0.05);
    EXPECT_NEAR(s.longestFallStartSeconds, 10.0, 0.05);
    if (featureSet == 2) {
      EXPECT_NEAR(s.rollEndDeg, 92.9, 2.0);
    }
  }
}

// A conversion that fails hands out nothing: the summary is as it was.
TEST(SummaryConversionTest, FailedConversionLeavesTheSummaryAlone) {
  TempDir dir;
  testutil::WriteFile(dir.path() / "r.csv", "1;0;0;-8192;0;0;0\n2;0;0;-8192;0;0;0\n");
  ConversionOptions options = Settings(2);
  RecordingSummary summary;
  summary.rows = -7;
  std::string error;
  testing::internal::CaptureStdout();
  const int result = ConvertRecording(NameKind::kTextRecording, dir.file("r.csv"), nullptr, &options, &error,
                                      NameUse::kNamed, &summary);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(summary.rows, -7);
}

}  // namespace
