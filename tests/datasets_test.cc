// Public datasets' layouts read by the program, as a researcher runs it: a
// profile's brelvik.cnf in the dataset's top folder and one `brelvik -r`.
// Walks over trees of paired files convert each recording once, with its
// partner, and pass over partners and files that belong to no pair; a
// missing partner, or a partner named on the command line, is a failure.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
