// The Python module's C++ side, without Python: the rows a column sink keeps
// are the rows of the feature file written from the same samples, and the
// feature-file reader reads that file back to the same numbers (its reals
// the nearest doubles to the text, as strtod gives them); the reader
// refuses what no feature file holds, naming the line; samples from arrays
// are counted as the text reader counts the same numbers written as text.
// Built with the rest of the suite, so that it also runs under the
// sanitizers, where the module itself cannot be loaded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "driver/config.h"
#include "features/processor.h"
#include "python/array_source.h"
#include "python/catch_output.h"
#include "python/column_sink.h"
#include "python/feature_reader.h"
#include "recordings/conversion.h"
#include "tests/test_util.h"

namespace {

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

ConversionOptions Options(const std::string& lines) {
  ConversionOptions options;
  InitOptions(&options);
  CatchOutput caught;
  LoadConfigText("test", lines, &options);
  EXPECT_EQ(caught.err, "") << lines;
  return options;
}

// Samples of a sensor at rest that turns and is struck now and then, with
// values near and beyond the 16-bit limits.
std::vector<SensorSample> Samples(int n) {
  std::vector<SensorSample> samples;
  uint32_t state = 12345;
  auto noise = [&state]() {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>(state >> 24) - 128;
  };
  for (int k = 0; k < n; ++k) {
    SensorSample s{};
    s.seqno = k;
    s.accX = noise();
    s.accY = 800 + noise();
    s.accZ = -8192 + noise();
    s.gyroX = (k / 100) % 2 ? 5900 + noise() : noise();
    s.gyroY = noise();
    s.gyroZ = k % 257 == 0 ? 32767 : noise();
    if (k % 333 == 5) s.accZ = -32768;
    samples.push_back(s);
  }
  return samples;
}

// Each field of each row of a feature file's text.
std::vector<std::vector<std::string>> Fields(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : testutil::Lines(text)) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
      if (c == ',') {
        fields.emplace_back();
      } else if (c != ' ') {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

struct SinkCase {
  const char* name;
  const char* lines;
};

class SinkTest : public ::testing::TestWithParam<SinkCase> {};

TEST_P(SinkTest, TheSinksRowsAndTheReadersAreTheFeatureFilesValues) {
  const TempDir dir;
  const std::string path = dir.file("out_JUX.csv");
  ConversionOptions options = Options(GetParam().lines);
  const std::vector<SensorSample> samples = Samples(3000);

  SampleProcessor toFile;
  std::string error;
  ConversionOptions fileOptions = options;
  ASSERT_EQ(OpenProcessor(&toFile, &fileOptions, path, &error), 0) << error;
  for (const SensorSample& s : samples) ProcessSample(&toFile, &s);
  ASSERT_EQ(CloseProcessor(&toFile, &error), 0) << error;

  // Less room than rows: the sink grows.
  ColumnSink sink(options, 100);
  SampleProcessor toSink;
  ASSERT_EQ(OpenProcessorToSink(&toSink, &options, &sink, &error), 0) << error;
  for (const SensorSample& s : samples) ProcessSample(&toSink, &s);
  ASSERT_EQ(CloseProcessor(&toSink, &error), 0) << error;
  FeatureColumns sunk = sink.Finish();

  FeatureColumns read;
  int32_t featureSet = 0;
  ASSERT_TRUE(ReadFeatureFile(path, &read, &featureSet, &error)) << error;
  EXPECT_EQ(featureSet, options.featureSet);

  const auto text = Fields(ReadFile(path));
  ASSERT_EQ(sunk.names(), text[0]);
  ASSERT_EQ(read.names(), text[0]);
  const int64_t rows = static_cast<int64_t>(text.size()) - 1;
  ASSERT_EQ(sunk.rows, rows);
  ASSERT_EQ(read.rows, rows);
  for (size_t c = 0; c < sunk.names().size(); ++c) {
    SCOPED_TRACE(sunk.names()[c]);
    for (int64_t r = 0; r < rows; ++r) {
      const std::string& field = text[static_cast<size_t>(r) + 1][c];
      if (sunk.real()[c]) {
        const double expected = std::strtod(field.c_str(), nullptr);
        ASSERT_EQ(sunk.reals(sunk.slot(c))[r], expected) << "row " << r << " " << field;
        ASSERT_EQ(read.reals(read.slot(c))[r], expected) << "row " << r << " " << field;
      } else {
        const int64_t expected = std::strtoll(field.c_str(), nullptr, 10);
        ASSERT_EQ(sunk.integers(sunk.slot(c))[r], expected) << "row " << r;
        ASSERT_EQ(read.integers(read.slot(c))[r], expected) << "row " << r;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, SinkTest,
    ::testing::Values(SinkCase{"first", ""}, SinkCase{"research", "FEATURESET 2\n"},
                      SinkCase{"firstFewerGroups", "RMSDIFFOUT 0\nROLLPITCHCOMPENSATION 1\nRESAMPLECOUNT 3\n"},
                      SinkCase{"researchAt102_4", "FEATURESET 2\nSAMPLINGFREQUENCY 102.4\nPOSTUREDIFFOUT 0\n"},
                      SinkCase{"researchMounted", "FEATURESET 2\nAXES -y+x+z\nFULLRANGE 1\n"}),
    [](const ::testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

TEST(FeatureReaderTest, WhatIsNoFeatureFileIsRefusedWithItsLine) {
  const std::string header1 = std::string(kFeatureHeaderStart) + "\n";
  const std::string header2 = std::string(kResearchHeaderStart) + "\n";
  const std::string row1 = "0,1,2,3,4,5,6,7,8,9,10\n";
  const std::string row2 = "0,0.02,1,2,3,4,5,6,7.00,8.00,9.00,10.00\n";
  const struct {
    std::string text, error;
  } cases[] = {
      {"", "not a feature file: it is empty"},
      {"seqno,ax\n0,1\n", "not a feature file: its first line is not the header of a feature file"},
      {header1 + row1 + "0,1,2\n", "line 3 has 3 fields, the header 11"},
      {header1 + row1 + row1.substr(0, row1.size() - 1) + ",11\n", "line 3 has more fields than the header's 11"},
      {header1 + "0,1,2,3,4,5,6,7,8,9,1.5\n", "line 2: field 11 (raw_omega) \"1.5\" is not a whole number"},
      {header1 + "0,1,2,3,4,5,6,7,8,9,\n", "line 2: field 11 (raw_omega) \"\" is not a whole number"},
      {header1 + "0,1,2,3,4,5,6,7,8,9,12345678901234567890\n", "is not a whole number"},
      {header2 + "0,0.02,1,2,3,4,5,6,7.,8.00,9.00,10.00\n", "line 2: field 9 (lpf_acc) \"7.\" is not a number"},
      {header2 + row2 + "\n" + row2, "line 3 is empty"},
  };
  const TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(dir.file("bad_JUX.csv"), c.text);
    FeatureColumns columns;
    int32_t featureSet = 0;
    std::string error;
    EXPECT_FALSE(ReadFeatureFile(dir.file("bad_JUX.csv"), &columns, &featureSet, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(FeatureReaderTest, LongDecimalsAndTheLastLineWithoutItsEnd) {
  const TempDir dir;
  WriteFile(dir.file("f_JUX.csv"), std::string(kResearchHeaderStart) +
                                       "\r\n7,-12345.678901,1,2,3,4,5,6,0.1,1234567890.12345678,-0.00,3\r\n"
                                       "8,0.000001,1,2,3,4,5,6,0.30,0.70,1e0,2");
  FeatureColumns columns;
  int32_t featureSet = 0;
  std::string error;
  // A field that is not a decimal ("1e0") is refused, but the text before it is read exactly.
  EXPECT_FALSE(ReadFeatureFile(dir.file("f_JUX.csv"), &columns, &featureSet, &error));
  EXPECT_NE(error.find("line 3: field 11 (lpf_omega) \"1e0\""), std::string::npos) << error;
  WriteFile(dir.file("f_JUX.csv"), std::string(kResearchHeaderStart) +
                                       "\r\n7,-12345.678901,1,2,3,4,5,6,0.1,1234567890.12345678,-0.00,3\r\n"
                                       "8,0.000001,1,2,3,4,5,6,0.30,0.70,1,2");
  ASSERT_TRUE(ReadFeatureFile(dir.file("f_JUX.csv"), &columns, &featureSet, &error)) << error;
  ASSERT_EQ(columns.rows, 2);
  EXPECT_EQ(columns.reals(0)[0], -12345.678901);
  EXPECT_EQ(columns.reals(0)[1], 0.000001);
  EXPECT_EQ(columns.reals(2)[0], 1234567890.12345678);
  EXPECT_TRUE(std::signbit(columns.reals(3)[0]));
  EXPECT_EQ(columns.integers(0)[1], 8);
}

// The arrays written as text, "k,ax,ay,az,gx,gy,gz" with every digit a
// double needs, converted by the text reader; the same arrays through an
// ArraySource; the same feature file.
TEST(ArraySourceTest, CountsAreTheTextReadersForTheSameNumbers) {
  const std::vector<SensorSample> samples = Samples(2000);
  std::vector<double> acc, gyro;
  for (const SensorSample& s : samples) {
    for (const int32_t v : {s.accX, s.accY, s.accZ}) acc.push_back(v / 8192.0 * 1.37);
    for (const int32_t v : {s.gyroX, s.gyroY, s.gyroZ}) gyro.push_back(v / 65.536 * 1.21);
  }
  acc[3 * 50 + 1] = std::numeric_limits<double>::quiet_NaN();
  gyro[3 * 70 + 2] = -std::numeric_limits<double>::infinity();
  std::string text = "k,ax,ay,az,gx,gy,gz\n";
  for (size_t k = 0; k < samples.size(); ++k) {
    char line[256];
    std::snprintf(line, sizeof line, "%zu,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", k, acc[3 * k], acc[3 * k + 1],
                  acc[3 * k + 2], gyro[3 * k], gyro[3 * k + 1], gyro[3 * k + 2]);
    text += line;
  }
  const TempDir dir;
  WriteFile(dir.file("arrays.csv"), text);
  for (const char* set : {"FEATURESET 1\n", "FEATURESET 2\n", "FEATURESET 2\nFULLRANGE 1\n", "FULLRANGE 1\n"}) {
    SCOPED_TRACE(set);
    ConversionOptions options = Options(std::string(set) +
                                        "FILETYPE 2\nACCSCALINGFACTOR 8192\nGYROSCALINGFACTOR 65.536\nSEQNOINDEX 1\n");
    CatchOutput caught;
    std::string error;
    const std::string fromText = dir.file("text_JUX.csv");
    ConversionOptions textOptions = options;
    ASSERT_EQ(ConvertRecording(NameKind::kTextRecording, dir.file("arrays.csv"), &fromText, &textOptions, &error),
              0)
        << error;
    ArraySource source(ValueRows{acc.data(), 3, 1}, ValueRows{gyro.data(), 3, 1},
                       static_cast<int64_t>(samples.size()), options);
    const std::string fromArrays = dir.file("arrays_JUX.csv");
    ASSERT_EQ(Convert(&source, "arrays", &fromArrays, &options, &error), 0) << error;
    EXPECT_EQ(ReadFile(fromArrays), ReadFile(fromText));
    // Values beyond 16 bits were cut, and said so, unless kept whole; the
    // samples that are not numbers are counted either way.
    const bool whole = std::string(set).find("FULLRANGE") != std::string::npos;
    EXPECT_EQ(caught.err.find("warning: arrays: 2 sample(s) with a value that is not a finite number") !=
                  std::string::npos,
              true)
        << caught.err;
    EXPECT_EQ(caught.err.find("value(s) outside -32768..32767 were cut to 16 bits (the first on row ") !=
                  std::string::npos,
              !whole)
        << caught.err;
  }
}

}  // namespace
