// Faults put in place of the file system: a write or a close that fails part
// way leaves no feature file behind and any previous one untouched.
#include "features/feature_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "features/processor.h"
#include "platform/file_system.h"
#include "tests/fault_file_system.h"
#include "tests/test_util.h"

namespace {

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;
namespace fs = std::filesystem;

using testutil::FaultFileSystem;

// Lets writes fail with ENOSPC once `budget` bytes have been written, or the
// commit fail with EIO.
void FailWrites(FaultFileSystem* fs, size_t budget, bool failCommit = false) {
  fs->write.error = ENOSPC;
  fs->writeBudget = budget;
  if (failCommit) fs->commit.error = EIO;
}

class FeatureFileFaultTest : public ::testing::Test {
 protected:
  FeatureFileFaultTest() { InitOptions(&options_); }

  // Writes n samples; returns CloseProcessor's result.
  int Convert(size_t samples, std::string* error) {
    SampleProcessor p;
    // A failed open returns -2, apart from CloseProcessor's -1, so each test can tell whether the
    // fault struck before any row was written or at the close.
    if (OpenProcessor(&p, &options_, out_, error) != 0) return -2;
    // Every row comes from this one sample: the tests count rows and bytes, not their values.
    const SensorSample s{1, 100, -200, -8192, 5, 6, 7};
    for (size_t i = 0; i < samples; ++i) ProcessSample(&p, &s);
    return CloseProcessor(&p, error);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    // A directory_iterator gives its entries in no set order, so they are sorted before being
    // compared with an expected list.
    std::sort(names.begin(), names.end());
    return names;
  }

  ConversionOptions options_;
  TempDir dir_;
  // out_ may use dir_ only because dir_ is declared first: members are initialised in declaration
  // order, whatever order the initialisers appear in.
  std::string out_ = dir_.file("out_JUX.csv");
  // The previous file begins with the feature header, so Open accepts it for replacement; without
  // that header Open would refuse before any write, and these tests would not reach the fault.
  const std::string previous_ = std::string(kFeatureHeaderStart) + "\nthe previous file\n";
};

TEST_F(FeatureFileFaultTest, WriteFailingPartWayKeepsThePreviousFile) {
  // Fail in the first block, exactly at a block's end, and well into the file.
  for (size_t budget : {size_t{0}, size_t{100}, FeatureFile::kBufferSize, 5 * FeatureFile::kBufferSize + 17}) {
    WriteFile(out_, previous_);
    FaultFileSystem faulty;
    FailWrites(&faulty, budget);
    std::string error;
    // Each budget is smaller than what 100000 rows produce, so the write fails in every iteration.
    EXPECT_EQ(Convert(100000, &error), -1) << budget;
    EXPECT_NE(error.find("write error on " + out_ + ": No space left on device"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(out_), previous_) << budget;
    // Only the output's name is left: the temporary written in its place is gone.
    EXPECT_EQ(Names(), std::vector<std::string>{"out_JUX.csv"}) << budget;
  }
}

TEST_F(FeatureFileFaultTest, WriteFailingWithNoPreviousFileLeavesNothing) {
  FaultFileSystem faulty;
  FailWrites(&faulty, 1000);
  std::string error;
  EXPECT_EQ(Convert(100000, &error), -1);
  // With no previous file the directory stays empty: a partial output never appears under its
  // name.
  EXPECT_TRUE(Names().empty());
}

TEST_F(FeatureFileFaultTest, FailedCommitKeepsThePreviousFile) {
  WriteFile(out_, previous_);
  FaultFileSystem faulty;
  // With a budget of SIZE_MAX no write runs out of room, so only the commit fails.
  FailWrites(&faulty, SIZE_MAX, true);
  std::string error;
  EXPECT_EQ(Convert(10, &error), -1);
  EXPECT_NE(error.find("write error"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(out_), previous_);
  EXPECT_EQ(Names(), std::vector<std::string>{"out_JUX.csv"});
}

TEST_F(FeatureFileFaultTest, NoRoomForTheTemporaryKeepsThePreviousFile) {
  // No inode or no space left for the file that would take the output's
  // place: a failure, and nothing is written.
  WriteFile(out_, previous_);
  FaultFileSystem faulty;
  faulty.create = {ENOSPC, out_};
  std::string error;
  // Create fails inside OpenProcessor, before any row, hence -2 and the message from Open.
  EXPECT_EQ(Convert(10, &error), -2);
  EXPECT_EQ(error, "cannot create the output " + out_ + ": No space left on device");
  EXPECT_EQ(ReadFile(out_), previous_);
  EXPECT_EQ(Names(), std::vector<std::string>{"out_JUX.csv"});
}

TEST_F(FeatureFileFaultTest, FailedRenameNamesTheOutputAndTheReason) {
  WriteFile(out_, previous_);
  FaultFileSystem faulty;
  // The commit fails as a rename across file systems would, and the message carries the error's
  // text after the output's path.
  faulty.commit = {EXDEV, out_};
  std::string error;
  EXPECT_EQ(Convert(10, &error), -1);
  EXPECT_EQ(error, "write error on " + out_ + ": Invalid cross-device link");
  EXPECT_EQ(ReadFile(out_), previous_);
  EXPECT_EQ(Names(), std::vector<std::string>{"out_JUX.csv"});
}

TEST_F(FeatureFileFaultTest, FolderMovedBeforeTheRenameKeepsNoTemporary) {
  // The temporary went with its folder: it is removed where it is now.
  for (const bool previous : {true, false}) {
    SCOPED_TRACE(previous ? "replacing a feature file" : "a new feature file");
    fs::create_directory(dir_.path() / "sub");
    const std::string out = dir_.file("sub/out_JUX.csv");
    if (previous) WriteFile(out, previous_);
    SampleProcessor p;
    std::string error;
    ASSERT_EQ(OpenProcessor(&p, &options_, out, &error), 0) << error;
    const SensorSample s{1, 100, -200, -8192, 5, 6, 7};
    for (int i = 0; i < 1000; ++i) ProcessSample(&p, &s);
    // The folder is renamed after the rows are written but before the close, so the commit no
    // longer finds the folder at its old path.
    fs::rename(dir_.path() / "sub", dir_.path() / "moved");
    EXPECT_EQ(CloseProcessor(&p, &error), -1);
    EXPECT_NE(error.find("write error on " + out + ": cannot "), std::string::npos) << error;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_.path() / "moved")) left.push_back(e.path().filename().string());
    // The moved folder holds only the previous file, or nothing at all: the temporary was removed
    // where it now is.
    EXPECT_EQ(left, previous ? std::vector<std::string>{"out_JUX.csv"} : std::vector<std::string>{});
    if (previous) {
      EXPECT_EQ(ReadFile(dir_.path() / "moved" / "out_JUX.csv"), previous_);
    }
    // The folder is removed so the next iteration can create sub again.
    fs::remove_all(dir_.path() / "moved");
  }
}

TEST_F(FeatureFileFaultTest, AbandonedConversionLeavesNothing) {
  WriteFile(out_, previous_);
  {
    SampleProcessor p;
    std::string error;
    ASSERT_EQ(OpenProcessor(&p, &options_, out_, &error), 0);
    const SensorSample s{1, 100, -200, -8192, 5, 6, 7};
    for (int i = 0; i < 50000; ++i) ProcessSample(&p, &s);
    // The processor is abandoned after many rows, so some blocks have already reached the
    // temporary before it is removed.
    AbandonProcessor(&p);
  }
  EXPECT_EQ(ReadFile(out_), previous_);
  EXPECT_EQ(Names(), std::vector<std::string>{"out_JUX.csv"});
}

TEST_F(FeatureFileFaultTest, SuccessLeavesOnlyTheFeatureFile) {
  std::string error;
  EXPECT_EQ(Convert(100000, &error), 0) << error;
  EXPECT_EQ(Names(), std::vector<std::string>{"out_JUX.csv"});
  // One line per sample and one more: 100000 samples give 100001 lines.
  EXPECT_EQ(testutil::Lines(ReadFile(out_)).size(), 100001u);
}

}  // namespace
