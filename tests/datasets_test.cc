// Public datasets' layouts read by the program, as a researcher runs it: a
// profile's brelvik.cnf in the dataset's top folder and one `brelvik -r`,
// on recordings that make_recording writes in each dataset's layout.  Each
// profile reads a still, upright wearer as 1 g and level and a half turn as
// 180 degrees of yaw; the rows of timed layouts are the linear
// interpolation of the samples as written, at the right times; every
// defect a dataset's files carry gives its warning or failure.  Walks over
// trees of paired files convert each recording once, with its partner, and
// pass over partners and files that belong to no pair; a missing partner,
// or a partner named on the command line, is a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::Lines;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::RunResult;
using testutil::TempDir;
using testutil::WriteFile;

std::string Profile(const std::string& name) {
  return ReadFile(fs::path(BRELVIK_SOURCE_DIR) / "examples/profiles" / name / "brelvik.cnf");
}

// The feature files below root, relative to it, sorted.
std::vector<std::string> FeatureFiles(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 8 && name.substr(name.size() - 8) == "_JUX.csv") {
      found.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

const char kTimed[] = "0, 0.0, 0.0, 9.8\n10000000, 0.0, 0.0, 9.8\n20000000, 0.0, 0.0, 9.8\n";

TEST(DatasetWalk, PairedFilesAreConvertedOnceAndPartnersPassedOver) {
  TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "sub1/FALLS/FOL");
  WriteFile(root / "brelvik.cnf", Profile("mobifall"));
  WriteFile(root / "sub1/FALLS/FOL/FOL_acc_1_1.txt", kTimed);
  WriteFile(root / "sub1/FALLS/FOL/FOL_gyro_1_1.txt", kTimed);
  WriteFile(root / "sub1/FALLS/FOL/FOL_ori_1_1.txt", kTimed);
  WriteFile(root / "sub1/FALLS/FOL/notes.txt", "taken on a Monday\n");
  const RunResult r = RunProgram(BRELVIK_PROGRAM, {"-r"}, root);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FeatureFiles(root), std::vector<std::string>{"sub1/FALLS/FOL/FOL_acc_1_1_JUX.csv"});
  // A selector, too, takes only the recordings.
  const RunResult selected = RunProgram(BRELVIK_PROGRAM, {"sub1/FALLS/FOL/*_1_1.txt"}, root);
  EXPECT_EQ(selected.status, 0) << selected.err;
  EXPECT_NE(selected.out.find("FOL_acc_1_1.txt -> "), std::string::npos);
  EXPECT_EQ(selected.out.find("FOL_gyro_1_1.txt -> "), std::string::npos);
}

TEST(DatasetWalk, AMissingPartnerIsAFailureNamedOnStderr) {
  TempDir dir;
  const fs::path root = dir.path();
  WriteFile(root / "brelvik.cnf", Profile("mobifall"));
  WriteFile(root / "A_acc_1_1.txt", kTimed);
  WriteFile(root / "B_acc_1_1.txt", kTimed);
  WriteFile(root / "B_gyro_1_1.txt", kTimed);
  const RunResult r = RunProgram(BRELVIK_PROGRAM, {"-r"}, root);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("A_acc_1_1.txt: its angular rate's file ./A_gyro_1_1.txt (GYROFILE): cannot open: "),
            std::string::npos)
      << r.err;
  EXPECT_EQ(FeatureFiles(root), std::vector<std::string>{"B_acc_1_1_JUX.csv"});
}

TEST(DatasetWalk, NamingAPartnerOrAFileWithoutThePartIsRefused) {
  TempDir dir;
  const fs::path root = dir.path();
  WriteFile(root / "brelvik.cnf", Profile("weda-fall"));
  WriteFile(root / "U01_R01_accel.csv", "t,x,y,z\n0,0,0,9.8\n1,0,0,9.8\n");
  WriteFile(root / "U01_R01_gyro.csv", "t,x,y,z\n0,0,0,0\n1,0,0,0\n");
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"U01_R01_gyro.csv",
       "brelvik: U01_R01_gyro.csv: is the angular rate's file of a recording (GYROFILE _accel.csv=_gyro.csv); "
       "convert the acceleration file, which reads it\n"},
      {"other.csv",
       "brelvik: other.csv: not an acceleration file: its path holds no \"_accel.csv\" to make the name of its "
       "angular rate's file from (GYROFILE)\n"},
  };
  WriteFile(root / "other.csv", "0,0,0,1\n");
  for (const Case& c : cases) {
    const RunResult r = RunProgram(BRELVIK_PROGRAM, {c.name}, root);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
  }
  const RunResult r = RunProgram(BRELVIK_PROGRAM, {"U01_R01_accel.csv"}, root);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(DatasetWalk, DatNamesOnlyUnderDatRecordings) {
  TempDir dir;
  const fs::path root = dir.path();
  WriteFile(root / "S01_A.dat", "1,2,3\n4,5,6\n");
  WriteFile(root / "S01_G.dat", "1,2,3\n4,5,6\n");
  const RunResult plain = RunProgram(BRELVIK_PROGRAM, {"-r"}, root);
  EXPECT_EQ(plain.status, 2);
  EXPECT_NE(plain.err.find("no recording (.csv or .bin) in this tree"), std::string::npos) << plain.err;
  WriteFile(root / "brelvik.cnf", Profile("fallalld"));
  const RunResult r = RunProgram(BRELVIK_PROGRAM, {"-r"}, root);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FeatureFiles(root), std::vector<std::string>{"S01_A_JUX.csv"});
  EXPECT_EQ(Lines(ReadFile(root / "S01_A_JUX.csv")).size(), 3u);
}

// A profile, and a recording of its dataset's layout that make_recording
// writes: the acceleration file it names, and the feature file made of it.
struct ProfileLayout {
  const char* profile;
  const char* form;
  const char* recording;
  const char* features;
};

const ProfileLayout kProfiles[] = {
    {"kfall", "kfall", "SA06/S06T01R01.csv", "SA06/S06T01R01_JUX.csv"},
    {"mobifall", "mobifall", "sub1/ADL/STD/STD_acc_1_1.txt", "sub1/ADL/STD/STD_acc_1_1_JUX.csv"},
    {"umafall", "umafall", "UMAFall_Subject_01_ADL_Walking_1.csv", "UMAFall_Subject_01_ADL_Walking_1_JUX.csv"},
    {"weda-fall", "weda", "D01/U01_R01_accel.csv", "D01/U01_R01_accel_JUX.csv"},
    {"fallalld", "fallalld", "S01_D3_A013_T01_A.dat", "S01_D3_A013_T01_A_JUX.csv"},
    {"smartfallmm", "smartfallmm", "young/accelerometer/meta_hip/S29A02T01.csv",
     "young/accelerometer/meta_hip/S29A02T01_JUX.csv"},
};

// The feature file's rows by column name.
struct Table {
  std::vector<std::string> names;
  std::vector<std::vector<double>> rows;
  size_t Column(const std::string& name) const {
    const auto it = std::find(names.begin(), names.end(), name);
    EXPECT_NE(it, names.end()) << name;
    return static_cast<size_t>(it - names.begin());
  }
  double At(size_t row, const std::string& name) const { return rows[row][Column(name)]; }
};

std::vector<std::string> Split(const std::string& line, char at) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, at)) fields.push_back(field);
  return fields;
}

Table ReadTable(const fs::path& path) {
  Table table;
  const auto lines = Lines(ReadFile(path));
  if (lines.empty()) return table;
  table.names = Split(lines[0], ',');
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<double> row;
    for (const std::string& field : Split(lines[i], ',')) row.push_back(std::stod(field));
    table.rows.push_back(row);
  }
  return table;
}

// Writes a recording of the profile's layout (with any further options),
// puts the profile beside it and runs `brelvik -r` in the folder.
RunResult Convert(const TempDir& dir, const ProfileLayout& p, const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--form", p.form, "--seed", "5"};
  args.insert(args.end(), options.begin(), options.end());
  fs::create_directories((dir.path() / p.recording).parent_path());
  testutil::Generate(dir.path() / p.recording, args);
  WriteFile(dir.path() / "brelvik.cnf", Profile(p.profile));
  return RunProgram(BRELVIK_PROGRAM, {"-r"}, dir.path());
}

// Standing still and upright, then a turn to the left at 90 deg/s for 2 s:
// raw_acc reads 100 hundredths of a g, roll and pitch 0, and yaw turns by
// 180 degrees, in every dataset's layout with its profile.
TEST(DatasetProfiles, UprightReadsOneGAndLevelAndAHalfTurnTurnsYawBy180) {
  for (const ProfileLayout& p : kProfiles) {
    SCOPED_TRACE(p.profile);
    TempDir dir;
    // The watch's bursts (about 0.1 s apart) would blur the turn's sharp
    // start and end; the times come jittered here instead.
    std::vector<std::string> options = {"--scenario", "turn", "--noise", "0"};
    if (std::string(p.form) == "weda") options.insert(options.end(), {"--timing", "jitter"});
    const RunResult r = Convert(dir, p, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Table t = ReadTable(dir.path() / p.features);
    ASSERT_GT(t.rows.size(), 50u);
    const double start = t.At(0, "time_s");
    double yawBefore = 0, yawAfter = 0;
    int before = 0, after = 0;
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const double time = t.At(i, "time_s") - start;
      if (time > 0.5 && time < 1.8) {
        EXPECT_NEAR(t.At(i, "raw_acc"), 100, 1.0) << "row " << i;
        EXPECT_NEAR(t.At(i, "roll"), 0, 1.0) << "row " << i;
        EXPECT_NEAR(t.At(i, "pitch"), 0, 1.0) << "row " << i;
        yawBefore += t.At(i, "yaw");
        ++before;
      }
      if (time > 4.5 && time < 7.5) {
        EXPECT_NEAR(t.At(i, "raw_acc"), 100, 1.0) << "row " << i;
        yawAfter += t.At(i, "yaw");
        ++after;
      }
    }
    ASSERT_GT(before, 0);
    ASSERT_GT(after, 0);
    // A turn to the left, seen from above, is a negative yaw in brelvik's
    // frame (z down); 180 and -180 are the same heading.
    double turned = yawAfter / after - yawBefore / before;
    while (turned > 180) turned -= 360;
    while (turned <= -180) turned += 360;
    // The watch writes rad/s with one decimal: 90 deg/s is written within
    // 0.05 rad/s, 2.9 deg/s, of itself, up to 5.7 degrees in 2 s.
    EXPECT_NEAR(std::abs(turned), 180, std::string(p.form) == "weda" ? 6.0 : 3.0);
  }
}

// The samples of a stream as written: times in seconds, the three values.
struct Written {
  double time;
  double v[3];
};

// Reads the streams of a timed layout back, as the dataset's own reader
// would: the acceleration's and the angular rate's samples.
void ReadWritten(const fs::path& dir, const ProfileLayout& p, std::vector<Written>* acc, std::vector<Written>* gyro) {
  const std::string form = p.form;
  auto parse = [&](const fs::path& file, char separator, size_t skip, size_t timeField, double unit,
                   size_t firstValue, std::vector<Written>* out, const std::string& tags) {
    const auto lines = Lines(ReadFile(file));
    for (size_t i = skip; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) continue;
      const auto f = Split(line, separator);
      if (!tags.empty() && f[5] + ";" + f[6] != tags) continue;
      Written w;
      w.time = std::stod(f[timeField]) * unit;
      for (int k = 0; k < 3; ++k) w.v[k] = std::stod(f[firstValue + static_cast<size_t>(k)]);
      out->push_back(w);
    }
  };
  const fs::path accFile = dir / p.recording;
  if (form == "mobifall") {
    fs::path gyroFile = accFile;
    gyroFile.replace_filename("STD_gyro_1_1.txt");
    parse(accFile, ',', 16, 0, 1e-9, 1, acc, "");
    parse(gyroFile, ',', 16, 0, 1e-9, 1, gyro, "");
  } else if (form == "umafall") {
    parse(accFile, ';', 0, 0, 1e-3, 2, acc, "0;2");
    parse(accFile, ';', 0, 0, 1e-3, 2, gyro, "1;2");
  } else if (form == "weda") {
    fs::path gyroFile = accFile;
    gyroFile.replace_filename("U01_R01_gyro.csv");
    parse(accFile, ',', 1, 0, 1.0, 1, acc, "");
    parse(gyroFile, ',', 1, 0, 1.0, 1, gyro, "");
  } else {
    const fs::path gyroFile = dir / "young/gyroscope/meta_hip/S29A02T01.csv";
    parse(accFile, ',', 0, 0, 1e-3, 3, acc, "");
    parse(gyroFile, ',', 0, 0, 1e-3, 3, gyro, "");
  }
}

// The straightforward linear interpolation of a stream at time t.
void Interpolate(const std::vector<Written>& s, double t, double out[3]) {
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i].time < t) continue;
    const double w = s[i].time == s[i - 1].time ? 1.0 : (t - s[i - 1].time) / (s[i].time - s[i - 1].time);
    for (int k = 0; k < 3; ++k) out[k] = s[i - 1].v[k] + (s[i].v[k] - s[i - 1].v[k]) * w;
    return;
  }
  ADD_FAILURE() << "no sample at or after " << t;
}

// The factor of a key in a profile (0 when absent), and its mounting.
double Factor(const std::string& profile, const std::string& key) {
  for (const std::string& line : Lines(profile)) {
    if (line.rfind(key + " ", 0) == 0) return static_cast<double>(std::stof(line.substr(key.size() + 1)));
  }
  return 0;
}

std::string AxesOf(const std::string& profile) {
  for (const std::string& line : Lines(profile)) {
    if (line.rfind("AXES ", 0) == 0) return line.substr(5);
  }
  return "+x+y+z";
}

// The rows of every timed layout, made from irregular streams that start
// at different times (bursts for the watch), are the interpolation of the
// samples as written at t0 + k / rate, within one count, t0 the first time
// at which both streams have a sample.
TEST(DatasetProfiles, TimedRowsAreTheInterpolationOfTheWrittenSamples) {
  for (const ProfileLayout& p : kProfiles) {
    const std::string form = p.form;
    if (form == "kfall" || form == "fallalld") continue;  // rows without times: one per line
    SCOPED_TRACE(p.profile);
    TempDir dir;
    const RunResult r = Convert(dir, p, {"--scenario", "fall15"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string profile = Profile(p.profile);
    std::vector<Written> acc, gyro;
    ReadWritten(dir.path(), p, &acc, &gyro);
    ASSERT_GT(acc.size(), 10u);
    ASSERT_GT(gyro.size(), 10u);
    const double rate = Factor(profile, "SAMPLINGFREQUENCY");
    const double factors[2] = {Factor(profile, "ACCSCALINGFACTOR"), Factor(profile, "GYROSCALINGFACTOR")};
    const std::string axes = AxesOf(profile);
    const double t0 = std::max(acc.front().time, gyro.front().time);
    const double end = std::min(acc.back().time, gyro.back().time);
    const Table t = ReadTable(dir.path() / p.features);
    EXPECT_EQ(t.rows.size(), static_cast<size_t>(std::floor((end - t0) * rate + 1e-6)) + 1);
    const char* names[6] = {"accX", "accY", "accZ", "gyroX", "gyroY", "gyroZ"};
    for (size_t k = 0; k < t.rows.size(); ++k) {
      const double time = t0 + static_cast<double>(k) / rate;
      ASSERT_NEAR(t.At(k, "time_s"), time, 2e-6 * std::max(1.0, std::abs(time) / 1e3)) << "row " << k;
      double a[3], g[3];
      Interpolate(acc, time, a);
      Interpolate(gyro, time, g);
      for (int i = 0; i < 6; ++i) {
        // brelvik's axis i % 3 is the sensor's axis named in AXES, signed.
        const char sign = axes[static_cast<size_t>(2 * (i % 3))];
        const int source = axes[static_cast<size_t>(2 * (i % 3) + 1)] - 'x';
        const double value = (i < 3 ? a : g)[source] * factors[i / 3] * (sign == '-' ? -1 : 1);
        ASSERT_NEAR(t.At(k, names[i]), value, 1.0) << "row " << k << " " << names[i];
      }
    }
  }
}

// Every defect that the datasets' files carry gives its warning, naming the
// file, or, when no sample can be made, its failure.
TEST(DatasetProfiles, EveryDefectIsReported) {
  struct Case {
    const char* profile;
    std::vector<std::string> defect;
    int status;
    const char* message;  // a part of stderr
  };
  const Case cases[] = {
      {"umafall", {"--defect", "acc:number@5"}, 0,
       "1 data line of the acceleration rows with a field that is no number passed over"},
      {"mobifall", {"--defect", "empty-field@7"}, 0, "1 data line with an empty field passed over (the first: line 23)"},
      {"mobifall", {"--defect", "gyro:short-line@3"}, 0, "1 data line with too few fields passed over (the first: line 19"},
      {"weda-fall", {"--defect", "gyro:backwards@7"}, 0,
       "1 row whose time is not after the one before passed over (the first: line 8)"},
      {"smartfallmm", {"--defect", "gap=2@10"}, 0, "1 gap longer than 0.1 s between two times (the first after line 9"},
      {"fallalld", {"--defect", "gyro:rows=100"}, 0,
       "rows without times are paired row by row, and the two differ in length"},
      {"kfall", {"--defect", "number@4"}, 0,
       "1 data line(s) with a field that is not a number or has characters after its number skipped (the first: line 5)"},
      {"smartfallmm", {"--defect", "empty-file"}, 2, "S29A02T01.csv: no sample: "},
      {"mobifall", {"--defect", "gyro:stub"}, 2, "STD_acc_1_1.txt: no sample: "},
      {"weda-fall", {"--defect", "stub"}, 2, "U01_R01_accel.csv: no sample: "},
  };
  for (const Case& c : cases) {
    const ProfileLayout* p = nullptr;
    for (const ProfileLayout& candidate : kProfiles) {
      if (std::string(candidate.profile) == c.profile) p = &candidate;
    }
    ASSERT_NE(p, nullptr);
    SCOPED_TRACE(std::string(c.profile) + " " + c.defect.back());
    TempDir dir;
    std::vector<std::string> options = {"--scenario", "still"};
    options.insert(options.end(), c.defect.begin(), c.defect.end());
    const RunResult r = Convert(dir, *p, options);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(dir.path() / p->features), c.status == 0);
  }
}

}  // namespace
