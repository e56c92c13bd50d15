// Physical checks of the configuration profiles in examples/profiles: each
// profile's brelvik.cnf, as committed, converts synthetic recordings made by
// tools/make_recording in that profile's exact layout, and the feature files
// must show what the motion was: 1 g at rest, a level sensor's angles, the
// peak of an impact, a half turn in yaw and the filter's gain at its cut-off.
//
// The recordings (make_recording --help describes them):
//   padded9  nine integers a line padded with blanks, ";" and CR LF, no
//            header, 200 samples per second, 256 counts per g and 16.384
//            counts per deg/s, the sensor's y axis pointing down;
//   logger   "time_s,ax,ay,az,gx,gy,gz" in m/s^2 and rad/s at 100 samples per
//            second, the sensor's z axis pointing down.
// Every recording carries a little deterministic noise and a gyro bias.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The text of a committed profile's brelvik.cnf.
std::string Profile(const std::string& name) {
  const fs::path path = fs::path(BRELVIK_SOURCE_DIR) / "examples" / "profiles" / name / "brelvik.cnf";
  const std::string text = ReadFile(path);
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

// The configuration without the lines that set any of the keys in `drop`,
// with the lines of `extra` added at the end.
std::string Edited(const std::string& cnf, const std::vector<std::string>& drop, const std::string& extra = "") {
  std::string out;
  for (const std::string& line : Lines(cnf)) {
    bool keep = true;
    for (const std::string& key : drop) {
      if (line.rfind(key + " ", 0) == 0) keep = false;
    }
    if (keep) out += line + "\n";
  }
  return out + extra;
}

// A feature file of either feature set, its columns found by their header
// names, its values as numbers (the profiles write hundredths and degrees
// with two decimals).
struct Features {
  std::map<std::string, size_t> column;
  std::vector<std::vector<double>> rows;

  double at(size_t row, const std::string& name) const {
    const auto it = column.find(name);
    EXPECT_NE(it, column.end()) << "no column " << name;
    return it == column.end() ? 0 : rows[row][it->second];
  }
  std::vector<double> Column(const std::string& name) const {
    std::vector<double> values;
    for (size_t i = 0; i < rows.size(); ++i) values.push_back(at(i, name));
    return values;
  }
};

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

Features ReadFeatures(const fs::path& path) {
  Features f;
  const auto lines = Lines(ReadFile(path));
  if (lines.empty()) {
    ADD_FAILURE() << "empty feature file " << path;
    return f;
  }
  std::stringstream header(lines[0]);
  std::string name;
  for (size_t i = 0; std::getline(header, name, ','); ++i) f.column[Trimmed(name)] = i;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<double> row;
    std::stringstream fields(lines[i]);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
    f.rows.push_back(row);
  }
  return f;
}

// Converts `recording` in a folder of its own holding `cnf` as brelvik.cnf.
struct Conversion {
  RunResult run;
  Features features;
};

Conversion Convert(const fs::path& dir, const std::string& cnf, const std::string& recording) {
  WriteFile(dir / "brelvik.cnf", cnf);
  Conversion c;
  c.run = RunProgram(BRELVIK_PROGRAM, {recording}, dir);
  const std::string stem = recording.substr(0, recording.size() - 4);
  if (c.run.status == 0) c.features = ReadFeatures(dir / (stem + "_JUX.csv"));
  return c;
}

// The three profiles and the recordings they read: make_recording's form, the
// file ending, and the rows per second of the feature file.
struct ProfileCase {
  const char* profile;
  const char* form;
  const char* ending;
  int rowsPerSecond;
};

constexpr ProfileCase kProfiles[] = {
    {"sisfall", "padded9", ".txt", 200},
    {"sisfall-50hz", "padded9", ".txt", 50},  // a 200 Hz recording, every 4th sample kept
    {"logger-100hz", "logger", ".csv", 100},
};

// Yaw unwrapped across +-180: each row's step taken as the shortest turn.
std::vector<double> UnwrappedYaw(const Features& f) {
  std::vector<double> yaw;
  double total = 0.0;
  double previous = 0.0;
  for (size_t i = 0; i < f.rows.size(); ++i) {
    const double now = f.at(i, "yaw");
    double step = i == 0 ? now : now - previous;
    while (step > 180) step -= 360;
    while (step <= -180) step += 360;
    total += step;
    previous = now;
    yaw.push_back(total);
  }
  return yaw;
}

// The amplitude of the component at `hz` of a column, over whole periods
// from `from` on (its mean removed).
double Amplitude(const std::vector<double>& values, size_t from, int rowsPerSecond, double hz) {
  const size_t period = static_cast<size_t>(rowsPerSecond / hz + 0.5);
  const size_t n = (values.size() - from) / period * period;
  double mean = 0.0;
  for (size_t i = 0; i < n; ++i) mean += values[from + i];
  mean /= static_cast<double>(n);
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double phase = 2.0 * kPi * hz * static_cast<double>(i) / rowsPerSecond;
    re += (values[from + i] - mean) * std::cos(phase);
    im += (values[from + i] - mean) * std::sin(phase);
  }
  return 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

// The recordings are in the layouts the profiles are written for, so that
// the profile tests below read what a user's files hold.
TEST(PhysicsRecordings, LayoutsAreThoseOfTheProfiles) {
  TempDir dir;
  Generate(dir.path() / "still.txt", {"--form", "padded9", "--scenario", "still"});
  const std::string padded = ReadFile(dir.path() / "still.txt");
  size_t lines = 0;
  for (size_t start = 0; start < padded.size(); ++lines) {
    const size_t end = padded.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "line " << lines + 1 << " does not end in CR LF";
    const std::string line = padded.substr(start, end - start);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), ';') << line;
    std::vector<std::string> fields;
    std::stringstream s(line.substr(0, line.size() - 1));
    for (std::string field; std::getline(s, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 9u) << line;
    for (const std::string& field : fields) {
      ASSERT_GE(field.size(), 4u) << line;
      const size_t digits = field.find_first_not_of(' ');
      ASSERT_NE(digits, std::string::npos) << line;
      ASSERT_EQ(std::to_string(std::stoi(field)), field.substr(digits)) << line;
    }
    // Standing: about -1 g (-256 counts) on the sensor's vertical y axis.
    EXPECT_NEAR(std::stoi(fields[1]), -256, 8) << line;
    EXPECT_NEAR(std::stoi(fields[0]), 0, 8) << line;
    EXPECT_NEAR(std::stoi(fields[2]), 0, 8) << line;
    start = end + 2;
  }
  EXPECT_EQ(lines, 2000u) << "10 s at 200 samples per second, no header";
  EXPECT_EQ(padded[0], ' ') << "lines begin with blanks";

  Generate(dir.path() / "still.csv", {"--form", "logger", "--scenario", "still"});
  const auto logger = Lines(ReadFile(dir.path() / "still.csv"));
  ASSERT_EQ(logger.size(), 1001u) << "a header and 10 s at 100 samples per second";
  EXPECT_EQ(logger[0], "time_s,ax,ay,az,gx,gy,gz");
  EXPECT_EQ(logger[1].substr(0, 6), "0.000,");
  EXPECT_EQ(logger[101].substr(0, 6), "1.000,");
  // Seconds and m/s^2 with 3 decimals, rad/s with 4.
  const size_t decimals[7] = {3, 3, 3, 3, 4, 4, 4};
  for (size_t i = 1; i < logger.size(); ++i) {
    std::vector<std::string> fields;
    std::stringstream s(logger[i]);
    for (std::string field; std::getline(s, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 7u) << logger[i];
    for (size_t k = 0; k < fields.size(); ++k) {
      const size_t dot = fields[k].find('.');
      ASSERT_NE(dot, std::string::npos) << logger[i];
      EXPECT_EQ(fields[k].size() - dot - 1, decimals[k]) << logger[i];
    }
    // Standing: about -9.807 m/s^2 on the sensor's downward z axis, 0 on x and y.
    EXPECT_NEAR(std::stod(fields[1]), 0.0, 0.05) << logger[i];
    EXPECT_NEAR(std::stod(fields[2]), 0.0, 0.05) << logger[i];
    EXPECT_NEAR(std::stod(fields[3]), -9.807, 0.05) << logger[i];
  }
}

// Standing still and level: the magnitude of the acceleration is 1 g (100
// hundredths), and once the estimator has settled (after 3 s) the angles are
// those of a level sensor as the README gives them for the research feature
// set the profiles use: roll 0, pitch 0, yaw 0.  No row is a free fall, the
// first included: the filters start settled.
TEST(PhysicsProfiles, StillSensorReadsOneGAndLevel) {
  for (const ProfileCase& c : kProfiles) {
    SCOPED_TRACE(c.profile);
    TempDir dir;
    const std::string name = std::string("still") + c.ending;
    Generate(dir.path() / name, {"--form", c.form, "--scenario", "still"});
    const Conversion conv = Convert(dir.path(), Profile(c.profile), name);
    ASSERT_EQ(conv.run.status, 0) << conv.run.err;
    EXPECT_EQ(conv.run.err, "");
    const Features& f = conv.features;
    ASSERT_EQ(f.rows.size(), static_cast<size_t>(10 * c.rowsPerSecond));
    // Each value carries up to +-4 counts of noise (1.6 % of 1 g in padded9),
    // so single rows lie within 100 +-3 and the mean within 100 +-1.
    double sum = 0.0;
    for (size_t i = 0; i < f.rows.size(); ++i) {
      ASSERT_EQ(f.at(i, "fall_counter"), 0) << "row " << i + 1;
      const double raw = f.at(i, "raw_acc");
      EXPECT_NEAR(raw, 100, 3) << "row " << i + 1;
      sum += raw;
    }
    EXPECT_NEAR(sum / static_cast<double>(f.rows.size()), 100.0, 1.0);
    for (size_t i = 3 * static_cast<size_t>(c.rowsPerSecond); i < f.rows.size(); ++i) {
      ASSERT_NEAR(f.at(i, "roll"), 0, 1) << "row " << i + 1;
      ASSERT_NEAR(f.at(i, "pitch"), 0, 1) << "row " << i + 1;
      ASSERT_NEAR(f.at(i, "yaw"), 0, 1) << "row " << i + 1;
    }
  }
}

// Turning to the left at 90 deg/s for exactly 2 s while standing level: yaw
// changes by 180 degrees. brelvik's z axis points down, so a turn to the left
// (anticlockwise seen from above) is a negative rotation about z: yaw falls
// by 180. Roll and pitch stay level throughout.
TEST(PhysicsProfiles, HalfTurnChangesYawBy180) {
  for (const ProfileCase& c : kProfiles) {
    SCOPED_TRACE(c.profile);
    TempDir dir;
    const std::string name = std::string("turn") + c.ending;
    Generate(dir.path() / name, {"--form", c.form, "--scenario", "turn"});
    const Conversion conv = Convert(dir.path(), Profile(c.profile), name);
    ASSERT_EQ(conv.run.status, 0) << conv.run.err;
    EXPECT_EQ(conv.run.err, "");
    const Features& f = conv.features;
    ASSERT_EQ(f.rows.size(), static_cast<size_t>(8 * c.rowsPerSecond));
    const std::vector<double> yaw = UnwrappedYaw(f);
    const size_t before = static_cast<size_t>(c.rowsPerSecond) * 3 / 2;  // 1.5 s: still, before the turn
    const size_t after = static_cast<size_t>(c.rowsPerSecond) * 7;       // 7 s: 3 s after it
    EXPECT_NEAR(yaw[before], 0.0, 1.0);
    EXPECT_NEAR(yaw[after] - yaw[before], -180.0, 5.0);
    // At 90 deg/s, halfway through the turn (3 s) it has gone 90 degrees.
    EXPECT_NEAR(yaw[static_cast<size_t>(c.rowsPerSecond) * 3] - yaw[before], -90.0, 5.0);
    for (size_t i = static_cast<size_t>(c.rowsPerSecond); i < f.rows.size(); ++i) {
      ASSERT_NEAR(f.at(i, "roll"), 0, 1) << "row " << i + 1;
      ASSERT_NEAR(f.at(i, "pitch"), 0, 1) << "row " << i + 1;
    }
  }
}

// The values of a padded9 line that lie outside 16 bits once multiplied by
// the profile's factors (32 for acceleration, 4 for angular rate): how many,
// and the 1-based line of the first.
struct Wraps {
  int count = 0;
  int firstLine = 0;
};

Wraps WrapsOf(const std::string& recording) {
  Wraps w;
  const auto lines = Lines(recording);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::stringstream s(lines[i]);
    std::string field;
    for (int k = 0; k < 6 && std::getline(s, field, ','); ++k) {
      const long long value = std::stoll(field) * (k < 3 ? 32 : 4);
      if (value < -32768 || value > 32767) {
        ++w.count;
        if (w.firstLine == 0) w.firstLine = static_cast<int>(i) + 1;
      }
    }
  }
  return w;
}

// An impact peaking at 12 g, in profile sisfall's layout. With the
// profile as written (FULLRANGE 1) the raw_acc peak is 1200 +-2; without
// FULLRANGE every value beyond 4 g wraps at 16 bits, the peak is nowhere near
// 1200, and the warning names how many values were cut and the line of the
// first.
TEST(PhysicsProfiles, ImpactOfTwelveG) {
  TempDir dir;
  Generate(dir.path() / "impact.txt", {"--form", "padded9", "--scenario", "impact", "--peak-g", "12"});
  const Wraps wraps = WrapsOf(ReadFile(dir.path() / "impact.txt"));
  ASSERT_GT(wraps.count, 0) << "12 g is 98304 counts: beyond 16 bits";

  struct Case {
    const char* what;
    std::string cnf;
    bool fullRange;
  };
  const Case cases[] = {
      {"as written", Profile("sisfall"), true},
      {"without FULLRANGE", Edited(Profile("sisfall"), {"FULLRANGE"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Conversion conv = Convert(dir.path(), c.cnf, "impact.txt");
    ASSERT_EQ(conv.run.status, 0) << conv.run.err;
    const std::vector<double> raw = conv.features.Column("raw_acc");
    ASSERT_EQ(raw.size(), 1000u);
    const double peak = *std::max_element(raw.begin(), raw.end());
    if (c.fullRange) {
      EXPECT_NEAR(peak, 1200, 2);
      EXPECT_EQ(conv.run.err, "");
    } else {
      EXPECT_LT(peak, 800) << "wrapped values cannot reach 12 g";
      const std::string warning = "brelvik: warning: impact.txt: " + std::to_string(wraps.count) +
                                  " value(s) outside -32768..32767 were cut to 16 bits (the first on line " +
                                  std::to_string(wraps.firstLine) + "); FULLRANGE 1 keeps them whole\n";
      EXPECT_EQ(conv.run.err, warning);
    }
  }
}

// A 5 Hz sine of 1 g on the vertical axis, on top of gravity: the magnitude
// of the acceleration is 1 g + 1 g sin(2 pi 5 t), which never goes below 0,
// so raw_acc carries the tone at 100 hundredths and lpf_acc the same tone
// through the low-pass filter. The filter (first order, bilinear, cut-off 5
// Hz) passes 0.69 +-0.03 of it when it is designed for the rate of the rows it
// sees: 0.706 at 200 rows per second, 0.695 at 50. Decimation comes before
// the filter, so a 100 Hz recording kept at every 2nd sample needs
// SAMPLINGFREQUENCY 50; designed for 100 the filter passes only 0.435 at 50
// rows per second.
TEST(PhysicsProfiles, FilterPassesAFiveHertzSineAtItsCutOff) {
  struct Case {
    const char* what;
    std::string cnf;
    const char* recordingRate;
    int rowsPerSecond;
    double gain;
  };
  const std::string twoHundred = Profile("sisfall");
  const std::vector<std::string> rates = {"SAMPLINGFREQUENCY", "ATTITUDEFREQUENCY", "RESAMPLECOUNT"};
  const Case cases[] = {
      {"sisfall", twoHundred, "200", 200, 0.69},
      {"sisfall-50hz", Profile("sisfall-50hz"), "200", 50, 0.69},
      {"100 Hz, every 2nd sample, filter for 50", Edited(twoHundred, rates, "RESAMPLECOUNT 2\nSAMPLINGFREQUENCY 50\nATTITUDEFREQUENCY 50\n"),
       "100", 50, 0.69},
      {"100 Hz, every 2nd sample, filter for 100", Edited(twoHundred, rates, "RESAMPLECOUNT 2\nSAMPLINGFREQUENCY 100\nATTITUDEFREQUENCY 50\n"),
       "100", 50, 0.435},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Generate(dir.path() / "sine.txt", {"--form", "padded9", "--rate", c.recordingRate, "--scenario", "sine",
                                       "--sine-hz", "5", "--sine-g", "1"});
    const Conversion conv = Convert(dir.path(), c.cnf, "sine.txt");
    ASSERT_EQ(conv.run.status, 0) << conv.run.err;
    ASSERT_EQ(conv.features.rows.size(), static_cast<size_t>(10 * c.rowsPerSecond));
    // From 1 s on: the filter has long settled (its time constant is 32 ms).
    const size_t from = static_cast<size_t>(c.rowsPerSecond);
    const double raw = Amplitude(conv.features.Column("raw_acc"), from, c.rowsPerSecond, 5.0);
    const double filtered = Amplitude(conv.features.Column("lpf_acc"), from, c.rowsPerSecond, 5.0);
    EXPECT_NEAR(raw, 100.0, 2.0) << "the tone of 1 g in raw_acc";
    EXPECT_NEAR(filtered / raw, c.gain, 0.03) << "lpf_acc " << filtered << " / raw_acc " << raw;
  }
}

// A walk over a tree of trials in the padded9 layout, as a data set's folders
// hold them: every .txt recording gets its feature file, nothing else is taken.
TEST(PhysicsProfiles, RecursiveWalkConvertsEveryTrialOfATree) {
  TempDir dir;
  const fs::path root = dir.path();
  struct Trial {
    const char* path;
    const char* scenario;
    size_t samples;
  };
  const Trial trials[] = {
      {"SA01/D01_SA01_R01.txt", "still", 2000},
      {"SA01/F05_SA01_R01.txt", "fall15", 3000},
      {"SA02/D01_SA02_R01.txt", "turn", 1600},
      {"SA02/retest/F05_SA02_R02.txt", "impact", 1000},
  };
  for (const Trial& t : trials) {
    fs::create_directories((root / t.path).parent_path());
    Generate(root / t.path, {"--form", "padded9", "--scenario", t.scenario});
  }
  WriteFile(root / "SA01" / "notes.md", "not a recording\n");
  WriteFile(root / "brelvik.cnf", Profile("sisfall"));

  RunResult r = RunProgram(BRELVIK_PROGRAM, {"-r"}, root);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const Trial& t : trials) {
    SCOPED_TRACE(t.path);
    const std::string input = t.path;
    const std::string output = input.substr(0, input.size() - 4) + "_JUX.csv";
    EXPECT_NE(r.out.find("./" + input + " -> ./" + output + "\n"), std::string::npos) << r.out;
    const Features f = ReadFeatures(root / output);
    EXPECT_EQ(f.rows.size(), t.samples);
  }
  EXPECT_FALSE(fs::exists(root / "SA01" / "notes_JUX.csv"));
  EXPECT_FALSE(fs::exists(root / "brelvik_JUX.csv"));
}

}  // namespace
