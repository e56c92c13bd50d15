// The one conversion routine when what it reads fails under it: memory
// refused part way, and a path that is not a regular file where a walk
// expects one.
#include "recordings/conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "recordings/input_file.h"
#include "tests/fault_file_system.h"
#include "tests/test_util.h"

namespace {

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;
namespace fs = std::filesystem;

const char kPrevious[] = "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega\nprevious\n";

// Memory refused while the samples are read: the conversion fails with a
// message, its temporary goes, the previous feature file stays.
TEST(ConversionTest, MemoryRefusedPartWayFailsThisFileAndLeavesNothing) {
  TempDir dir;
  std::string recording = "seqno,ax,ay,az,gx,gy,gz\n";
  while (recording.size() < 300000) recording += "1,0,0,-8192,0,0,0\n";
  WriteFile(dir.path() / "r.csv", recording);
  WriteFile(dir.path() / "r_JUX.csv", kPrevious);
  ConversionOptions options;
  InitOptions(&options);
  testutil::FaultFileSystem faulty;
  faulty.read = {ENOMEM, "r.csv"};
  faulty.readBudget = 100000;
  std::string error;
  testing::internal::CaptureStdout();
  const int result = ConvertRecording(NameKind::kTextRecording, dir.file("r.csv"), nullptr, &options, &error);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error, "out of memory: the system would not give the conversion the memory it needs; no feature file "
                   "written");
  EXPECT_EQ(ReadFile(dir.path() / "r_JUX.csv"), kPrevious);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2) << "a temporary was left";
}

#if !defined(_WIN32)
// What was opened decides, not what the path named a moment before: a
// walk that finds a FIFO where it examined a file refuses it at once
// instead of waiting for a writer that never comes.
TEST(ConversionTest, WalkRefusesAFifoWhenItOpensIt) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("r.csv").c_str(), 0600), 0);
  std::string error;
  EXPECT_EQ(OpenInput(dir.file("r.csv"), &error, platform::OpenMode::kRegularOnly), nullptr);
  EXPECT_EQ(error, "cannot open: not a regular file (a FIFO, a device or a socket)");
}
#endif

}  // namespace
