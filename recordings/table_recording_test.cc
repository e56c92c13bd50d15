// Tables of other layouts: separators, columns, headers and line ends; the
// lines passed over and why; rows that carry times, resampled at the row
// rate and checked against an interpolation done here; two streams from a
// partner file or from tagged rows; and the recordings that give no sample.
#include "recordings/table_recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "recordings/conversion.h"
#include "recordings/input_file.h"
#include "recordings/name_kind.h"
#include "recordings/output_name.h"
#include "recordings/table_layout.h"
#include "recordings/table_rows.h"
#include "tests/test_util.h"

namespace {

using testutil::Lines;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, ',')) fields.push_back(field);
  return fields;
}

// Fixture shared by the conversion tests. Each test sets options_ and calls Convert, possibly
// several times, so status_, error_, stdout_ and stderr_ always hold the latest run.
class TableRecordingTest : public ::testing::Test {
 protected:
  // With scaling factors of 1, each written count is the table value rounded to a whole number, so
  // the expected values can be read straight off the input rows.
  TableRecordingTest() {
    InitOptions(&options_);
    options_.fileType = 2;
    options_.accScalingFactorReal = 1.0f;
    options_.gyroScalingFactorReal = 1.0f;
    options_.fullRange = 1;
  }

  // Writes the files (name -> content), converts the first named, and
  // returns the feature file's data rows split into fields; status, stdout
  // and stderr are kept.
  std::vector<std::vector<std::string>> Convert(const std::map<std::string, std::string>& files,
                                                const std::string& input) {
    // Creates parent directories first because names may hold directories.
    for (const auto& [name, content] : files) {
      std::filesystem::create_directories(std::filesystem::path(dir_.file(name)).parent_path());
      WriteFile(dir_.file(name), content);
    }
    const std::string in = dir_.file(input);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Cleared because the fixture is reused across the cases of one test; a stale message would
    // otherwise survive a successful run.
    error_.clear();
    // The input's kind is judged as for a name given explicitly (kNamed). Capture surrounds only
    // the conversion, so the warnings can be compared whole.
    status_ = ConvertRecording(KindOfName(in, options_, NameUse::kNamed), in, nullptr, &options_, &error_);
    stdout_ = testing::internal::GetCapturedStdout();
    stderr_ = testing::internal::GetCapturedStderr();
    std::vector<std::vector<std::string>> rows;
    // The feature file lies at the default name derived from the input; for rec.csv the no-sample
    // test expects rec_JUX.csv.
    const std::string out = DefaultOutputName(in);
    // On failure no rows are returned, so callers check status_ before the row count.
    if (status_ != 0) return rows;
    const auto lines = Lines(ReadFile(out));
    for (size_t i = 1; i < lines.size(); ++i) rows.push_back(Fields(lines[i]));
    return rows;
  }

  ConversionOptions options_;
  TempDir dir_;
  // Is 0 after a successful conversion; the failing tests expect -1.
  int status_ = 0;
  std::string error_, stdout_, stderr_;
};

// The six values of a row as written: columns 1-6 under FEATURESET 1,
// 2-7 under 2 (after the time).
std::vector<int64_t> Values(const std::vector<std::string>& row, int featureSet) {
  std::vector<int64_t> values;
  for (int i = 0; i < 6; ++i) values.push_back(std::stoll(row[static_cast<size_t>(featureSet == 2 ? 2 + i : 1 + i)]));
  return values;
}

// Each case rewrites rec.csv with its own separator, and every one must give the same two rows
// with nothing on stderr.
TEST_F(TableRecordingTest, SeparatorsHeadersAndLineEnds) {
  struct Case {
    const char* name;
    char separator;
    const char* content;
  };
  // The cases cover a text header and headers starting with #, % or @, a trailing separator, CR LF
  // ends, runs of blanks and tabs under a blank separator, a blank line, a last line without an
  // end, and a leading UTF-8 byte-order mark.
  const Case cases[] = {
      {"semicolons", ';', "seq;ax;ay;az;gx;gy;gz\n7;1;2;3;4;5;6\n8;-1;-2;-3;-4;-5;-6;\n"},
      {"tabs, CR LF", '\t', "# header\r\n7\t1\t2\t3\t4\t5\t6\r\n8\t-1\t-2\t-3\t-4\t-5\t-6\r\n"},
      {"blanks", ' ', "% padded header          \n                  \n  7  1 2\t3 4   5 6  \r\n 8 -1 -2 -3 -4 -5 -6\n"},
      {"bars, no last line end", '|', "@DATA\n7|1|2|3|4|5|6\n8|-1|-2|-3|-4|-5|-6"},
      {"a byte-order mark", ';', "\xEF\xBB\xBF" "7;1;2;3;4;5;6\n8;-1;-2;-3;-4;-5;-6\n"},
  };
  for (const Case& c : cases) {
    options_.separator = c.separator;
    const auto rows = Convert({{"rec.csv", c.content}}, "rec.csv");
    ASSERT_EQ(status_, 0) << c.name << ": " << error_;
    ASSERT_EQ(rows.size(), 2u) << c.name;
    EXPECT_EQ(Values(rows[0], 1), (std::vector<int64_t>{1, 2, 3, 4, 5, 6})) << c.name;
    EXPECT_EQ(Values(rows[1], 1), (std::vector<int64_t>{-1, -2, -3, -4, -5, -6})) << c.name;
    // An empty stderr proves that none of these headers, blank lines or trailing separators counts
    // as a bad data line.
    EXPECT_EQ(stderr_, "") << c.name;
  }
}

// Columns are numbered from 1 and need not be ascending or adjacent; the fourth field "x" is never
// read, so it raises no warning.
TEST_F(TableRecordingTest, ColumnsAnywhereAndFactors) {
  // Gyroscope first, acceleration after a column that is not read.
  options_.separator = ';';
  options_.gyroColumns[0] = 1, options_.gyroColumns[1] = 2, options_.gyroColumns[2] = 3;
  // Trace: acceleration x, y, z take columns 6, 5, 7, that is -1.0, 0.5 and 0.0001; the last,
  // times 8192, is 0.8192 and rounds to 1.
  options_.accColumns[0] = 6, options_.accColumns[1] = 5, options_.accColumns[2] = 7;
  options_.accScalingFactorReal = 8192.0f;
  options_.gyroScalingFactorReal = 65.536f;
  // Under FEATURESET 2 a time comes first in each written row, so Values reads from index 2.
  options_.featureSet = 2;
  const auto rows = Convert({{"rec.csv", "1.5;-2;0.25;x;0.5;-1.0;0.0001\n"}}, "rec.csv");
  ASSERT_EQ(status_, 0) << error_;
  ASSERT_EQ(rows.size(), 1u);
  // 8192 x (-1, 0.5, 0.0001) rounded to whole counts, 65.536 x (1.5, -2, 0.25).
  EXPECT_EQ(Values(rows[0], 2), (std::vector<int64_t>{-8192, 4096, 1, 98, -131, 16}));
}

// One bad line sits between two good ones; each case checks that only that line is dropped and
// that one summary warning names its kind and line.
TEST_F(TableRecordingTest, LinesThatCannotGiveValuesArePassedOverAndCounted) {
  struct Case {
    const char* name;
    const char* badLine;
    const char* warning;
  };
  const Case cases[] = {
      {"dotted number", "3;1.012.598.156;2;3;4;5;6", "1 data line with a field that is no number passed over (the first: line 3)"},
      {"empty field", "3;1;;3;4;5;6", "1 data line with an empty field passed over (the first: line 3)"},
      {"blank field", "3;1; ;3;4;5;6", "1 data line with an empty field passed over (the first: line 3)"},
      {"short", "3;1;2;3;4;5", "1 data line with too few fields passed over (the first: line 3, 6 field(s))"},
      {"text after a number", "3;1;2;3;4;5;6 deg/s", "1 data line with a field that is no number passed over (the first: line 3)"},
      {"not a number", "3;1;2;3;4;5;nan", "1 data line with a field that is no number passed over (the first: line 3)"},
      {"beyond a double", "3;1;2;3;4;5;1e999", "1 data line with a field that is no number passed over (the first: line 3)"},
  };
  options_.separator = ';';
  for (const Case& c : cases) {
    const std::string content = "head\n1;1;2;3;4;5;6\n" + std::string(c.badLine) + "\n4;1;2;3;4;5;6\n";
    const auto rows = Convert({{"rec.csv", content}}, "rec.csv");
    ASSERT_EQ(status_, 0) << c.name << ": " << error_;
    EXPECT_EQ(rows.size(), 2u) << c.name;
    // Trailing text, nan, a value beyond a double and a second decimal point all count as no
    // number, while a blank-only field counts as empty. A short line reports how many fields it
    // had.
    EXPECT_EQ(stderr_, "brelvik: warning: " + dir_.file("rec.csv") + ": " + c.warning + "\n") << c.name;
  }
}

// Each recording yields no sample at all, so the conversion must fail with -1 and leave no feature
// file behind.
TEST_F(TableRecordingTest, RecordingsWithoutASampleFail) {
  struct Case {
    const char* name;
    const char* content;
    const char* error;  // the start of it
  };
  // Lines of three fields are too short, so every data line is bad; this gives a more specific
  // message than a file with no data line.
  const Case cases[] = {
      {"empty file", "", "no sample: "},
      {"header only", "#timestamp;x;y;z\n@DATA\n", "no sample: "},
      {"every line bad", "1;2;3\n4;5;6\n", "no sample: every data line of "},
  };
  options_.separator = ';';
  for (const Case& c : cases) {
    Convert({{"rec.csv", c.content}}, "rec.csv");
    EXPECT_EQ(status_, -1) << c.name;
    // An rfind from position 0 can match only at the start, so this checks that the message begins
    // with the expected text.
    EXPECT_EQ(error_.rfind(c.error, 0), 0u) << c.name << ": " << error_;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("rec_JUX.csv"))) << c.name;
  }
}

// A stream of samples at irregular times, as a dataset writes them.
struct Sample {
  double time;
  double v[3];
};

// Builds deterministic samples from a 32-bit linear congruential generator. Unsigned arithmetic
// wraps modulo 2^32, and the top 24 bits over 2^24 give a value in [0, 1).
std::vector<Sample> Irregular(double start, double period, int count, uint32_t seed) {
  std::vector<Sample> samples;
  double t = start;
  uint32_t state = seed;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;  // 0 to 1
  };
  for (int i = 0; i < count; ++i) {
    // A braced list evaluates its initializers left to right, so x, y and z draw from next in a
    // fixed order. x lies in [-500, 500), y in [0, 2000) and z in (-300, 0].
    samples.push_back({t, {1000 * next() - 500, 2000 * next(), -300 * next()}});
    // Each step is 0.4 to 1.6 times period, so the mean spacing is period; for 0.0115 s the steps
    // run from 4.6 to 18.4 ms.
    t += period * (0.4 + 1.2 * next());
  }
  return samples;
}

// The time (in units) and values of each sample, one line each.
std::string Table(const std::vector<Sample>& samples, double unitsPerSecond, const char* separator) {
  std::string text;
  char line[200];
  for (const Sample& s : samples) {
    // Times are written in whole units and values with four decimals, which is why Interpolate
    // rounds the samples the same way.
    std::snprintf(line, sizeof line, "%.0f%s%.4f%s%.4f%s%.4f\r\n", s.time * unitsPerSecond, separator, s.v[0],
                  separator, s.v[1], separator, s.v[2]);
    text += line;
  }
  return text;
}

// The straightforward linear interpolation of the samples at time t (the
// times as written, in seconds).
void Interpolate(const std::vector<Sample>& samples, double unitsPerSecond, double t, double out[3]) {
  // Takes the first sample whose written time t1 is not before t and interpolates from the one
  // before it. For example, t0 = 0.100, t1 = 0.110, a = 10, b = 20 and t = 0.104 give 10 + 10 ×
  // 0.4 = 14.
  for (size_t i = 1; i < samples.size(); ++i) {
    const double t0 = std::round(samples[i - 1].time * unitsPerSecond) / unitsPerSecond;
    const double t1 = std::round(samples[i].time * unitsPerSecond) / unitsPerSecond;
    if (t1 < t) continue;
    for (int k = 0; k < 3; ++k) {
      const double a = std::round(samples[i - 1].v[k] * 1e4) / 1e4;
      const double b = std::round(samples[i].v[k] * 1e4) / 1e4;
      // Two samples with the same written time would divide by zero, so b is taken as it stands.
      out[k] = t1 == t0 ? b : a + (b - a) * (t - t0) / (t1 - t0);
    }
    return;
  }
  // Reached only when t lies after every sample; out is then left unset.
  ADD_FAILURE() << "no sample after " << t;
}

// Two files of irregular times, the acceleration starting later; every
// row is checked against the interpolation of the samples as written.
TEST_F(TableRecordingTest, TimedStreamsAreResampledAtTheRowRate) {
  // Times are written in milliseconds, matching the timeUnit of 1e-3 set below.
  const double ms = 1000.0;
  const auto acc = Irregular(1659629429.669, 0.0115, 800, 7);   // about 87 Hz, epoch seconds
  const auto gyro = Irregular(1659629429.579, 0.005, 2000, 11);  // about 200 Hz, 90 ms earlier
  options_.timeColumn = 1;
  options_.timeUnit = 1e-3;
  options_.accColumns[0] = 2, options_.accColumns[1] = 3, options_.accColumns[2] = 4;
  // The partner's name is the input's with "_acc_" replaced by "_gyro_", so t_acc_1.csv pairs with
  // t_gyro_1.csv.
  options_.gyroFileFrom = "_acc_";
  options_.gyroFileTo = "_gyro_";
  options_.samplingFrequency = 100;
  options_.samplingFrequencyReal = 100;
  // Under FEATURESET 2 the row rate is the real frequency, 100 rows a second, and each row's
  // second field is its time.
  options_.featureSet = 2;
  options_.gapLimit = 1.0;
  const auto rows = Convert({{"t_acc_1.csv", "#time,x,y,z\r\n" + Table(acc, ms, ", ")},
                             {"t_gyro_1.csv", "#time,x,y,z\r\n" + Table(gyro, ms, ", ")}},
                            "t_acc_1.csv");
  ASSERT_EQ(status_, 0) << error_;
  EXPECT_EQ(stderr_, "");
  // The acceleration starts 90 ms after the angular rate, so the first time both have a sample is
  // its own first written time.
  const double first = std::round(acc.front().time * ms) / ms;
  // Ends at the earlier of the two last written times, taken in whole milliseconds before
  // dividing.
  const double last = std::min(std::round(acc.back().time * ms), std::round(gyro.back().time * ms)) / ms;
  ASSERT_GT(rows.size(), 100u);
  // Adding 1e-9 keeps a span that is an exact multiple of 10 ms from losing its last row to
  // rounding. For a span of 7.99 s, 7.99 × 100 falls just below 799, and the 1e-9 lifts it back so
  // the count is 800.
  EXPECT_EQ(rows.size(), static_cast<size_t>(std::floor((last - first) * 100 + 1e-9)) + 1);
  for (size_t k = 0; k < rows.size(); ++k) {
    const double t = first + static_cast<double>(k) / 100;
    // Checks each written time to within 1.5 microseconds of first + k/100.
    EXPECT_NEAR(std::stod(rows[k][1]), t, 1.5e-6) << "row " << k;
    double a[3], g[3];
    Interpolate(acc, ms, t, a);
    Interpolate(gyro, ms, t, g);
    const auto values = Values(rows[k], 2);
    for (int i = 0; i < 3; ++i) {
      // Written values are whole counts, so a tolerance of 1 covers the rounding of the output.
      EXPECT_NEAR(static_cast<double>(values[static_cast<size_t>(i)]), a[i], 1.0) << "row " << k << " acc " << i;
      EXPECT_NEAR(static_cast<double>(values[static_cast<size_t>(3 + i)]), g[i], 1.0) << "row " << k << " gyro " << i;
    }
    // Stops at the first failing row, so one fault gives a handful of messages rather than one for
    // every row.
    if (HasFailure()) break;
  }
}

// A signal known at every instant, sampled at irregular times, comes out
// at the right times: 1000 sin(2 pi t / 2) on the acceleration's x.
TEST_F(TableRecordingTest, AKnownSignalSampledIrregularlyComesOutAtTheRightTimes) {
  // Times are in seconds with six decimals. Acceleration x is 1000 sin(pi t), angular rate z is
  // the ramp 100 t, and every other value is 0.
  std::string text = "time;ax;ay;az;gx;gy;gz\n";
  double t = 0.25;
  uint32_t state = 3;
  char line[160];
  const double pi = 3.14159265358979323846;
  while (t < 10) {
    std::snprintf(line, sizeof line, "%.6f;%.3f;0;0;0;0;%.3f\n", t, 1000 * std::sin(pi * t), 100 * t);
    text += line;
    state = state * 1664525u + 1013904223u;
    // Steps run from 4 ms to just under 8 ms, drawn from the same kind of generator as Irregular.
    t += 0.004 + 0.004 * static_cast<double>(state >> 8) / 16777216.0;
  }
  options_.separator = ';';
  options_.timeColumn = 1;
  // Rows fall every 20 ms, starting at 0.25 s, the first written time.
  options_.samplingFrequency = 50;
  options_.samplingFrequencyReal = 50;
  options_.featureSet = 2;
  const auto rows = Convert({{"rec.csv", text}}, "rec.csv");
  ASSERT_EQ(status_, 0) << error_;
  // The samples span about 9.75 s, which at 50 rows a second is some 488 rows.
  ASSERT_GT(rows.size(), 480u);
  for (size_t k = 0; k < rows.size(); ++k) {
    const double time = 0.25 + static_cast<double>(k) / 50;
    EXPECT_NEAR(std::stod(rows[k][1]), time, 1e-6);
    const auto values = Values(rows[k], 2);
    // Between samples at most 8 ms apart the sine's chord lies within
    // 1000 pi^2 (0.008)^2 / 8 = 0.08 of it; the ramp is exact.
    EXPECT_NEAR(static_cast<double>(values[0]), 1000 * std::sin(pi * time), 1.1) << "row " << k;
    // values[5] is the angular rate's z; interpolating a straight line is exact, up to rounding to
    // whole counts.
    EXPECT_NEAR(static_cast<double>(values[5]), 100 * time, 1.0) << "row " << k;
  }
}

TEST_F(TableRecordingTest, TimesThatGoBackOrLeaveGapsAreReported) {
  options_.separator = ';';
  options_.timeColumn = 1;
  options_.samplingFrequency = 10;
  options_.samplingFrequencyReal = 10;
  std::string text = "t;ax;ay;az;gx;gy;gz\n";
  const double times[] = {0.0, 0.1, 0.2, 0.15, 0.3, 0.3, 0.4, 1.4, 1.5, 3.0, 3.1};
  char line[100];
  for (const double t : times) {
    std::snprintf(line, sizeof line, "%.2f;%d;0;0;0;0;0\n", t, static_cast<int>(t * 100));
    text += line;
  }
  const auto rows = Convert({{"rec.csv", text}}, "rec.csv");
  ASSERT_EQ(status_, 0) << error_;
  // The rows from 0 to 3.1 s, the values across the gaps interpolated.
  ASSERT_EQ(rows.size(), 32u);
  // Row 10 lies at 1.0 s inside the first gap, 0.6 of the way from the sample at 0.4 s to the one
  // at 1.4 s, where the interpolated value is 100.
  EXPECT_EQ(Values(rows[10], 1)[0], 100);
  const std::string file = "brelvik: warning: " + dir_.file("rec.csv") + ": ";
  // Each kind of defect gets one summary warning: its count and first line, and for gaps also
  // where the first lies after the first time and how long the longest is.
  EXPECT_EQ(stderr_, file + "2 rows whose time is not after the one before passed over (the first: line 5)\n" + file +
                         "2 gaps longer than 0.5 s between two times (the first after line 8, from 0.4 s to 1.4 s "
                         "after the first time; the longest 1.5 s): the values across them are interpolated\n");
}

// The acceleration's times 0 and 1 end before the angular rate's 5 and 6 begin, so no time has a
// sample from both.
TEST_F(TableRecordingTest, StreamsThatDoNotOverlapGiveNoSample) {
  options_.timeColumn = 1;
  options_.accColumns[0] = 2, options_.accColumns[1] = 3, options_.accColumns[2] = 4;
  options_.gyroFileFrom = "_A";
  options_.gyroFileTo = "_G";
  Convert({{"x_A.csv", "0,1,1,1\n1,1,1,1\n"}, {"x_G.csv", "5,1,1,1\n6,1,1,1\n"}}, "x_A.csv");
  EXPECT_EQ(status_, -1);
  EXPECT_NE(error_.find("do not overlap"), std::string::npos) << error_;
}

// Without a time column the rows of the two files are paired in order. The acceleration file's
// third row has no partner, so it is dropped with a warning.
TEST_F(TableRecordingTest, RowsWithoutTimesArePairedRowByRow) {
  options_.datRecordings = 1;
  options_.noLeadingColumn = 1;
  options_.accColumns[0] = 1, options_.accColumns[1] = 2, options_.accColumns[2] = 3;
  options_.gyroFileFrom = "_A.dat";
  options_.gyroFileTo = "_G.dat";
  const auto rows =
      Convert({{"s_A.dat", "1,2,3\n4,5,6\n7,8,9\n"}, {"s_G.dat", "-1,-2,-3\n-4,-5,-6\n"}}, "s_A.dat");
  ASSERT_EQ(status_, 0) << error_;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Values(rows[1], 1), (std::vector<int64_t>{4, 5, 6, -4, -5, -6}));
  EXPECT_EQ(stderr_, "brelvik: warning: " + dir_.file("s_A.dat") + ": 1 row beyond the last of " + dir_.file("s_G.dat") +
                         " passed over: rows without times are paired row by row, and the two differ in length\n");
}

// First a partner name that can be made but names no file, then a path holding no "_acc_", so no
// partner name can be made at all; both fail.
TEST_F(TableRecordingTest, AMissingPartnerIsAFailure) {
  options_.gyroFileFrom = "_acc_";
  options_.gyroFileTo = "_gyro_";
  Convert({{"x_acc_1.csv", "0,1,1,1,1,1,1\n"}}, "x_acc_1.csv");
  EXPECT_EQ(status_, -1);
  EXPECT_EQ(error_.rfind("its angular rate's file " + dir_.file("x_gyro_1.csv") + " (GYROFILE): cannot open: ", 0), 0u)
      << error_;
  Convert({{"plain.csv", "0,1,1,1,1,1,1\n"}}, "plain.csv");
  EXPECT_EQ(status_, -1);
  EXPECT_EQ(error_, "not an acceleration file: its path holds no \"_acc_\" to make the name of its angular rate's file from (GYROFILE)");
}

// One file, rows of every sensor interleaved, two streams picked by tags;
// rows of other sensors are neither read nor warned about.
TEST_F(TableRecordingTest, TaggedRowsFormTwoStreams) {
  // Each tag pair is a column and the text it must hold. Acceleration rows have 0 in column 6 and
  // 2 in column 7; angular-rate rows have 1 and 2.
  options_.separator = ';';
  options_.timeColumn = 1;
  options_.timeUnit = 1e-3;
  options_.accColumns[0] = 3, options_.accColumns[1] = 4, options_.accColumns[2] = 5;
  options_.accRows = {{6, "0"}, {7, "2"}};
  options_.gyroRows = {{6, "1"}, {7, "2"}};
  options_.samplingFrequency = 10;
  options_.samplingFrequencyReal = 10;
  options_.featureSet = 2;
  // The row with 0 in column 7 and the row with 2 in column 6 match neither stream, so the
  // latter's "bad" field is never parsed. Acceleration samples fall at 0, 100 and 200 ms,
  // angular-rate samples at 50, 150 and 250 ms.
  const std::string text =
      "% TimeStamp; Sample No; X-Axis; Y-Axis; Z-Axis; Sensor Type; Sensor ID;\n"
      "0;1;9;9;9;0;0\n"
      "0;1;1;2;3;0;2\n"
      "50;1;10;20;30;1;2\n"
      "60;1;bad;9;9;2;2\n"
      "100;2;3;4;5;0;2\n"
      "150;2;30;40;50;1;2\n"
      "200;3;5;6;7;0;2\n"
      "250;3;50;60;70;1;2\n";
  const auto rows = Convert({{"uma.csv", text}}, "uma.csv");
  ASSERT_EQ(status_, 0) << error_;
  EXPECT_EQ(stderr_, "");
  // From 0.05 s (the first angular rate) to 0.2 s (the last acceleration).
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], "0.05");
  // At 0.05 s the acceleration lies halfway between (1, 2, 3) at 0 and (3, 4, 5) at 0.1 s, giving
  // (2, 3, 4); the angular rate is exactly its sample at 50 ms.
  EXPECT_EQ(Values(rows[0], 2), (std::vector<int64_t>{2, 3, 4, 10, 20, 30}));
  EXPECT_EQ(rows[1][1], "0.15");
  EXPECT_EQ(Values(rows[1], 2), (std::vector<int64_t>{4, 5, 6, 30, 40, 50}));

  // A tag that no row holds leaves the acceleration stream empty; the count of 8 data lines leaves
  // out the header line.
  options_.accRows = {{7, "9"}};
  Convert({{"uma.csv", text}}, "uma.csv");
  EXPECT_EQ(status_, -1);
  EXPECT_EQ(error_, "no sample: none of the 8 data lines of the acceleration rows of " + dir_.file("uma.csv") +
                        " is a row the tags 7=9 select");
}

// A sequence number is any whole number a signed 64-bit integer holds,
// from -2^63 to just below 2^63; anything else is no number.
TEST(TableRowReaderTest, SequenceNumbersOverTheWholeRangeOfSixtyFourBits) {
  struct Case {
    const char* seqno;
    bool row;
    int64_t value;
  };
  const Case cases[] = {
      {"17", true, 17},
      {"1e3", true, 1000},
      {"-9223372036854775808", true, INT64_MIN},
      {"-9.21e18", true, -9210000000000000000},
      {"9210000000000000000", true, 9210000000000000000},
      {"9223372036854774784", true, 9223372036854774784},  // the largest double below 2^63
      {"9223372036854775807", false, 0},                   // 2^63 as a double
      {"-9223372036854777856", false, 0},                  // the double below -2^63
      {"7.5", false, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("rows.csv");
    WriteFile(path, std::string(c.seqno) + ";1;2;3\n");
    std::string error;
    std::unique_ptr<platform::InputFile> in = OpenInput(path, &error);
    ASSERT_TRUE(in) << error;
    RowColumns columns;
    columns.separator = ';';
    // Reads the sequence number from column 1. A value that is not whole or out of range makes the
    // only line bad, so Next reports the end.
    columns.seqno = 1;
    columns.values[0] = 2, columns.values[1] = 3, columns.values[2] = 4;
    columns.valueCount = 3;
    TableRowReader reader(std::move(in), columns);
    TableRow row;
    EXPECT_EQ(reader.Next(&row, &error), c.row ? TableRowReader::kRow : TableRowReader::kEnd) << c.seqno;
    if (c.row) {
      EXPECT_EQ(row.seqno, c.value) << c.seqno;
    } else {
      // The rejected line is counted among the fields that are no number.
      EXPECT_EQ(reader.defects().notNumbers, 1) << c.seqno;
    }
  }
}

TEST(TableLayoutTest, PartnerPaths) {
  ConversionOptions options;
  InitOptions(&options);
  struct Case {
    const char* from;
    const char* to;
    const char* path;
    const char* partner;  // null: none
    bool isPartner;
  };
  // PartnerPath replaces the last place the from-text occurs, so the fourth case changes only the
  // file name's "_acc_". A path with backslashes still matches a from-text with a slash, and only
  // that matched part takes the to-text's slash. IsPartnerPath holds for paths that already
  // contain the to-text.
  const Case cases[] = {
      {"_acc_", "_gyro_", "sub2/FOL_acc_2_1.txt", "sub2/FOL_gyro_2_1.txt", false},
      {"_acc_", "_gyro_", "sub2/FOL_gyro_2_1.txt", nullptr, true},
      {"_acc_", "_gyro_", "sub2/FOL_ori_2_1.txt", nullptr, false},
      {"_acc_", "_gyro_", "_acc_/x_acc_1.txt", "_acc_/x_gyro_1.txt", false},  // the last place
      {"accelerometer/", "gyroscope/", "young/accelerometer/meta_hip/S1.csv", "young/gyroscope/meta_hip/S1.csv", false},
      {"accelerometer/", "gyroscope/", "young\\accelerometer\\meta_hip\\S1.csv", "young\\gyroscope/meta_hip\\S1.csv",
       false},
      {"accelerometer/", "gyroscope/", "young/gyroscope/meta_hip/S1.csv", nullptr, true},
      {"_A.dat", "_G.dat", "S01_D3_A101_T01_A.dat", "S01_D3_A101_T01_G.dat", false},
  };
  for (const Case& c : cases) {
    options.gyroFileFrom = c.from;
    options.gyroFileTo = c.to;
    std::string partner;
    EXPECT_EQ(PartnerPath(c.path, options, &partner), c.partner != nullptr) << c.path;
    if (c.partner) {
      EXPECT_EQ(partner, c.partner);
    }
    EXPECT_EQ(IsPartnerPath(c.path, options), c.isPartner) << c.path;
  }
}

// A .dat name counts as a recording only with datRecordings set. With the partner texts set, a
// "_G.dat" name is a partner file both in a walk and when named. A .dat without "_A.dat" is passed
// over in a walk but converted when named, and a "_JUX.csv" name is a feature file.
TEST(TableLayoutTest, NamesUnderTheTableKeys) {
  ConversionOptions options;
  InitOptions(&options);
  EXPECT_EQ(KindOfName("a.dat", options, NameUse::kInWalk), NameKind::kOther);
  options.datRecordings = 1;
  EXPECT_EQ(KindOfName("a.dat", options, NameUse::kInWalk), NameKind::kTextRecording);
  options.gyroFileFrom = "_A.dat";
  options.gyroFileTo = "_G.dat";
  EXPECT_EQ(KindOfName("s_A.dat", options, NameUse::kInWalk), NameKind::kTextRecording);
  EXPECT_EQ(KindOfName("s_G.dat", options, NameUse::kInWalk), NameKind::kPartnerFile);
  EXPECT_EQ(KindOfName("s_G.dat", options, NameUse::kNamed), NameKind::kPartnerFile);
  EXPECT_EQ(KindOfName("notes.dat", options, NameUse::kInWalk), NameKind::kOther);
  EXPECT_EQ(KindOfName("notes.dat", options, NameUse::kNamed), NameKind::kTextRecording);
  EXPECT_EQ(KindOfName("s_A_JUX.csv", options, NameUse::kInWalk), NameKind::kFeatureFile);
}

}  // namespace

namespace {

// Every number the rows reader reads equals the general conversion's,
// bit for bit: the short forms it reads in one pass and every other form.
TEST(TableRowsTest, NumbersAreThoseOfTheGeneralConversion) {
  // The fixed cases cover signed zeros, a leading or trailing point, leading zeros, exponents,
  // values beyond 2^53 that need correct rounding, the largest double and a subnormal.
  std::vector<std::string> texts = {"0", "-0", "0.0", "-0.000", "5.", ".5", "-.5", "007", "1e3", "1E-3", "-2.5e+2",
                                    "9007199254740993", "9007199254740992.5", "0.1234567890123456",
                                    "12345678901234567", "123456789.12345678", "1.7976931348623157e308", "4.9e-324",
                                    "0.30000000000000004", "1322101821000", "1659629429669.0"};
  uint64_t state = 12345;
  // Uses a 64-bit linear congruential generator, whose top 31 bits drive the sign, digit and
  // exponent choices.
  auto next = [&state]() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string text = next() % 3 == 0 ? "-" : "";
    const int whole = static_cast<int>(next() % 12);
    const int fraction = static_cast<int>(next() % 12);
    for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + next() % 10);
    // A number with no whole digits gets at least one fraction digit, so no text is a bare point
    // or empty; one text in ten gets an exponent from -20 to 19.
    if (fraction > 0 || whole == 0) {
      text += '.';
      for (int d = 0; d < fraction + (whole == 0 ? 1 : 0); ++d) text += static_cast<char>('0' + next() % 10);
    }
    if (next() % 10 == 0) text += "e" + std::to_string(static_cast<int>(next() % 40) - 20);
    texts.push_back(text);
  }
  std::string content;
  // Each number appears three times on its line: plain, with a trailing blank, and after a tab, so
  // white space around a field must not change the value.
  for (const std::string& text : texts) content += text + ";" + text + " ;\t" + text + "\r\n";
  TempDir dir;
  WriteFile(dir.file("numbers.csv"), content);
  std::string error;
  auto in = OpenInput(dir.file("numbers.csv"), &error);
  ASSERT_TRUE(in) << error;
  RowColumns columns;
  columns.separator = ';';
  columns.valueCount = 3;
  columns.values[0] = 1, columns.values[1] = 2, columns.values[2] = 3;
  TableRowReader reader(std::move(in), columns);
  TableRow row;
  for (const std::string& text : texts) {
    ASSERT_EQ(reader.Next(&row, &error), TableRowReader::kRow) << text;
    // ParseReal is the general conversion, and memcmp compares bits, so -0 against 0, or a
    // difference in the last bit, fails.
    const double want = numbers::ParseReal(text);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(std::memcmp(&row.values[i], &want, sizeof want), 0) << text << " read as " << row.values[i];
    }
  }
  EXPECT_EQ(reader.Next(&row, &error), TableRowReader::kEnd);
  // After every line the reader must report the end, with no line skipped.
  EXPECT_EQ(reader.defects().skipped(), 0);
}

}  // namespace

namespace {

// Under FEATURESET 2 the rows come at the real rate, under 1 at the whole
// one; RESAMPLECOUNT N makes N times as many, of which the processor keeps
// every N-th.
TEST(TimedRowRateTest, FollowsTheFeatureSetsFormOfTheRate) {
  ConversionOptions o;
  InitOptions(&o);
  o.samplingFrequency = 102;
  o.samplingFrequencyReal = 102.4;
  // Under FEATURESET 1 the whole frequency 102 is used, under 2 the real 102.4, and with
  // RESAMPLECOUNT 4 the rate becomes 4 × 102.4 = 409.6.
  EXPECT_EQ(TimedRowRate(o), 102.0);
  o.featureSet = 2;
  EXPECT_EQ(TimedRowRate(o), 102.4);
  o.resampleCount = 4;
  EXPECT_EQ(TimedRowRate(o), 409.6);
  // A real frequency of 0.5 counts as no rate; the expected 200 is RESAMPLECOUNT 4 times 50.
  o.samplingFrequencyReal = 0.5;  // no rate
  EXPECT_EQ(TimedRowRate(o), 200.0);
}

}  // namespace

namespace {

// One field may serve several roles: a value of both vectors, the time and
// a value, a tag and a value.
TEST_F(TableRecordingTest, AFieldMayServeSeveralRoles) {
  // In row "7;-2;3;4;5" the acceleration takes columns 2 to 4 and the angular rate columns 2, 1
  // and 5. Column 2 thus feeds both x values, and column 1 also serves as a value.
  options_.separator = ';';
  options_.accColumns[0] = 2, options_.accColumns[1] = 3, options_.accColumns[2] = 4;
  options_.gyroColumns[0] = 2, options_.gyroColumns[1] = 1, options_.gyroColumns[2] = 5;
  auto rows = Convert({{"rec.csv", "7;-2;3;4;5\n8;6;7;8;9\n"}}, "rec.csv");
  ASSERT_EQ(status_, 0) << error_;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Values(rows[0], 1), (std::vector<int64_t>{-2, 3, 4, -2, 7, 5}));
  EXPECT_EQ(Values(rows[1], 1), (std::vector<int64_t>{6, 7, 8, 6, 8, 9}));

  // InitOptions resets everything, including the fixture's fileType, so fileType and the separator
  // are set again.
  InitOptions(&options_);
  options_.fileType = 2;
  options_.separator = ';';
  options_.accColumns[0] = 1, options_.accColumns[1] = 2, options_.accColumns[2] = 3;
  // Column 3 is both the tag (0 for acceleration, 1 for angular rate) and the z value; with no
  // time column the two tagged rows pair in order into one row.
  options_.accRows = {{3, "0"}};
  options_.gyroRows = {{3, "1"}};
  rows = Convert({{"tags.csv", "5;6;0\n7;8;1\n"}}, "tags.csv");
  ASSERT_EQ(status_, 0) << error_;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Values(rows[0], 1), (std::vector<int64_t>{5, 6, 0, 7, 8, 1}));
}

}  // namespace

namespace {

// Between blanks, a field is a number with any white space around it: a
// vertical tab or form feed belongs to the field, not to the separator.
TEST_F(TableRecordingTest, WhiteSpaceOtherThanBlanksBelongsToTheField) {
  // Vertical tabs and form feeds next to a number are part of its field, blanks separate fields,
  // and CR LF ends the line.
  options_.separator = ' ';
  const auto rows = Convert({{"rec.csv", "0 1 \v2\f 3\f\v 4 5 6\r\n"}}, "rec.csv");
  ASSERT_EQ(status_, 0) << error_;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Values(rows[0], 1), (std::vector<int64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(stderr_, "");
  // A field of such white space alone is empty, and the next field stays
  // the next.
  const auto empty = Convert({{"rec.csv", "0 1 \v\f\t3 4 5 6 7\n0 1 2 3 4 5 6\n"}}, "rec.csv");
  ASSERT_EQ(status_, 0) << error_;
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(stderr_, "brelvik: warning: " + dir_.file("rec.csv") +
                         ": 1 data line with an empty field passed over (the first: line 1)\n");
}

}  // namespace
