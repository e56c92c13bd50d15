// The summary accumulator on rows of known values (extremes and when they
// came, the longest free fall, time above 2 g, the posture windows and
// their wrap, rows with their own times, no rows at all), and through the
// sample processor: the summary agrees with the feature file it was
// gathered from, in both feature sets, and the feature file is the same
// with and without it.
#include "features/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "features/processor.h"
#include "tests/test_util.h"

namespace {

using testutil::Lines;
using testutil::ReadFile;
using testutil::TempDir;

// A row at rest but for the values given.
SummaryRow Row(int64_t rawAcc, int64_t lpfAcc = 10000, int64_t rawOmega = 0, int32_t fallCounter = 0,
               int32_t roll = 0, int32_t pitch = 0, double time = 0.0) {
  return SummaryRow{rawAcc, lpfAcc, rawOmega, fallCounter, roll, pitch, time};
}

RecordingSummary Summarize(double rate, int32_t featureSet, const std::vector<SummaryRow>& rows,
                           bool timed = false) {
  SummaryAccumulator a;
  a.Start(rate, featureSet, timed);
  for (const SummaryRow& r : rows) a.Add(r);
  return a.Result();
}

// Ten rows a second: a drop in lpf_acc counted twice (rows 1-2), a peak of
// 2.5 g reached on row 3 and again on row 4, exactly 2 g on row 5 (not
// above it), and a longer run of free fall on rows 6-8.
TEST(SummaryAccumulatorTest, ExtremesWhenTheyCameAndTheLongestFreeFall) {
  const std::vector<SummaryRow> rows = {
      Row(10000, 10000, 100, 0),   Row(5000, 4000, 200, 1), Row(3000, 3000, 35000, 2),
      Row(25000, 9000, 0, 0),      Row(25000, 9000, 0, 0),  Row(20000, 9000, 0, 0),
      Row(1000, 5000, 0, 1),       Row(1000, 4500, 0, 2),   Row(1000, 5900, 0, 3),
      Row(10000, 10000, 0, 0),
  };
  for (const int32_t featureSet : {1, 2}) {
    SCOPED_TRACE(featureSet);
    const RecordingSummary s = Summarize(10.0, featureSet, rows);
    EXPECT_EQ(s.featureSet, featureSet);
    EXPECT_EQ(s.rows, 10);
    EXPECT_DOUBLE_EQ(s.durationSeconds, 1.0);
    EXPECT_DOUBLE_EQ(s.peakRawAccG, 2.5);
    EXPECT_DOUBLE_EQ(s.peakRawAccSeconds, 0.3);  // the first of the two rows
    EXPECT_DOUBLE_EQ(s.over2gSeconds, 0.2);      // rows 3 and 4; 2 g itself is not above
    EXPECT_DOUBLE_EQ(s.minLpfAccG, 0.3);
    EXPECT_EQ(s.longestFallRows, 3);
    EXPECT_DOUBLE_EQ(s.longestFallSeconds, 0.3);
    EXPECT_DOUBLE_EQ(s.longestFallStartSeconds, 0.6);
    EXPECT_DOUBLE_EQ(s.peakRawOmegaDps, 350.0);
  }
}

// Two runs of equal length: the first is the longest; the peak on the very
// first row is found there.
TEST(SummaryAccumulatorTest, TiesGoToTheFirst) {
  const RecordingSummary s = Summarize(4.0, 2, {Row(30000, 5000, 0, 1), Row(10000, 5000, 0, 2), Row(30000, 9000, 0, 0),
                                                Row(10000, 5000, 0, 1), Row(10000, 5000, 0, 2)});
  EXPECT_DOUBLE_EQ(s.peakRawAccSeconds, 0.0);
  EXPECT_EQ(s.longestFallRows, 2);
  EXPECT_DOUBLE_EQ(s.longestFallStartSeconds, 0.0);
  EXPECT_DOUBLE_EQ(s.longestFallSeconds, 0.5);
}

// The posture windows: the rows of the first and of the last second (k /
// rate below 1: 2 rows at 2 a second, 3 at 2.5), all rows when there are
// fewer; angles that wrap averaged as turns, the second set's pitch as
// plain values.
TEST(SummaryAccumulatorTest, PostureOverTheFirstAndLastSecond) {
  struct Case {
    const char* what;
    double rate;
    int32_t featureSet;
    std::vector<int32_t> roll, pitch;  // hundredths of a degree
    double rollStart, pitchStart, rollEnd, pitchEnd;
  };
  const Case cases[] = {
      {"two rows a second", 2.0, 2, {100, 300, 500, 700, 900}, {-100, -300, 0, 0, 50}, 2.0, -2.0, 8.0, 0.25},
      {"a rate that is not whole: 3 rows", 2.5, 2, {100, 200, 300, 400, 500, 600, 700}, {0, 0, 0, 0, 0, 0, 0},
       2.0, 0.0, 6.0, 0.0},
      {"fewer rows than a second", 50.0, 1, {100, 300}, {-9000, -8800}, 2.0, -89.0, 2.0, -89.0},
      {"roll across 180 averages to 180, not 0", 2.0, 2, {17900, -17900, 17950, -17850}, {0, 0, 0, 0},
       180.0, 0.0, -179.5, 0.0},
      {"the first set's pitch wraps too", 2.0, 1, {0, 0}, {-17900, 17900}, 0.0, 180.0, 0.0, 180.0},
      {"the second set's pitch never wraps", 2.0, 2, {0, 0}, {9000, -9000}, 0.0, 0.0, 0.0, 0.0},
      {"compensated angles beyond 180", 2.0, 1, {19000, 19000}, {0, 0}, -170.0, 0.0, -170.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SummaryRow> rows;
    for (size_t i = 0; i < c.roll.size(); ++i) rows.push_back(Row(10000, 10000, 0, 0, c.roll[i], c.pitch[i]));
    const RecordingSummary s = Summarize(c.rate, c.featureSet, rows);
    EXPECT_NEAR(s.rollStartDeg, c.rollStart, 1e-9);
    EXPECT_NEAR(s.pitchStartDeg, c.pitchStart, 1e-9);
    EXPECT_NEAR(s.rollEndDeg, c.rollEnd, 1e-9);
    EXPECT_NEAR(s.pitchEndDeg, c.pitchEnd, 1e-9);
  }
}

// Beyond 65,536 rows a second the windows hold the first and the last
// 65,536 rows: exactly those, not one more.
TEST(SummaryAccumulatorTest, PostureWindowsStopAtTheirLimit) {
  const int64_t extra = 4464;
  std::vector<SummaryRow> rows;
  for (int64_t i = 0; i < kMaxPostureRows + extra; ++i) rows.push_back(Row(10000, 10000, 0, 0, i < extra ? 9000 : 0));
  const RecordingSummary s = Summarize(100000.0, 2, rows);
  EXPECT_EQ(s.rollEndDeg, 0.0);
  EXPECT_NEAR(s.rollStartDeg, 90.0 * static_cast<double>(extra) / static_cast<double>(kMaxPostureRows), 1e-9);
}

// Rows with their own times: the times count, from the first row's, not
// the rows' indices; the duration runs one row period past the last.
TEST(SummaryAccumulatorTest, RowsWithTimesUseThem) {
  const RecordingSummary s =
      Summarize(10.0, 2,
                {Row(10000, 10000, 0, 0, 0, 0, 1000.0), Row(10000, 5000, 0, 1, 0, 0, 1000.5),
                 Row(40000, 5000, 0, 2, 0, 0, 1002.0)},
                true);
  EXPECT_DOUBLE_EQ(s.peakRawAccSeconds, 2.0);
  EXPECT_DOUBLE_EQ(s.longestFallStartSeconds, 0.5);
  EXPECT_DOUBLE_EQ(s.longestFallSeconds, 0.2);  // two rows at ten a second
  EXPECT_DOUBLE_EQ(s.durationSeconds, 2.1);
}

// A recording without rows (a header alone): counts of 0, nothing else
// defined; a new Start forgets the rows of the recording before.
TEST(SummaryAccumulatorTest, NoRowsDefineNothing) {
  SummaryAccumulator a;
  a.Start(50.0, 2, false);
  a.Add(Row(30000, 4000, 100, 1));
  a.Start(50.0, 1, false);
  const RecordingSummary s = a.Result();
  EXPECT_EQ(s.featureSet, 1);
  EXPECT_EQ(s.rows, 0);
  EXPECT_EQ(s.durationSeconds, 0.0);
  EXPECT_EQ(s.longestFallRows, 0);
  EXPECT_EQ(s.longestFallSeconds, 0.0);
  EXPECT_EQ(s.over2gSeconds, 0.0);
  for (const double v : {s.peakRawAccG, s.peakRawAccSeconds, s.minLpfAccG, s.longestFallStartSeconds,
                         s.peakRawOmegaDps, s.rollStartDeg, s.pitchStartDeg, s.rollEndDeg, s.pitchEndDeg}) {
    EXPECT_TRUE(std::isnan(v));
  }
}

// ---------------------------------------------------------------------------
// Through the processor.

// A feature file's columns by their names (either header), as numbers.
std::map<std::string, std::vector<double>> Columns(const std::string& text) {
  std::map<std::string, std::vector<double>> columns;
  const std::vector<std::string> lines = Lines(text);
  std::vector<std::string> names;
  std::stringstream header(lines.at(0));
  for (std::string name; std::getline(header, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
    names.push_back(name);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    std::stringstream fields(lines[i]);
    size_t c = 0;
    for (std::string field; std::getline(fields, field, ','); ++c) columns[names.at(c)].push_back(std::stod(field));
  }
  return columns;
}

// Standing still on z, 0.3 s of free fall, a blow of about 3.5 g, lying on
// the right side while turning slowly, at 50 samples per second.
std::vector<SensorSample> FallSamples() {
  std::vector<SensorSample> samples;
  auto add = [&](int n, int32_t ax, int32_t ay, int32_t az, int32_t gx) {
    for (int i = 0; i < n; ++i) samples.push_back(SensorSample{0, ax, ay, az, gx, 0, 0});
  };
  add(100, 120, -80, -8192, 0);
  add(15, 0, 0, -600, 9000);
  add(3, 3000, 28000, -5000, -6000);
  add(1, 1000, 16000, -2000, 0);
  add(150, 200, 8192, 300, 70);
  return samples;
}

struct ProcessedFile {
  std::string text;
  RecordingSummary summary;
};

ProcessedFile Process(const ConversionOptions& settings, const std::vector<SensorSample>& samples, bool summarize,
                      const std::string& path) {
  ConversionOptions options = settings;
  SampleProcessor p;
  std::string error;
  EXPECT_EQ(OpenProcessor(&p, &options, path, &error), 0) << error;
  SummaryAccumulator accumulator;
  if (summarize) AttachSummary(&p, &accumulator);
  for (const SensorSample& s : samples) ProcessSample(&p, &s);
  EXPECT_EQ(CloseProcessor(&p, &error), 0) << error;
  return ProcessedFile{ReadFile(path), summarize ? accumulator.Result() : RecordingSummary{}};
}

// What the summary must say, worked out from the feature file's columns.
TEST(SummaryProcessorTest, AgreesWithTheFeatureFileItWasGatheredFrom) {
  struct Case {
    int32_t featureSet;
    int32_t resampleCount;
    int32_t samplingFrequency;  // the whole rate (the first set's)
    double samplingFrequencyReal;
    double rowRate;  // rows per second of the feature file
  };
  const Case cases[] = {
      {1, 0, 50, 50.0, 50.0},
      {2, 0, 50, 50.0, 50.0},
      {1, 0, 0, 0.0, 50.0},        // no rate: 50 is used
      {2, 2, 25, 25.6, 25.6},      // every second sample kept, at a rate that is not whole
      {1, 3, 17, 17.0, 17.0},
  };
  const std::vector<SensorSample> samples = FallSamples();
  for (const Case& c : cases) {
    SCOPED_TRACE("FEATURESET " + std::to_string(c.featureSet) + ", RESAMPLECOUNT " +
                 std::to_string(c.resampleCount) + ", rate " + std::to_string(c.samplingFrequencyReal));
    TempDir dir;
    ConversionOptions options;
    InitOptions(&options);
    options.featureSet = c.featureSet;
    options.resampleCount = c.resampleCount;
    options.samplingFrequency = c.samplingFrequency;
    options.samplingFrequencyReal = c.samplingFrequencyReal;
    const ProcessedFile with = Process(options, samples, true, dir.file("with_JUX.csv"));
    const ProcessedFile without = Process(options, samples, false, dir.file("without_JUX.csv"));
    EXPECT_EQ(with.text, without.text) << "the summary changed the feature file";

    auto columns = Columns(with.text);
    const std::vector<double>& raw = columns["raw_acc"];
    const std::vector<double>& lpf = columns["lpf_acc"];
    const std::vector<double>& omega = columns["raw_omega"];
    const std::vector<double>& fall = columns["fall_counter"];
    const std::vector<double>& roll = columns["roll"];
    const std::vector<double>& pitch = columns["pitch"];
    const size_t n = raw.size();
    ASSERT_GT(n, 0u);
    const RecordingSummary& s = with.summary;
    EXPECT_EQ(s.featureSet, c.featureSet);
    EXPECT_EQ(s.rows, static_cast<int64_t>(n));
    EXPECT_NEAR(s.durationSeconds, static_cast<double>(n) / c.rowRate, 1e-9);

    const size_t peak = static_cast<size_t>(std::max_element(raw.begin(), raw.end()) - raw.begin());
    EXPECT_NEAR(s.peakRawAccG, raw[peak] / 100.0, 1e-9);
    EXPECT_NEAR(s.peakRawAccSeconds, static_cast<double>(peak) / c.rowRate, 1e-9);
    EXPECT_NEAR(s.over2gSeconds,
                static_cast<double>(std::count_if(raw.begin(), raw.end(), [](double v) { return v > 200.0; })) /
                    c.rowRate,
                1e-9);
    EXPECT_NEAR(s.minLpfAccG, *std::min_element(lpf.begin(), lpf.end()) / 100.0, 1e-9);
    EXPECT_NEAR(s.peakRawOmegaDps, *std::max_element(omega.begin(), omega.end()), 1e-9);
    const size_t longest = static_cast<size_t>(std::max_element(fall.begin(), fall.end()) - fall.begin());
    EXPECT_EQ(s.longestFallRows, static_cast<int64_t>(fall[longest]));
    EXPECT_NEAR(s.longestFallSeconds, fall[longest] / c.rowRate, 1e-9);
    if (fall[longest] > 0) {
      const double start = static_cast<double>(longest) - (fall[longest] - 1.0);
      EXPECT_NEAR(s.longestFallStartSeconds, start / c.rowRate, 1e-9);
    }
    // Lying on the side, the first set's pitch crosses +-180 from row to
    // row: the mean of an angle that wraps is taken over its steps from
    // the window's first row, each the shorter way round.
    const size_t window = std::min(n, static_cast<size_t>(std::ceil(c.rowRate)));
    auto mean = [&](const std::vector<double>& v, size_t from, bool wraps) {
      double sum = 0.0;
      for (size_t i = from; i < from + window; ++i) {
        double step = v[i] - v[from];
        if (wraps && step > 180.0) step -= 360.0;
        if (wraps && step <= -180.0) step += 360.0;
        sum += step;
      }
      double m = v[from] + sum / static_cast<double>(window);
      if (wraps && m > 180.0) m -= 360.0;
      if (wraps && m <= -180.0) m += 360.0;
      return m;
    };
    const bool pitchWraps = c.featureSet == 1;
    EXPECT_NEAR(s.rollStartDeg, mean(roll, 0, true), 1e-9);
    EXPECT_NEAR(s.pitchStartDeg, mean(pitch, 0, pitchWraps), 1e-9);
    EXPECT_NEAR(s.rollEndDeg, mean(roll, n - window, true), 1e-9);
    EXPECT_NEAR(s.pitchEndDeg, mean(pitch, n - window, pitchWraps), 1e-9);
    // The motion is there to be summed up: a blow, a free fall, a turn.
    EXPECT_GT(s.peakRawAccG, 2.0);
    EXPECT_GT(s.longestFallRows, 1);
    EXPECT_GT(s.peakRawOmegaDps, 100.0);
  }
}

}  // namespace
