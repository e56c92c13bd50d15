// The walk over a directory whose listing fails, through the file-system
// interface: the failure is reported and counted once, the rest is
// converted.
#include "driver/walk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/fault_file_system.h"
#include "tests/test_util.h"

namespace {

TEST(WalkFaults, UnreadableSubdirectoryIsReportedAndTheRestConverted) {
  // With a selector the walk lists a directory twice (the matching files,
  // then the subdirectories): a listing that fails is reported once all the
  // same.
  const std::string selector = "*.csv";
  for (const std::string* pattern : {static_cast<const std::string*>(nullptr), &selector}) {
    SCOPED_TRACE(pattern ? *pattern : "no selector");
    testutil::TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    testutil::WriteFile(dir.file("a.csv"), "1,2,3,4,5,6,7\n");
    testutil::WriteFile(dir.file("sub/b.csv"), "1,2,3,4,5,6,7\n");
    ConversionOptions options;
    InitOptions(&options);
    WalkCounts counts;
    testutil::FaultFileSystem faulty;
    faulty.list = {EACCES, "/sub"};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ProcessDirectory(dir.path().string(), pattern, true, &options, &counts);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(counts.converted, 1);
    EXPECT_EQ(counts.failed, 1);
    const std::string sub = (dir.path() / "sub").string();
    EXPECT_EQ(err, "brelvik: " + sub + ": cannot read the directory " + sub + ": Permission denied\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("a_JUX.csv")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("sub/b_JUX.csv")));
  }
}

}  // namespace
