// tools/make_recording in the layouts of the public fall datasets (kfall,
// mobifall, umafall, weda, fallalld, smartfallmm), checked against what its
// help says, as the readers of those layouts will rely on it: the files'
// names, headers, separators, number formats and line ends; each row's
// values being the motion at exactly the time the row carries, in the
// layout's units and axes; the streams' rates, start and timing; the
// defects planted where they were asked for, and nowhere else; the usage
// errors; and the same bytes for the same options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_util.h"

namespace {

using testutil::ReadFile;
using testutil::RunProgram;
using testutil::RunResult;
using testutil::TempDir;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr double kG = 9.80665;  // m/s^2 in one g
constexpr double kDegreesPerRadian = 180.0 / kPi;

// One layout as make_recording --help describes it.
struct Layout {
  const char* form;
  const char* output;      // -o, in the test's folder
  const char* gyroOutput;  // the gyroscope's file, "" where one file holds both
  const char* newline;
  size_t headerLines;      // lines before the first data row
  const char* separator;
  size_t xField;           // the field of the x value
  // The sensor's axis i is sign[i] times the body's axis source[i] (body: x
  // forward, y left, z up).
  int source[3];
  double sign[3];
  double accStep;   // g
  double gyroStep;  // deg/s
  // The defaults: samples per second and the first sample's time in ms.
  double accRate, gyroRate;
  int accStartMs, gyroStartMs;
};

const Layout kLayouts[] = {
    {"kfall", "S06T01R01.csv", "", "\n", 1, ",", 2, {0, 2, 1}, {1, -1, 1}, 0.001, 0.001, 100, 100, 0, 0},
    {"mobifall", "FOL_acc_2_1.txt", "FOL_gyro_2_1.txt", "\r\n", 16, ", ", 1, {1, 2, 0}, {1, 1, 1}, 1e-6 / kG,
     1e-7 * kDegreesPerRadian, 87, 200, 90, 0},
    {"umafall", "UMAFall_Subject_01_ADL_Walking_1.csv", "", "\n", 41, ";", 2, {2, 0, 1}, {1, 1, 1}, 1.0 / 4096,
     1.0 / 128, 20, 20, 0, 2},
    {"weda", "U01_R01_accel.csv", "U01_R01_gyro.csv", "\n", 1, ",", 1, {2, 1, 0}, {-1, 1, 1}, 0.1 / kG,
     0.1 * kDegreesPerRadian, 50, 49.5, 0, 0},
    {"fallalld", "S01_D3_A101_T01_A.dat", "S01_D3_A101_T01_G.dat", "\n", 0, ",", 0, {2, 0, 1}, {1, 1, 1}, 0.000244,
     0.07, 238, 238, 0, 0},
    {"smartfallmm", "young/accelerometer/meta_hip/S29A10T01.csv", "young/gyroscope/meta_hip/S29A10T01.csv", "\n", 0,
     ",", 3, {2, 1, 0}, {1, -1, 1}, 0.001, 0.001, 25, 32.258, 147, 0},
};

const Layout& LayoutOf(const std::string& form) {
  for (const Layout& layout : kLayouts) {
    if (form == layout.form) return layout;
  }
  ADD_FAILURE() << "no layout " << form;
  return kLayouts[0];
}

bool OneFile(const Layout& layout) { return std::string(layout.gyroOutput).empty(); }

// Runs make_recording in `dir` with `options` and -o the layout's output.
RunResult Make(const fs::path& dir, const Layout& layout, std::vector<std::string> options) {
  options.insert(options.begin(), {"--form", layout.form});
  options.push_back("-o");
  options.push_back(layout.output);
  return RunProgram(BRELVIK_MAKE_RECORDING, options, dir);
}

// Splits `text` into lines that each end in `newline`: a line end of the
// other kind, a stray CR or a last line without its end fails the test.
std::vector<std::string> SplitLines(const std::string& text, const std::string& newline) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no line end";
      break;
    }
    std::string line = text.substr(start, end - start);
    if (newline == "\r\n") {
      if (line.empty() || line.back() != '\r') ADD_FAILURE() << "line " << lines.size() + 1 << " ends in LF alone";
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (line.find('\r') != std::string::npos) ADD_FAILURE() << "a CR in line " << lines.size() + 1;
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    fields.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return fields;
    start = at + separator.size();
  }
}

// A decimal number with at most `decimals` decimals (and at least one when
// `point` says so), exactly, in units of 10^-decimals.
int64_t Fixed(const std::string& text, int decimals, bool point = true) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  const size_t dot = text.find('.');
  EXPECT_TRUE(!point || (dot != std::string::npos && dot + 1 < text.size())) << text;
  EXPECT_LE(dot == std::string::npos ? 0 : text.size() - dot - 1, static_cast<size_t>(decimals)) << text;
  int64_t value = 0;
  int fraction = -1;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && fraction < 0) {
      fraction = 0;
      continue;
    }
    EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
    value = value * 10 + (text[i] - '0');
    if (fraction >= 0) ++fraction;
  }
  for (int k = fraction < 0 ? 0 : fraction; k < decimals; ++k) value *= 10;
  return text[0] == '-' ? -value : value;
}

// "Shortest": no trailing zero after the first decimal.
bool Shortest(const std::string& text) {
  const size_t dot = text.find('.');
  return dot != std::string::npos && dot + 1 < text.size() && (text.back() != '0' || text.size() == dot + 2);
}

// A recording's files, split into lines.
struct Files {
  std::vector<std::string> acc;   // the accelerometer's file (the only one for kfall, umafall)
  std::vector<std::string> gyro;  // the gyroscope's file, if any
};

Files ReadFiles(const fs::path& dir, const Layout& layout) {
  Files files;
  files.acc = SplitLines(ReadFile(dir / layout.output), layout.newline);
  if (!OneFile(layout)) files.gyro = SplitLines(ReadFile(dir / layout.gyroOutput), layout.newline);
  return files;
}

// The data lines of one stream: kfall's and fallalld's accelerometer and
// gyroscope share the rows; umafall's are those of the waist tag (ID
// `waist`), with a short line among them (which has no tags).
std::vector<std::string> DataLines(const Layout& layout, const Files& files, bool gyro, int waist = 2) {
  const std::vector<std::string>& lines = gyro && !OneFile(layout) ? files.gyro : files.acc;
  std::vector<std::string> data;
  bool inStream = false;
  for (size_t i = std::min(layout.headerLines, lines.size()); i < lines.size(); ++i) {
    if (std::string(layout.form) == "umafall") {
      const std::vector<std::string> f = Split(lines[i], ";");
      if (f.size() == 7) inStream = f[5] == (gyro ? "1" : "0") && f[6] == std::to_string(waist);
      if (!inStream) continue;
    }
    data.push_back(lines[i]);
  }
  return data;
}

// A row's time in nanoseconds of the layout's clock (fallalld: the row's
// index times the period).
int64_t ClockNs(const Layout& layout, const std::vector<std::string>& f, size_t index, double rate) {
  const std::string form = layout.form;
  if (form == "kfall") return Fixed(f[0], 6) * 1000;
  if (form == "mobifall") return std::stoll(f[0]);
  if (form == "umafall" || form == "smartfallmm") return std::stoll(f[0]) * 1000000;
  if (form == "weda") return Fixed(f[0], 3) * 1000000;
  // Whole nanoseconds below index / rate, exactly.
  const int64_t milliHz = std::llround(rate * 1000);
  const int64_t k = static_cast<int64_t>(index);
  return k / milliHz * 1000000000000 + k % milliHz * 1000000000000 / milliHz;
}

// The clocks' readings at time 0.
int64_t OriginNs(const Layout& layout) {
  const std::string form = layout.form;
  if (form == "kfall") return 10000000;  // one period at 100 samples per second
  if (form == "mobifall") return 75970684000;
  if (form == "umafall") return 100000000;
  if (form == "smartfallmm") return 1659711950449 * 1000000;
  return 0;
}

// One row: its time from time 0 and its values in g or deg/s.
struct Sample {
  int64_t ns;
  double v[3];
};

std::vector<Sample> Samples(const Layout& layout, const Files& files, bool gyro, double rate = 0, int64_t origin = -1,
                            int waist = 2) {
  const std::string form = layout.form;
  if (origin < 0) origin = OriginNs(layout);
  if (rate == 0) rate = gyro ? layout.gyroRate : layout.accRate;
  std::vector<Sample> samples;
  const std::vector<std::string> lines = DataLines(layout, files, gyro, waist);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> f = Split(lines[i], layout.separator);
    Sample s{ClockNs(layout, f, i, rate) - origin, {}};
    const size_t first = form == "kfall" && gyro ? 5 : layout.xField;
    for (int axis = 0; axis < 3; ++axis) {
      const std::string& text = f[first + static_cast<size_t>(axis)];
      double value = std::stod(text);
      if (form == "mobifall" || form == "weda") value = gyro ? value * kDegreesPerRadian : value / kG;
      if (form == "fallalld") value *= gyro ? 0.07 : 0.000244;
      s.v[axis] = value;
    }
    samples.push_back(s);
  }
  return samples;
}

// The files of each layout as its data set publishes them: names, headers,
// separators, fields, number formats and line ends; a still sensor reads 1 g
// on the documented axis; the default rates and lengths (10 s).
TEST(DatasetRecordings, FilesAreShapedAsTheDataSetsPublishThem) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.form);
    const std::string form = layout.form;
    TempDir dir;
    const RunResult r = Make(dir.path(), layout, {"--scenario", "still"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(dir.path() / layout.output));
    size_t written = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) written += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(written, OneFile(layout) ? 1u : 2u);
    if (!OneFile(layout)) {
      EXPECT_TRUE(fs::exists(dir.path() / layout.gyroOutput));
    }
    const Files files = ReadFiles(dir.path(), layout);

    for (const bool gyro : {false, true}) {
      SCOPED_TRACE(gyro ? "gyroscope" : "accelerometer");
      const std::vector<std::string> lines = DataLines(layout, files, gyro);
      const double rate = gyro ? layout.gyroRate : layout.accRate;
      const int startMs = gyro ? layout.gyroStartMs : layout.accStartMs;
      const double expected = (10.0 - startMs / 1000.0) * rate;
      EXPECT_NEAR(static_cast<double>(lines.size()), expected, form == "weda" ? 5.0 : 1.0);
      const size_t fields = form == "kfall"         ? 11
                            : form == "umafall"     ? 7
                            : form == "fallalld"    ? 3
                            : form == "smartfallmm" ? 6
                                                    : 4;
      for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> f = Split(lines[i], layout.separator);
        ASSERT_EQ(f.size(), fields) << lines[i];
        for (size_t k = 0; k < fields; ++k) {
          const std::string& v = f[k];
          if (form == "kfall" || form == "smartfallmm") {
            if (k == 0 && form == "smartfallmm") continue;  // epoch_ms, an integer
            if (k == 1) continue;                           // the frame counter; the ISO time
            EXPECT_TRUE(Shortest(v)) << lines[i];
          } else if (form == "weda") {
            ASSERT_TRUE(k == 0 ? Shortest(v) : v.size() >= 3 && v[v.size() - 2] == '.') << lines[i];
          } else if (form == "fallalld") {
            EXPECT_EQ(std::to_string(std::stoi(v)), v) << lines[i];
          }
        }
        if (form == "kfall") {
          EXPECT_EQ(f[1], std::to_string(i + 1)) << "FrameCounter counts the rows";
          EXPECT_EQ(f[8] + f[9] + f[10], "0.00.00.0");
        }
        if (form == "umafall") {
          EXPECT_EQ(f[1], std::to_string(i + (gyro ? 1 : 0)));
        }
      }
      // The first rows, and the times in the layout's own terms.
      ASSERT_GE(lines.size(), 2u);
      const std::vector<std::string> first = Split(lines[0], layout.separator);
      const std::vector<std::string> second = Split(lines[1], layout.separator);
      if (form == "kfall") {
        EXPECT_EQ(first[0] + " " + second[0], "0.01 0.02");
      }
      if (form == "mobifall") {
        EXPECT_EQ(first[0], gyro ? "75970684000" : "76060684000");
      }
      if (form == "umafall") {
        EXPECT_EQ(first[0], gyro ? "102" : "100");
      }
      if (form == "weda") {
        EXPECT_EQ(first[0], "0.0");
      }
      if (form == "smartfallmm") {
        EXPECT_EQ(first[0] + "," + first[1] + "," + first[2],
                  gyro ? "1659711950449,2022-08-05T10:05:50.449,0.0" : "1659711950596,2022-08-05T10:05:50.596,0.0");
        EXPECT_EQ(second[2], gyro ? "0.031" : "0.04");
        for (const std::string& line : lines) {
          const std::vector<std::string> f = Split(line, ",");
          const int64_t ms = std::stoll(f[0]) - 5 * 3600 * 1000;  // the local time, 5 hours behind UTC
          const int64_t ofDay = ms % 86400000;
          char text[32];
          std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(ofDay / 3600000),
                        static_cast<int>(ofDay / 60000 % 60), static_cast<int>(ofDay / 1000 % 60),
                        static_cast<int>(ofDay % 1000));
          ASSERT_EQ(f[1], "2022-08-05T" + std::string(text)) << line;
          ASSERT_EQ(Fixed(f[2], 3), std::stoll(f[0]) - std::stoll(first[0])) << "elapsed: " << line;
        }
      }
      // Standing still: 1 g on the axis that points up or down.
      const std::vector<Sample> samples = Samples(layout, files, gyro);
      for (const Sample& s : samples) {
        for (int axis = 0; axis < 3; ++axis) {
          const double want = gyro ? 0.0 : layout.source[axis] == 2 ? layout.sign[axis] : 0.0;
          const double bias = gyro ? (axis == 0 ? 0.35 : axis == 1 ? -0.25 : 0.15) : 0.0;
          // The noise is at most 4 * 2 steps of 0.001 g or 0.01 deg/s, plus the rounding.
          ASSERT_NEAR(s.v[axis], want + bias, (gyro ? 0.08 : 0.008) + (gyro ? layout.gyroStep : layout.accStep))
              << "axis " << axis;
        }
      }
    }

    // The headers.
    if (form == "kfall") {
      EXPECT_EQ(files.acc[0], "TimeStamp(s),FrameCounter,AccX,AccY,AccZ,GyrX,GyrY,GyrZ,EulerX,EulerY,EulerZ");
    } else if (form == "mobifall") {
      for (const auto* lines : {&files.acc, &files.gyro}) {
        for (size_t i = 0; i < 13; ++i) EXPECT_EQ((*lines)[i][0], '#') << (*lines)[i];
        EXPECT_EQ((*lines)[13] + "|" + (*lines)[14] + "|" + (*lines)[15], "||@DATA");
        EXPECT_EQ(Split((*lines)[16], ", ").size(), 4u);
      }
      EXPECT_EQ(files.acc[1], "#timestamp(ns),x,y,z(m/s^2)");
      EXPECT_EQ(files.gyro[1], "#timestamp(ns),x,y,z(rad/s)");
    } else if (form == "umafall") {
      for (size_t i = 0; i < 41; ++i) {
        const std::string& line = files.acc[i];
        if (line[0] == '%') {
          EXPECT_EQ(line.size(), 83u) << line;
        } else {
          EXPECT_EQ(line, std::string(84, ' '));
        }
      }
      EXPECT_EQ(files.acc[40].substr(0, 71), "% TimeStamp; Sample No; X-Axis; Y-Axis; Z-Axis; Sensor Type; Sensor ID;");
      EXPECT_NE(files.acc[41][0], '%');
    } else if (form == "weda") {
      EXPECT_EQ(files.acc[0], "accel_time_list,accel_x_list,accel_y_list,accel_z_list");
      EXPECT_EQ(files.gyro[0], "gyro_time_list,gyro_x_list,gyro_y_list,gyro_z_list");
    }
  }
}

// The first rows of a still, level sensor without noise, exactly: the
// numbers as each layout writes them (shortest decimals, Java's scientific
// form below 0.001, "-0.0", exact binary fractions, whole counts), the
// clocks' first readings and the sensors' axes.
TEST(DatasetRecordings, FirstRowsAreWrittenAsDocumented) {
  struct Case {
    const char* form;
    const char* bias;  // --gyro-bias
    const char* acc;   // the accelerometer's first data row
    const char* gyro;  // the gyroscope's
  };
  const Case cases[] = {
      {"kfall", "0.5,-0.25,0", "0.01,1,0.0,-1.0,0.0,0.5,-0.25,0.0,0.0,0.0,0.0",
       "0.01,1,0.0,-1.0,0.0,0.5,-0.25,0.0,0.0,0.0,0.0"},
      {"mobifall", "0.02,-0.002,0", "76060684000, 0.0, 9.80665, 0.0", "75970684000, 3.491E-4, -3.49E-5, 0.0"},
      {"umafall", "0.5,-0.25,0", "100;0;1;0;0;0;2", "102;1;0.5;-0.25;0;1;2"},
      {"weda", "-0.5,0,0.5", "0.0,-9.8,0.0,0.0", "0.0,-0.0,0.0,0.0"},
      {"fallalld", "0.35,-0.21,0.07", "4098,0,0", "5,-3,1"},
      {"smartfallmm", "0.35,-0.25,0.15", "1659711950596,2022-08-05T10:05:50.596,0.0,1.0,0.0,0.0",
       "1659711950449,2022-08-05T10:05:50.449,0.0,0.35,-0.25,0.15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const Layout& layout = LayoutOf(c.form);
    TempDir dir;
    const RunResult r = Make(dir.path(), layout, {"--scenario", "still", "--noise", "0", "--gyro-bias", c.bias});
    ASSERT_EQ(r.status, 0) << r.err;
    const Files files = ReadFiles(dir.path(), layout);
    EXPECT_EQ(DataLines(layout, files, false).at(0), c.acc);
    EXPECT_EQ(DataLines(layout, files, true).at(0), c.gyro);
  }
}

// The line ends follow --line-end and --crlf, the header lines included.
TEST(DatasetRecordings, LineEndsFollowTheOption) {
  struct Case {
    const char* form;
    std::vector<std::string> options;
    const char* newline;
  };
  const Case cases[] = {{"kfall", {"--crlf"}, "\r\n"},
                        {"umafall", {"--line-end", "crlf"}, "\r\n"},
                        {"mobifall", {"--line-end", "lf"}, "\n"},
                        {"smartfallmm", {"--crlf"}, "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const Layout& layout = LayoutOf(c.form);
    TempDir dir;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--scenario", "still"});
    const RunResult r = Make(dir.path(), layout, options);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {layout.output, layout.gyroOutput}) {
      if (std::string(name).empty()) continue;
      const std::vector<std::string> lines = SplitLines(ReadFile(dir.path() / name), c.newline);
      EXPECT_GT(lines.size(), 100u);
    }
  }
}

// The motion of the body in g and deg/s at `ns` nanoseconds.
using Motion = std::function<void(int64_t ns, double acc[3], double gyro[3])>;

// Each row's values are the motion at exactly the time the row carries, in
// the layout's units and axes, the gyroscope's bias added: a tone on the
// vertical acceleration, a turn of 90 deg/s from 2 s to 3.5 s and walking,
// with other rates, starts and timings too. Without noise each value lies within half a
// step of the layout.
TEST(DatasetRecordings, EveryRowIsTheMotionAtItsOwnTime) {
  const Motion sine = [](int64_t ns, double acc[3], double gyro[3]) {
    acc[0] = acc[1] = 0.0;
    acc[2] = 1.0 + 0.5 * std::sin(2.0 * kPi * 3.0 * static_cast<double>(ns) / 1e9);
    gyro[0] = gyro[1] = gyro[2] = 0.0;
  };
  const Motion turn = [](int64_t ns, double acc[3], double gyro[3]) {
    acc[0] = acc[1] = 0.0;
    acc[2] = 1.0;
    gyro[0] = gyro[1] = 0.0;
    gyro[2] = ns >= 2000000000 && ns < 3500000000 ? 90.0 : 0.0;
  };
  // Walking moves every axis of both sensors, each with its own tone (as
  // WalkingAt in tools/make_recording.cc writes it: steps at 1.85 Hz, the
  // stride at 0.925 Hz, swelling in over the first second).
  const Motion walk = [](int64_t ns, double acc[3], double gyro[3]) {
    const double t = static_cast<double>(ns) / 1e9;
    const double envelope = ns < 1000000000 ? static_cast<double>(ns + 1) / 1e9 : 1.0;
    const auto tone = [t](double hz, double turns) { return std::sin(2.0 * kPi * (hz * t + turns)); };
    acc[0] = 0.02 + envelope * 0.12 * tone(1.85, 0.25);
    acc[1] = -0.01 + envelope * 0.08 * tone(0.925, 0);
    acc[2] = 1.0 + envelope * (0.25 * tone(1.85, 0) + 0.06 * tone(3.7, 0.1));
    gyro[0] = envelope * 10.0 * tone(0.925, 0.25);
    gyro[1] = envelope * 28.0 * tone(1.85, 0.6);
    gyro[2] = envelope * 14.0 * tone(0.925, 0.5);
  };
  const std::vector<std::string> sineOptions = {"--scenario", "sine", "--sine-hz", "3", "--sine-g", "0.5"};
  const std::vector<std::string> turnOptions = {"--scenario", "turn", "--turn-s", "1.5"};
  const std::vector<std::string> walkOptions = {"--scenario", "walk"};
  struct Case {
    const char* form;
    std::vector<std::string> options;
    double accRate, gyroRate;  // 0: the layout's
  };
  const Case cases[] = {
      {"kfall", {}, 0, 0},
      {"mobifall", {}, 0, 0},
      {"umafall", {}, 0, 0},
      {"weda", {}, 0, 0},
      {"fallalld", {}, 0, 0},
      {"smartfallmm", {}, 0, 0},
      {"kfall", {"--rate", "64.5", "--timing", "jitter"}, 64.5, 64.5},
      {"fallalld", {"--rate", "99.99"}, 99.99, 99.99},
      {"mobifall", {"--acc-rate", "90.125", "--gyro-rate", "150", "--timing", "bursts", "--gyro-lag", "0.333"}, 0, 0},
      {"umafall", {"--waist-id", "4", "--timing", "regular", "--gyro-lag", "-0.01"}, 0, 0},
      {"weda", {"--timing", "jitter", "--rate", "40"}, 0, 0},
      {"smartfallmm", {"--timing", "bursts", "--gyro-lag", "1.5"}, 0, 0},
  };
  for (const Case& c : cases) {
    const Layout& layout = LayoutOf(c.form);
    int waist = 2;
    for (size_t i = 0; i + 1 < c.options.size(); ++i) {
      if (c.options[i] == "--waist-id") waist = std::stoi(c.options[i + 1]);
    }
    for (const int scenarioIndex : {0, 1, 2}) {
      std::vector<std::string> options = c.options;
      const std::vector<std::string>& scenario =
          scenarioIndex == 0 ? sineOptions : scenarioIndex == 1 ? turnOptions : walkOptions;
      const Motion& motion = scenarioIndex == 0 ? sine : scenarioIndex == 1 ? turn : walk;
      options.insert(options.end(), scenario.begin(), scenario.end());
      options.insert(options.end(), {"--noise", "0"});
      std::string trace = c.form;
      for (const std::string& o : options) trace += " " + o;
      SCOPED_TRACE(trace);
      TempDir dir;
      const RunResult r = Make(dir.path(), layout, options);
      ASSERT_EQ(r.status, 0) << r.err;
      const Files files = ReadFiles(dir.path(), layout);
      // kfall's time 0 is its first row (stamped one period).
      int64_t origin = -1;
      if (std::string(c.form) == "kfall") {
        origin = ClockNs(layout, Split(DataLines(layout, files, false)[0], ","), 0, 0);
      }
      for (const bool gyro : {false, true}) {
        const double rate = gyro ? c.gyroRate : c.accRate;
        const std::vector<Sample> samples = Samples(layout, files, gyro, rate, origin, waist);
        ASSERT_GT(samples.size(), 50u);
        const double step = gyro ? layout.gyroStep : layout.accStep;
        for (const Sample& s : samples) {
          double acc[3], rates[3];
          motion(s.ns, acc, rates);
          const double* body = gyro ? rates : acc;
          for (int axis = 0; axis < 3; ++axis) {
            const double bias = gyro ? (axis == 0 ? 0.35 : axis == 1 ? -0.25 : 0.15) : 0.0;
            const double want = layout.sign[axis] * body[layout.source[axis]] + bias;
            ASSERT_NEAR(s.v[axis], want, step / 2 + 1e-9)
                << (gyro ? "gyroscope" : "accelerometer") << " axis " << axis << " at " << s.ns << " ns";
          }
        }
      }
    }
  }
}

// The streams' times: regular ones exactly at start + k / rate (rounded down
// to the clock), jittered ones delayed by less than a quarter of a period,
// bursts of 5 samples 1 or 2 ms apart, each stream starting where --gyro-lag
// puts it, the times always rising.
TEST(DatasetRecordings, TimesFollowRatesStartsAndTiming) {
  struct Case {
    const char* form;
    std::vector<std::string> options;
    const char* timing;
    double accRate, gyroRate;
    int64_t lagMs;
  };
  const Case cases[] = {
      {"mobifall", {"--timing", "regular", "--acc-rate", "87.5", "--gyro-rate", "200", "--gyro-lag", "0.25"},
       "regular", 87.5, 200, 250},
      {"mobifall", {}, "jitter", 87, 200, -90},
      {"smartfallmm", {"--timing", "jitter", "--rate", "33.333", "--gyro-lag", "-1"}, "jitter", 33.333, 33.333,
       -1000},
      {"weda", {}, "bursts", 50, 49.5, 0},
      {"umafall", {"--timing", "bursts", "--acc-rate", "30", "--gyro-lag", "0.007"}, "bursts", 30, 20, 7},
      {"kfall", {"--rate", "200"}, "regular", 200, 200, 0},
  };
  for (const Case& c : cases) {
    const Layout& layout = LayoutOf(c.form);
    std::string trace = c.form;
    for (const std::string& o : c.options) trace += " " + o;
    SCOPED_TRACE(trace);
    TempDir dir;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--scenario", "still"});
    const RunResult r = Make(dir.path(), layout, options);
    ASSERT_EQ(r.status, 0) << r.err;
    const Files files = ReadFiles(dir.path(), layout);
    const std::string form = c.form;
    const int64_t tick = form == "kfall" || form == "mobifall" ? 1000 : 1000000;
    int64_t origin = -1;
    if (form == "kfall") origin = ClockNs(layout, Split(DataLines(layout, files, false)[0], ","), 0, 0);
    const std::vector<Sample> acc = Samples(layout, files, false, c.accRate, origin);
    const std::vector<Sample> gyro = Samples(layout, files, true, c.gyroRate, origin);
    ASSERT_FALSE(acc.empty());
    ASSERT_FALSE(gyro.empty());
    // The stream that starts first starts at time 0, the other after the lag.
    EXPECT_EQ(acc[0].ns, c.lagMs < 0 ? -c.lagMs * 1000000 : 0);
    EXPECT_EQ(gyro[0].ns, c.lagMs > 0 ? c.lagMs * 1000000 : 0);
    for (const bool isGyro : {false, true}) {
      SCOPED_TRACE(isGyro ? "gyroscope" : "accelerometer");
      const std::vector<Sample>& s = isGyro ? gyro : acc;
      const double rate = isGyro ? c.gyroRate : c.accRate;
      const double period = 1e9 / rate;
      const int64_t start = s[0].ns;
      bool uneven = false;
      for (size_t k = 1; k < s.size(); ++k) {
        ASSERT_GT(s[k].ns, s[k - 1].ns) << "row " << k + 1;
        const double regular = static_cast<double>(start) + std::floor(static_cast<double>(k) * period);
        const double t = static_cast<double>(s[k].ns);
        if (std::string(c.timing) == "regular") {
          ASSERT_NEAR(t, std::floor(regular / tick) * tick, 1.0) << "row " << k + 1;
        } else if (std::string(c.timing) == "jitter") {
          ASSERT_GE(t, std::floor(regular / tick) * tick - 1) << "row " << k + 1;
          ASSERT_LT(t, regular + period / 4) << "row " << k + 1;
        } else {
          const double group = static_cast<double>(start) + std::floor(static_cast<double>(k / 5 * 5) * period);
          if (k % 5 == 0) {
            ASSERT_GE(t, std::floor(group / tick) * tick - 1) << "row " << k + 1;
            ASSERT_LT(t, group + period) << "row " << k + 1;
          } else {
            const int64_t step = s[k].ns - s[k - 1].ns;
            ASSERT_TRUE(step >= 1000000 - tick && step <= 2000000 + tick) << "row " << k + 1 << ": " << step;
          }
        }
        if (k > 1 && s[k].ns - s[k - 1].ns != s[k - 1].ns - s[k - 2].ns) uneven = true;
      }
      if (std::string(c.timing) != "regular") {
        EXPECT_TRUE(uneven) << "the times are regular";
      }
    }
  }
}

// Where --defect puts a fault, and that the rest of the recording is the
// clean one's.
TEST(DatasetRecordings, DefectsLieWhereAskedAndNowhereElse) {
  struct Case {
    const char* form;
    const char* defect;
    bool gyro;         // in the gyroscope's stream
    const char* kind;  // what to check
    size_t row;        // the 1-based row, or N
    double gapSeconds;
  };
  const Case cases[] = {
      {"kfall", "number@5", false, "number", 5, 0},
      {"mobifall", "gyro:number@1", true, "number", 1, 0},
      {"umafall", "acc:number@7", false, "number", 7, 0},
      {"fallalld", "gyro:empty-field@3", true, "empty", 3, 0},
      {"weda", "empty-field@12", false, "empty", 12, 0},
      {"smartfallmm", "gyro:short-line@9", true, "short", 9, 0},
      {"umafall", "gyro:short-line@4", true, "short", 4, 0},
      {"kfall", "short-line@1000", false, "short", 1000, 0},
      {"mobifall", "backwards@3", false, "backwards", 3, 0},
      {"umafall", "gyro:backwards@20", true, "backwards", 20, 0},
      {"weda", "gyro:backwards@7", true, "backwards", 7, 0},
      {"kfall", "gap=0.5@10", false, "gap", 10, 0.5},
      {"smartfallmm", "gap=1.25@2", false, "gap", 2, 1.25},
      {"umafall", "gyro:gap=0.3@50", true, "gap", 50, 0.3},
      {"fallalld", "gyro:rows=2500", true, "rows", 2500, 0},
      {"fallalld", "rows=17", false, "rows", 17, 0},
      {"weda", "gyro:rows=3", true, "rows", 3, 0},
      {"umafall", "acc:rows=0", false, "rows", 0, 0},
      {"kfall", "stub", false, "stub", 0, 0},
      {"mobifall", "gyro:stub", true, "stub", 0, 0},
      {"smartfallmm", "stub", false, "stub", 0, 0},
      {"umafall", "stub", false, "stub", 0, 0},
      {"weda", "gyro:empty-file", true, "empty-file", 0, 0},
      {"umafall", "empty-file", false, "empty-file", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " --defect " + c.defect);
    const Layout& layout = LayoutOf(c.form);
    const std::string kind = c.kind;
    TempDir cleanDir, dir;
    RunResult r = Make(cleanDir.path(), layout, {"--scenario", "still"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Make(dir.path(), layout, {"--scenario", "still", "--defect", c.defect});
    ASSERT_EQ(r.status, 0) << r.err;
    const Files clean = ReadFiles(cleanDir.path(), layout);
    const Files files = ReadFiles(dir.path(), layout);
    // The other stream's file is untouched.
    if (!OneFile(layout)) {
      EXPECT_EQ(c.gyro ? files.acc : files.gyro, c.gyro ? clean.acc : clean.gyro);
    }
    const std::vector<std::string>& wholeFile = c.gyro && !OneFile(layout) ? files.gyro : files.acc;
    const std::vector<std::string>& cleanFile = c.gyro && !OneFile(layout) ? clean.gyro : clean.acc;

    if (kind == "empty-file") {
      EXPECT_EQ(ReadFile(dir.path() / (c.gyro ? layout.gyroOutput : layout.output)), "");
      continue;
    }
    if (kind == "stub") {
      EXPECT_EQ(wholeFile, std::vector<std::string>(cleanFile.begin(), cleanFile.begin() + layout.headerLines));
      continue;
    }
    const std::vector<std::string> lines = DataLines(layout, files, c.gyro);
    const std::vector<std::string> cleanLines = DataLines(layout, clean, c.gyro);
    // The other lines of the file (umafall: of the other sensors) are the same.
    const std::vector<std::string> cleanOthers = DataLines(layout, clean, !c.gyro);
    if (OneFile(layout) && std::string(c.form) != "kfall") {
      EXPECT_EQ(DataLines(layout, files, !c.gyro), cleanOthers);
      size_t plain = 0, cleanPlain = 0;
      for (const std::string& line : wholeFile) plain += std::count(line.begin(), line.end(), ';') == 6 ? 1 : 0;
      for (const std::string& line : cleanFile) cleanPlain += std::count(line.begin(), line.end(), ';') == 6 ? 1 : 0;
      EXPECT_EQ(plain + (kind == "short" ? 1 : 0) + cleanLines.size(), cleanPlain + lines.size());
    }
    if (kind == "rows") {
      ASSERT_EQ(lines.size(), c.row);
      for (size_t i = 0; i < std::min(lines.size(), cleanLines.size()); ++i) ASSERT_EQ(lines[i], cleanLines[i]);
      if (lines.size() > cleanLines.size()) {
        EXPECT_EQ(Split(lines.back(), layout.separator).size(), Split(cleanLines.back(), layout.separator).size());
      }
      continue;
    }
    const size_t at = c.row - 1;
    if (kind == "number" || kind == "empty" || kind == "short") {
      ASSERT_EQ(lines.size(), cleanLines.size());
      for (size_t i = 0; i < lines.size(); ++i) {
        if (i != at) {
          ASSERT_EQ(lines[i], cleanLines[i]) << "row " << i + 1;
        }
      }
      std::vector<std::string> want = Split(cleanLines[at], layout.separator);
      if (kind == "number") want[layout.xField] = "1.012.598.156";
      if (kind == "empty") want[layout.xField] = "";
      if (kind == "short") want.resize(layout.xField + 1);
      EXPECT_EQ(Split(lines[at], layout.separator), want);
      continue;
    }
    // The times.
    const std::vector<Sample> samples = Samples(layout, files, c.gyro);
    const std::vector<Sample> cleanSamples = Samples(layout, clean, c.gyro);
    for (size_t i = 0; i < at; ++i) ASSERT_EQ(lines[i], cleanLines[i]) << "row " << i + 1;
    if (kind == "backwards") {
      ASSERT_EQ(lines.size(), cleanLines.size());
      for (size_t i = at + 1; i < lines.size(); ++i) ASSERT_EQ(lines[i], cleanLines[i]) << "row " << i + 1;
      // Halfway between the two rows before, rounded down to the clock.
      const int64_t tick = std::string(c.form) == "mobifall" ? 1000 : 1000000;
      EXPECT_LT(samples[at].ns, samples[at - 1].ns);
      EXPECT_EQ(samples[at].ns, (samples[at - 2].ns + samples[at - 1].ns) / 2 / tick * tick);
    } else {  // gap
      const int64_t gap = static_cast<int64_t>(std::llround(c.gapSeconds * 1e9));
      ASSERT_LT(lines.size(), cleanLines.size());
      for (size_t i = at; i < samples.size(); ++i) {
        ASSERT_EQ(samples[i].ns, cleanSamples[i].ns + gap) << "row " << i + 1;
      }
      EXPECT_LT(samples.back().ns, 10000000000);
      EXPECT_GE(cleanSamples[samples.size()].ns + gap, 10000000000) << "the rows stop before the end";
    }
  }
}

// umafall: the waist tag carries the motion under the ID --waist-id gives
// it, and the header's table says so; the phone (ID 0) writes its
// accelerometer alone at about 200 samples per second, each tag all three
// sensors; standing level, each accelerometer reads gravity on its own axis
// (the phone +y, the waist +x, then chest +z, wrist -y and ankle -x in the
// order of the other IDs); --interleave writes the same rows in the order of
// their times.
TEST(DatasetRecordings, UmaFallNamesItsSensorsByTags) {
  const Layout& layout = LayoutOf("umafall");
  for (const int waist : {2, 1, 4}) {
    SCOPED_TRACE("waist " + std::to_string(waist));
    TempDir dir;
    RunResult r = Make(dir.path(), layout,
                       {"--scenario", "turn", "--noise", "0", "--waist-id", std::to_string(waist)});
    ASSERT_EQ(r.status, 0) << r.err;
    const Files blocks = ReadFiles(dir.path(), layout);
    const std::string row = "%00:00:00:00:00:0" + std::to_string(waist) + "; " + std::to_string(waist) + "; WAIST;";
    bool named = false;
    for (size_t i = 0; i < 41; ++i) named = named || blocks.acc[i].rfind(row, 0) == 0;
    EXPECT_TRUE(named) << "the table names ID " << waist << " the waist";
    // Count the rows of each ID and type, and find the turn.
    int counts[5][3] = {};
    double fastest[5] = {};
    // The axis that reads gravity, and its sign, by ID.
    int up[5] = {1, 0, 0, 0, 0};
    double upSign[5] = {1, 1, 1, 1, 1};
    const int others[3][2] = {{2, 1}, {1, -1}, {0, -1}};
    for (int id = 1, next = 0; id <= 4; ++id) {
      if (id == waist) continue;
      up[id] = others[next][0];
      upSign[id] = others[next++][1];
    }
    for (size_t i = 41; i < blocks.acc.size(); ++i) {
      const std::vector<std::string> f = Split(blocks.acc[i], ";");
      ASSERT_EQ(f.size(), 7u) << blocks.acc[i];
      const int id = std::stoi(f[6]), type = std::stoi(f[5]);
      ASSERT_TRUE(id >= 0 && id <= 4 && type >= 0 && type <= 2) << blocks.acc[i];
      ++counts[id][type];
      if (type == 1) fastest[id] = std::max(fastest[id], std::fabs(std::stod(f[2])));
      if (type == 0) {
        for (int axis = 0; axis < 3; ++axis) {
          ASSERT_EQ(std::stod(f[2 + static_cast<size_t>(axis)]), axis == up[id] ? upSign[id] : 0.0) << blocks.acc[i];
        }
      }
    }
    EXPECT_NEAR(counts[0][0], 1600, 2) << "the phone: 8 s at 200 samples per second";
    EXPECT_EQ(counts[0][1] + counts[0][2], 0);
    for (int id = 1; id <= 4; ++id) {
      for (int type = 0; type < 3; ++type) EXPECT_NEAR(counts[id][type], 160, 1) << id << " " << type;
      // The waist tag's x axis points up: it reads the turn.
      EXPECT_EQ(fastest[id] > 80, id == waist) << id;
    }

    r = Make(dir.path(), layout,
             {"--scenario", "turn", "--noise", "0", "--waist-id", std::to_string(waist), "--interleave"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Files interleaved = ReadFiles(dir.path(), layout);
    ASSERT_EQ(interleaved.acc.size(), blocks.acc.size());
    std::vector<std::string> sorted(interleaved.acc.begin() + 41, interleaved.acc.end());
    std::vector<std::string> together(blocks.acc.begin() + 41, blocks.acc.end());
    for (size_t i = 1; i < sorted.size(); ++i) {
      ASSERT_LE(std::stoll(sorted[i - 1]), std::stoll(sorted[i])) << sorted[i];
    }
    std::sort(sorted.begin(), sorted.end());
    std::sort(together.begin(), together.end());
    EXPECT_EQ(sorted, together);
  }
}

// --samples: kfall and fallalld have N rows, the others last as long as N
// samples of the accelerometer; the scenario repeats.
TEST(DatasetRecordings, SamplesSetTheLength) {
  struct Case {
    const char* form;
    const char* samples;
    size_t accRows, gyroRows;
  };
  const Case cases[] = {{"kfall", "7", 7, 7}, {"fallalld", "25000", 25000, 25000}, {"weda", "0", 0, 0},
                        // 40 s: the accelerometer from 0.147 s at 25 samples per second, the
                        // gyroscope from 0 at 32.258.
                        {"smartfallmm", "1000", 997, 1291}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const Layout& layout = LayoutOf(c.form);
    TempDir dir;
    const RunResult r =
        Make(dir.path(), layout, {"--scenario", "still", "--samples", c.samples, "--timing", "regular"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Files files = ReadFiles(dir.path(), layout);
    EXPECT_EQ(DataLines(layout, files, false).size(), c.accRows);
    EXPECT_EQ(DataLines(layout, files, true).size(), c.gyroRows);
  }
}

// Options that cannot be met end with status 2, a message that names the
// problem, and no file.
TEST(DatasetRecordings, UsageErrorsWriteNothing) {
  struct Case {
    const char* form;
    const char* output;
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {"mobifall", "FOL_2_1.txt", {}, "_acc_"},
      {"mobifall", "x_acc_/FOL.txt", {}, "_acc_"},
      {"weda", "U01_R01.csv", {}, "_accel.csv"},
      {"fallalld", "S01_G.dat", {}, "_A.dat"},
      {"smartfallmm", "young/meta_hip/S29A10T01.csv", {}, "accelerometer"},
      {"kfall", "k.csv", {"--scenario", "still", "--defect", "number@1001"}, "has 1000 rows"},
      {"weda", "U_accel.csv", {"--scenario", "still", "--defect", "gyro:gap=9.9@400"}, "gyroscope's stream has"},
      {"fallalld", "S_A.dat", {"--defect", "gap=1@5"}, "no times"},
      {"kfall", "k.csv", {"--defect", "gyro:number@5"}, "kfall has one stream"},
      {"kfall", "k.csv", {"--defect", "number@5", "--defect", "short-line@5"}, "same row"},
      {"weda", "U_accel.csv", {"--defect", "gyro:stub", "--defect", "gyro:rows=5"}, "same file"},
      {"umafall", "u.csv", {"--defect", "gyro:stub"}, "one file"},
      {"umafall", "u.csv", {"--defect", "backwards@5", "--defect", "backwards@6"}, "leave a row"},
      {"kfall", "k.csv", {"--defect", "backwards@2"}, "--defect needs"},
      {"kfall", "k.csv", {"--defect", "gap@4"}, "--defect needs"},
      {"kfall", "k.csv", {"--defect", "rows=x"}, "--defect needs"},
      {"kfall", "k.csv", {"--defect", "hole@4"}, "--defect needs"},
      {"kfall", "k.csv", {"--gyro-rate", "50"}, "--gyro-rate"},
      {"kfall", "k.csv", {"--rate", "500.5"}, "at most 500"},
      {"fallalld", "S_A.dat", {"--timing", "jitter"}, "regular"},
      {"weda", "U_accel.csv", {"--timing", "bursts", "--acc-rate", "250"}, "at most 200"},
      {"weda", "U_accel.csv", {"--waist-id", "1"}, "umafall only"},
      {"umafall", "u.csv", {"--waist-id", "5"}, "--waist-id"},
      {"umafall", "u.csv", {"--mount-roll", "10"}, "--mount-roll"},
      {"smartfallmm", "accelerometer/x.csv", {"--header", "a,b"}, "--header"},
      {"weda", "U_accel.csv", {"--scenario", "random"}, "random"},
      {"mobifall", "a_acc_.txt", {"--scenario", "sine", "--sine-hz", "43.5"}, "half"},
      {"int", "r.csv", {"--crlf"}, "dataset forms only"},
      {"logger", "r.csv", {"--defect", "stub"}, "dataset forms only"},
      {"int", "r.csv", {"--rate", "50.5"}, "whole number"},
  };
  for (const Case& c : cases) {
    std::string trace = std::string(c.form) + " -o " + c.output;
    for (const std::string& o : c.options) trace += " " + o;
    SCOPED_TRACE(trace);
    TempDir dir;
    fs::create_directories(dir.path() / "x_acc_");
    std::vector<std::string> args = {"--form", c.form, "-o", c.output};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = RunProgram(BRELVIK_MAKE_RECORDING, args, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0u);
  }
}

// 64-bit FNV-1a of the bytes of a recording's files, in order.
uint64_t Fnv1a(const std::string& bytes, uint64_t h = 0xcbf29ce484222325ull) {
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The same options give the same bytes on every platform and compiler, and
// the recordings the readers' tests are built on do not change unnoticed:
// the digests below are those of the recordings as this generator has
// always written them (a deliberate change of a layout updates its digest).
// Another seed gives other noise and other times.
TEST(DatasetRecordings, SameOptionsGiveTheSameBytes) {
  struct Case {
    const char* form;
    std::vector<std::string> options;
    uint64_t digest;
  };
  const Case cases[] = {
      {"kfall", {"--scenario", "fall15"}, 0x7bc945221a212532ull},
      {"mobifall", {"--scenario", "fall"}, 0x8474f33c7452106full},
      {"umafall", {"--scenario", "walk", "--interleave"}, 0x9212014c4154b11full},
      {"weda", {"--scenario", "shake"}, 0x5e292d672338a35eull},
      {"fallalld", {"--scenario", "impact"}, 0xa3fe5e13a29c15fdull},
      {"smartfallmm", {"--scenario", "turn", "--timing", "jitter"}, 0x7858f61463f815e6ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    const Layout& layout = LayoutOf(c.form);
    uint64_t digests[2] = {};
    for (const char* seed : {"1", "2"}) {
      TempDir dir;
      std::vector<std::string> options = c.options;
      options.insert(options.end(), {"--seed", seed});
      const RunResult r = Make(dir.path(), layout, options);
      ASSERT_EQ(r.status, 0) << r.err;
      uint64_t h = Fnv1a(ReadFile(dir.path() / layout.output));
      if (!OneFile(layout)) h = Fnv1a(ReadFile(dir.path() / layout.gyroOutput), h);
      digests[seed[0] - '1'] = h;
    }
    EXPECT_EQ(digests[0], c.digest) << std::hex << "0x" << digests[0];
    EXPECT_NE(digests[0], digests[1]);
  }
}

}  // namespace
