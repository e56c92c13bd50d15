// The program when what surrounds it misbehaves: FIFOs and devices where
// files are expected, a file system without free inodes, signals in the
// middle of a conversion, an output replaced or its folder moved while a
// conversion runs, names that fail beside what their selector converts,
// paths the system will not examine, links that fan out, standard streams
// as the output or full, and configuration files that never end.  Each test
// checks what is on disk afterwards: the previous feature file and every
// recording as they were, and no temporary file left.
//
// A conversion is held in its middle by reading its recording from a FIFO
// that the test feeds: the program waits for the rest of the rows while
// the test interrupts it or changes the folder, so nothing depends on how
// fast either side runs.  Every wait is bounded: a program that blocks is
// killed and the test fails instead of hanging.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define BRELVIK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELVIK_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using testutil::AsUserWithPermissions;
using testutil::Lines;
using testutil::ReadFile;
using testutil::RunOptions;
using testutil::RunProgram;
using testutil::RunResult;
using testutil::TempDir;
using testutil::WriteFile;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kText[] = "seqno,ax,ay,az,gx,gy,gz\n1,0,0,-8192,0,0,0\n2,0,0,-8192,0,0,0\n";
const char kPrevious[] =
    "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega, fall_counter\nprevious\n";

// The signals whose default action ends a process.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGXFSZ,
                                  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

// How long any one wait may last before the test gives up on the program.
constexpr auto kBound = std::chrono::seconds(30);

// The start of a long text, for a failure message.
std::string Head(const std::string& text) { return text.substr(0, 300); }

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether a conversion's temporary file is in the folder.
bool HasTemporary(const fs::path& dir) {
  for (const auto& name : Names(dir)) {
    if (name.find(".brelvik-") != std::string::npos) return true;
  }
  return false;
}

void MakeFifo(const fs::path& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << std::strerror(errno);
  fs::permissions(path, fs::perms(0666));
}

std::string DataSet(int records) {
  std::string s("QK DataSet V1.0.0\0\0\0\x18\0\0\0", 24);
  for (int i = 0; i < records; ++i) s += std::string("\x01\0\x02\0\0\xe0\0\0\0\0\0\0", 12);
  return s;
}

// A recording of n samples made by the project's generator.
std::string Generated(int samples) {
  TempDir dir;
  RunResult r = RunProgram(
      BRELVIK_MAKE_RECORDING,
      {"--scenario", "fall", "--form", "int", "--samples", std::to_string(samples), "-o", "rec.csv"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFile(dir.path() / "rec.csv");
}

// The feature file that a plain conversion makes of a recording.
std::string FeaturesOf(const std::string& recording) {
  TempDir dir;
  WriteFile(dir.path() / "r.csv", recording);
  RunResult r = RunProgram(BRELVIK_PROGRAM, {"r.csv"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return ReadFile(dir.path() / "r_JUX.csv");
}

// How the program is started, beyond its arguments and working directory.
struct Launch {
  int uid = -1;                          // a user to switch to
  std::vector<int> ignored;              // signals ignored when it starts, as nohup does
  rlim_t fileSizeLimit = RLIM_INFINITY;  // the largest file it may write
  rlim_t addressLimit = RLIM_INFINITY;   // its address space (not under the address sanitizer)
  std::string stdoutPath;                // standard output opened on this file, not captured
  int stdoutFd = -1;                     // standard output and error put on these
  int stderrFd = -1;                     // descriptors (pipes), not captured
  bool closeStdin = false;               // standard input and error closed when it starts
  bool closeStderr = false;
  rlim_t openFiles = RLIM_INFINITY;      // the descriptors it may hold
  std::vector<std::string> environment;  // "NAME=value", set for it alone
};

// The program running in a child process; standard output and error go to
// files unless the launch says otherwise.  Killed if it still runs when the
// test is done with it.
class Child {
 public:
  Child(const std::vector<std::string>& args, const fs::path& cwd, const Launch& launch = {})
      : outPath_(capture_.file("stdout")), errPath_(capture_.file("stderr")) {
    pid_ = fork();
    if (pid_ < 0) {
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      reaped_ = true;
      return;
    }
    if (pid_ != 0) return;
    if (chdir(cwd.c_str()) != 0) _exit(120);
    const int out = launch.stdoutFd >= 0
                        ? launch.stdoutFd
                        : open(launch.stdoutPath.empty() ? outPath_.c_str() : launch.stdoutPath.c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = launch.stderrFd >= 0 ? launch.stderrFd : open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(121);
    if (out > 2) close(out);
    if (err > 2 && err != out) close(err);
    if (launch.closeStdin) close(0);
    if (launch.closeStderr) close(2);
    for (const std::string& setting : launch.environment) putenv(const_cast<char*>(setting.c_str()));
    // The signals as a shell hands them over (the test itself ignores
    // SIGPIPE), but for those the test wants ignored; and no core files.
    for (const int signal : kEndingSignals) std::signal(signal, SIG_DFL);
    for (const int signal : launch.ignored) std::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (launch.openFiles != RLIM_INFINITY) {
      const rlimit files{launch.openFiles, launch.openFiles};
      setrlimit(RLIMIT_NOFILE, &files);
    }
    if (launch.fileSizeLimit != RLIM_INFINITY) {
      const rlimit size{launch.fileSizeLimit, launch.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &size);
    }
#if !defined(BRELVIK_ADDRESS_SANITIZER)
    if (launch.addressLimit != RLIM_INFINITY) {
      const rlimit address{launch.addressLimit, launch.addressLimit};
      setrlimit(RLIMIT_AS, &address);
    }
#endif
    if (launch.uid >= 0 &&
        (setgid(static_cast<gid_t>(launch.uid)) != 0 || setuid(static_cast<uid_t>(launch.uid)) != 0)) {
      _exit(123);
    }
    std::vector<char*> argv{const_cast<char*>(BRELVIK_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(BRELVIK_PROGRAM, argv.data());
    _exit(122);
  }
  ~Child() {
    if (!reaped_) {
      kill(pid_, SIGKILL);
      Reap();
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

  // Whether the program has ended; its status is not collected.
  bool Ended() {
    if (reaped_) return true;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
  }

  // Waits until the program ends.  False when it still ran after kBound:
  // then it is killed.
  bool Wait() {
    const auto deadline = Clock::now() + kBound;
    while (!Ended()) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        Reap();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Reap();
    return true;
  }

  // Waits while the program runs until done() holds; false when the
  // program ended first or kBound passed.
  bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + kBound;
    while (!done()) {
      if (Ended() || Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }

  // The exit status, or -1 when the program did not exit by itself.
  int ExitStatus() const { return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  // The signal that ended the program, or 0.
  int Signal() const { return reaped_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
  // The largest resident set of the program, in KiB.
  long MaxResidentKiB() const { return usage_.ru_maxrss; }
  std::string Out() const { return ReadFile(outPath_); }
  std::string Err() const { return ReadFile(errPath_); }

 private:
  void Reap() {
    while (wait4(pid_, &status_, 0, &usage_) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }

  TempDir capture_;
  std::string outPath_, errPath_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  rusage usage_{};
};

// Runs the program to its end, bounded by kBound.
struct Outcome {
  bool ended;  // false: it had to be killed
  int exitStatus;
  int signal;
  std::string out, err;
  long maxResidentKiB;
};

Outcome RunToEnd(const std::vector<std::string>& args, const fs::path& cwd, const Launch& launch = {}) {
  Child child(args, cwd, launch);
  const bool ended = child.Wait();
  return {ended, child.ExitStatus(), child.Signal(), child.Out(), child.Err(), child.MaxResidentKiB()};
}

// The writing end of a FIFO that the program reads its recording from.
class FifoWriter {
 public:
  // Opens the FIFO as soon as the program has opened it for reading.
  FifoWriter(const fs::path& fifo, Child* reader) {
    std::signal(SIGPIPE, SIG_IGN);  // a reader that ends fails a write, not the test
    const auto deadline = Clock::now() + kBound;
    while ((fd_ = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO && !reader->Ended() &&
           Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  ~FifoWriter() { Close(); }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

  bool IsOpen() const { return fd_ >= 0; }

  // Writes all of data; false when the reader has gone or kBound passed.
  bool Write(std::string_view data) {
    const auto deadline = Clock::now() + kBound;
    while (fd_ >= 0 && !data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n > 0) {
        data.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        if (Clock::now() > deadline || poll(&p, 1, 100) < 0) return false;
      } else if (!(n < 0 && errno == EINTR)) {
        return false;
      }
    }
    return fd_ >= 0;
  }

  // The end of the recording.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Everything that arrives on a pipe until its writers close it, bounded
// by kBound.
std::string Drain(int fd) {
  std::string data;
  const auto deadline = Clock::now() + kBound;
  char buffer[1 << 16];
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n > 0) data.append(buffer, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR && errno != EAGAIN) break;
  }
  return data;
}

// A pipe whose descriptors are closed on exec (the child's copies on 1
// and 2 are not).
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    CloseWrite();
    if (read >= 0) close(read);
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

// Conversions held in their middle: the recording, made by the project's
// generator, is fed to the program through a FIFO in two pieces, and the
// test acts in between.
class HeldConversionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    recording_ = new std::string(Generated(20000));  // about 630 kB: several read blocks
  }
  static void TearDownTestSuite() {
    delete recording_;
    recording_ = nullptr;
  }
  static const std::string& Recording() { return *recording_; }
  // More than one of the program's read blocks: rows have been written by
  // the time the program waits for the rest.
  static std::string_view Start() { return std::string_view(*recording_).substr(0, 300000); }
  static std::string_view Rest() { return std::string_view(*recording_).substr(300000); }

 private:
  static std::string* recording_;
};
std::string* HeldConversionTest::recording_ = nullptr;

// --- FIFOs and devices -----------------------------------------------------

TEST(ReliabilityTest, WalkPassesOverAFifoNamedLikeARecording) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  WriteFile(dir.path() / "c.csv", "seqno,ax\n7,1,2,-8000,4,5,6\n");
  MakeFifo(dir.path() / "b.csv");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-r"}, std::vector<std::string>{"*.csv"}}) {
    SCOPED_TRACE(args.back());
    fs::remove(dir.path() / "a_JUX.csv");
    fs::remove(dir.path() / "c_JUX.csv");
    const Outcome r = RunToEnd(args, dir.path());
    ASSERT_TRUE(r.ended) << "the walk blocked on the FIFO";
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "./a.csv -> ./a_JUX.csv\n./c.csv -> ./c_JUX.csv\n");
    EXPECT_EQ(r.err, "brelvik: warning: ./b.csv: not a regular file (a FIFO, a device or a socket); passed over\n");
    EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), FeaturesOf(kText));
    EXPECT_EQ(ReadFile(dir.path() / "c_JUX.csv"), FeaturesOf("seqno,ax\n7,1,2,-8000,4,5,6\n"));
    EXPECT_EQ(ReadFile(dir.path() / "a.csv"), kText);
    EXPECT_TRUE(fs::is_fifo(dir.path() / "b.csv"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.csv", "a_JUX.csv", "b.csv", "c.csv", "c_JUX.csv"}));
  }
}

TEST(ReliabilityTest, WalkRefusesAFifoAtAnOutputAndGoesOn) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  WriteFile(dir.path() / "c.csv", kText);
  MakeFifo(dir.path() / "a_JUX.csv");
  const Outcome r = RunToEnd({"-r"}, dir.path());
  ASSERT_TRUE(r.ended) << "the walk blocked on the FIFO";
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.out, "./a.csv -> ./a_JUX.csv\n./c.csv -> ./c_JUX.csv\n");
  EXPECT_EQ(r.err,
            "brelvik: ./a.csv: refusing to write the output ./a_JUX.csv: it is not a regular file (a device or a "
            "FIFO); such an output is written only when it is named on the command line\n");
  EXPECT_TRUE(fs::is_fifo(dir.path() / "a_JUX.csv"));
  EXPECT_EQ(ReadFile(dir.path() / "c_JUX.csv"), FeaturesOf(kText));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.csv", "a_JUX.csv", "c.csv", "c_JUX.csv"}));
}

TEST(ReliabilityTest, NamedFifosAndDevicesWorkInTheSingleFileForm) {
  TempDir dir;
  // A FIFO as the recording, fed while the program reads it.
  MakeFifo(dir.path() / "in.csv");
  {
    Child child({"in.csv", "out_JUX.csv"}, dir.path());
    FifoWriter writer(dir.path() / "in.csv", &child);
    ASSERT_TRUE(writer.IsOpen()) << "the program did not open its input";
    EXPECT_TRUE(writer.Write(kText));
    writer.Close();
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.ExitStatus(), 0) << child.Err();
    EXPECT_EQ(child.Err(), "");
    EXPECT_EQ(ReadFile(dir.path() / "out_JUX.csv"), FeaturesOf(kText));
  }
  // A FIFO as the output, held open for reading while the program writes it.
  WriteFile(dir.path() / "a.csv", kText);
  MakeFifo(dir.path() / "out.fifo");
  const int reader = open((dir.path() / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const Outcome r = RunToEnd({"a.csv", "out.fifo"}, dir.path());
  std::string written(1 << 16, '\0');
  const ssize_t n = read(reader, written.data(), written.size());
  close(reader);
  written.resize(n > 0 ? static_cast<size_t>(n) : 0);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(written, FeaturesOf(kText));
  // A device.
  const Outcome null = RunToEnd({"a.csv", "/dev/null"}, dir.path());
  ASSERT_TRUE(null.ended);
  EXPECT_EQ(null.exitStatus, 0) << null.err;
  EXPECT_EQ(null.out, "a.csv -> /dev/null\n");
  EXPECT_EQ(ReadFile(dir.path() / "a.csv"), kText);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.csv", "in.csv", "out.fifo", "out_JUX.csv"}));
}

// The header of a data set whose first record lies at offset.
std::string DataSetHeader(uint32_t offset) {
  std::string h("QK DataSet V1.0.0\0\0\0", 20);
  for (int i = 0; i < 4; ++i) h += static_cast<char>((offset >> (8 * i)) & 0xff);
  return h;
}

TEST(ReliabilityTest, DataSetFromAFifoIsReadUpToItsFirstRecord) {
  const std::string record("\x01\0\x02\0\0\xe0\0\0\0\0\x05\0", 12);
  const std::string noRecords =
      "no records (its first record would lie at its end); the feature file holds the header only\n";
  struct Case {
    const char* name;
    std::string content;
    int status;
    size_t rows;      // of the feature file, after its header line
    std::string err;  // after "brelvik: " or "brelvik: warning: " and the input's name
  };
  const Case cases[] = {
      {"first record after the header", DataSetHeader(24) + record + record + record, 0, 3, ""},
      {"bytes before the first record", DataSetHeader(40) + std::string(16, '\xff') + record + record, 0, 2, ""},
      {"more bytes before it than one read takes",
       DataSetHeader(24 + 300000) + std::string(300000, '\xff') + record + record, 0, 2, ""},
      {"first record at the end", DataSetHeader(24), 0, 0, noRecords},
      {"first record at the end after other bytes", DataSetHeader(30) + "abcdef", 0, 0, noRecords},
      {"first record past the end", DataSetHeader(1000) + record + record, 2, 0,
       "not a data set: its first record would lie at offset 1000, past its end (48 bytes)\n"},
      {"offset with its top bit set", DataSetHeader(0x80000000u) + record, 2, 0,
       "not a data set: its first record would lie at offset 2147483648, past its end (36 bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The same data set as a regular file, for the features and the messages due.
    WriteFile(dir.path() / "file.bin", c.content);
    const Outcome regular = RunToEnd({"file.bin", "file.csv"}, dir.path());
    ASSERT_TRUE(regular.ended);
    MakeFifo(dir.path() / "pipe.bin");
    Child child({"pipe.bin", "pipe.csv"}, dir.path());
    {
      FifoWriter writer(dir.path() / "pipe.bin", &child);
      ASSERT_TRUE(writer.IsOpen()) << "the program did not open its input";
      EXPECT_TRUE(writer.Write(c.content));
    }
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.ExitStatus(), c.status) << child.Err();
    const std::string prefix = c.err.empty() ? "" : c.status == 0 ? "brelvik: warning: " : "brelvik: ";
    EXPECT_EQ(child.Err(), c.err.empty() ? "" : prefix + "pipe.bin: " + c.err);
    EXPECT_EQ(regular.exitStatus, c.status);
    EXPECT_EQ(regular.err, c.err.empty() ? "" : prefix + "file.bin: " + c.err);
    if (c.status == 0) {
      EXPECT_EQ(child.Out(), "pipe.bin -> pipe.csv\n");
      EXPECT_EQ(ReadFile(dir.path() / "pipe.csv"), ReadFile(dir.path() / "file.csv"));
      EXPECT_EQ(Lines(ReadFile(dir.path() / "pipe.csv")).size(), c.rows + 1);
    } else {
      EXPECT_EQ(child.Out(), "");
      EXPECT_FALSE(fs::exists(dir.path() / "pipe.csv"));
      EXPECT_FALSE(fs::exists(dir.path() / "file.csv"));
    }
  }
}

// --- No inodes left --------------------------------------------------------

TEST(ReliabilityTest, NoInodeForTheTemporaryFailsAndKeepsThePreviousFile) {
  TempDir dir;
  const fs::path small = dir.path() / "small";
  fs::create_directory(small);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  }
  struct Unmount {
    const fs::path& path;
    ~Unmount() { umount(path.c_str()); }
  } unmount{small};
  WriteFile(dir.path() / "a.csv", kText);
  WriteFile(small / "a_JUX.csv", kPrevious);
  // Take every inode left.
  int error = 0;
  for (int i = 0; i < 100 && error == 0; ++i) {
    const int fd = open((small / ("fill" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      error = errno;
    } else {
      close(fd);
    }
  }
  ASSERT_EQ(error, ENOSPC) << std::strerror(error);
  const std::vector<std::string> names = Names(small);

  const Outcome r = RunToEnd({"a.csv", "small/a_JUX.csv"}, dir.path());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err,
            "brelvik: a.csv: cannot create the output small/a_JUX.csv: cannot make a temporary file beside it: No "
            "space left on device\n");
  EXPECT_EQ(ReadFile(small / "a_JUX.csv"), kPrevious);
  EXPECT_EQ(Names(small), names);
  EXPECT_EQ(ReadFile(dir.path() / "a.csv"), kText);
}

// --- Signals ---------------------------------------------------------------

TEST_F(HeldConversionTest, EndingSignalRemovesTheTemporaryAndEndsTheProgramAsItWould) {
  for (const int signal : kEndingSignals) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    MakeFifo(dir.path() / "in.csv");
    WriteFile(dir.path() / "out_JUX.csv", kPrevious);
    Child child({"in.csv", "out_JUX.csv"}, dir.path());
    FifoWriter writer(dir.path() / "in.csv", &child);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.Write(Start()));
    ASSERT_TRUE(child.WaitUntil([&] { return HasTemporary(dir.path()); })) << "no conversion under way";
    kill(child.pid(), signal);
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.Signal(), signal) << "exit status " << child.ExitStatus();
    EXPECT_EQ(child.Err(), "");
    EXPECT_EQ(ReadFile(dir.path() / "out_JUX.csv"), kPrevious);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.csv", "out_JUX.csv"}));
  }
}

TEST_F(HeldConversionTest, SignalIgnoredAtStartStaysIgnored) {
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    MakeFifo(dir.path() / "in.csv");
    WriteFile(dir.path() / "out_JUX.csv", kPrevious);
    Launch launch;
    launch.ignored = {signal};
    Child child({"in.csv", "out_JUX.csv"}, dir.path(), launch);
    FifoWriter writer(dir.path() / "in.csv", &child);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.Write(Start()));
    ASSERT_TRUE(child.WaitUntil([&] { return HasTemporary(dir.path()); }));
    kill(child.pid(), signal);
    EXPECT_TRUE(writer.Write(Rest())) << "the program ended on the signal";
    writer.Close();
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.Signal(), 0);
    EXPECT_EQ(child.ExitStatus(), 0) << child.Err();
    EXPECT_EQ(ReadFile(dir.path() / "out_JUX.csv"), FeaturesOf(Recording()));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.csv", "out_JUX.csv"}));
  }
}

// --- The folder or the output changed during the conversion ----------------

// The folder moved away, or moved and a link to another folder put in its
// place: the output is written through neither.
TEST_F(HeldConversionTest, FolderMovedDuringTheConversionFailsAndLeavesNoTemporary) {
  struct Case {
    bool previous;  // a feature file to replace
    bool link;      // "sub" becomes a link to the folder "victim"
    const char* err;
  };
  const Case cases[] = {
      {true, false,
       "brelvik: in.csv: write error on sub/out_JUX.csv: cannot replace sub/out_JUX.csv: it was replaced or "
       "removed during the conversion; left as it is\n"},
      {false, false,
       "brelvik: in.csv: write error on sub/out_JUX.csv: cannot create sub/out_JUX.csv: No such file or directory\n"},
      {true, true,
       "brelvik: in.csv: write error on sub/out_JUX.csv: cannot replace sub/out_JUX.csv: it was replaced or "
       "removed during the conversion; left as it is\n"},
      {false, true,
       "brelvik: in.csv: write error on sub/out_JUX.csv: cannot create sub/out_JUX.csv: its folder was moved or "
       "replaced during the conversion; left as it is\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previous ? "replacing a feature file" : "a new feature file");
    SCOPED_TRACE(c.link ? "a link put in its place" : "moved");
    TempDir dir;
    MakeFifo(dir.path() / "in.csv");
    fs::create_directory(dir.path() / "sub");
    if (c.previous) WriteFile(dir.path() / "sub" / "out_JUX.csv", kPrevious);
    if (c.link) {
      fs::create_directory(dir.path() / "victim");
      if (c.previous) WriteFile(dir.path() / "victim" / "out_JUX.csv", kPrevious);
    }
    Child child({"in.csv", "sub/out_JUX.csv"}, dir.path());
    FifoWriter writer(dir.path() / "in.csv", &child);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.Write(Start()));
    ASSERT_TRUE(child.WaitUntil([&] { return HasTemporary(dir.path() / "sub"); }));
    fs::rename(dir.path() / "sub", dir.path() / "moved");
    if (c.link) fs::create_directory_symlink("victim", dir.path() / "sub");
    EXPECT_TRUE(writer.Write(Rest()));
    writer.Close();
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.ExitStatus(), 2);
    EXPECT_EQ(child.Err(), c.err);
    if (c.link) {
      EXPECT_EQ(Names(dir.path() / "victim"),
                c.previous ? std::vector<std::string>{"out_JUX.csv"} : std::vector<std::string>{});
      if (c.previous) {
        EXPECT_EQ(ReadFile(dir.path() / "victim" / "out_JUX.csv"), kPrevious);
      }
      fs::remove(dir.path() / "sub");
      fs::remove_all(dir.path() / "victim");
    }
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.csv", "moved"}));
    if (c.previous) {
      EXPECT_EQ(ReadFile(dir.path() / "moved" / "out_JUX.csv"), kPrevious);
      EXPECT_EQ(Names(dir.path() / "moved"), std::vector<std::string>{"out_JUX.csv"});
    } else {
      EXPECT_EQ(Names(dir.path() / "moved"), std::vector<std::string>{});
    }
  }
}

TEST_F(HeldConversionTest, WhatAppearedAtTheOutputDuringTheConversionStays) {
  const std::string another = std::string(kPrevious) + "another\n";
  struct Case {
    const char* name;
    bool previous;                                // a feature file at the output when the conversion starts
    std::function<void(const fs::path&)> change;  // what happens to the output meanwhile
    const char* expect;                           // the output afterwards, null: absent
    const char* reason;
  };
  const Case cases[] = {
      {"a recording copied to a new output", false,
       [](const fs::path& out) { fs::copy_file(out.parent_path() / "copy.csv", out); }, kText,
       "cannot create out_JUX.csv: a file appeared there during the conversion; left as it is"},
      {"the feature file replaced by another", true,
       [&](const fs::path& out) {
         WriteFile(out.parent_path() / "other", another);
         fs::rename(out.parent_path() / "other", out);
       },
       another.c_str(), "cannot replace out_JUX.csv: it was replaced or removed during the conversion; left as it is"},
      {"the feature file removed", true, [](const fs::path& out) { fs::remove(out); }, nullptr,
       "cannot replace out_JUX.csv: it was replaced or removed during the conversion; left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeFifo(dir.path() / "in.csv");
    WriteFile(dir.path() / "copy.csv", kText);
    const fs::path out = dir.path() / "out_JUX.csv";
    if (c.previous) WriteFile(out, kPrevious);
    Child child({"in.csv", "out_JUX.csv"}, dir.path());
    FifoWriter writer(dir.path() / "in.csv", &child);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.Write(Start()));
    ASSERT_TRUE(child.WaitUntil([&] { return HasTemporary(dir.path()); }));
    c.change(out);
    EXPECT_TRUE(writer.Write(Rest()));
    writer.Close();
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.ExitStatus(), 2);
    EXPECT_EQ(child.Err(), "brelvik: in.csv: write error on out_JUX.csv: " + std::string(c.reason) + "\n");
    EXPECT_EQ(ReadFile(dir.path() / "copy.csv"), kText);
    if (c.expect) {
      EXPECT_EQ(ReadFile(out), c.expect);
      EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"copy.csv", "in.csv", "out_JUX.csv"}));
    } else {
      EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"copy.csv", "in.csv"}));
    }
  }
}

// --- A file written in place -----------------------------------------------

TEST_F(HeldConversionTest, FileWrittenInPlaceIsLeftEmptyNeverCut) {
  // The feature file may be written but its folder takes no new file: it
  // is written in place.  Interrupted (by a signal, by the file-size limit)
  // or failing, it is left empty and the program says so.
  struct Case {
    const char* name;
    bool held;                  // fed through a FIFO and interrupted by SIGINT
    rlim_t fileSizeLimit;       // else: a regular recording and this limit
    bool ignoreFileSizeSignal;  // the write fails instead of the signal ending the program
    int signal;                 // the signal that ends the program, 0: it exits with status 2
    const char* err;
  };
  const Case cases[] = {
      {"SIGINT", true, RLIM_INFINITY, false, SIGINT,
       "brelvik: ro/out_JUX.csv: interrupted; the file, written in place, is left empty\n"},
      {"file-size limit, SIGXFSZ", false, 200000, false, SIGXFSZ,
       "brelvik: ro/out_JUX.csv: interrupted; the file, written in place, is left empty\n"},
      {"file-size limit, SIGXFSZ ignored", false, 200000, true, 0,
       "brelvik: in.csv: write error on ro/out_JUX.csv: File too large; the file, written in place, is left empty\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir.path() / "ro");
    WriteFile(dir.path() / "ro" / "out_JUX.csv", kPrevious);
    if (c.held) {
      MakeFifo(dir.path() / "in.csv");
    } else {
      WriteFile(dir.path() / "in.csv", Recording());
    }
    const RunOptions as = AsUserWithPermissions(dir.path());
    fs::permissions(dir.path() / "ro", fs::perms(0555));
    if (as.uid < 0 && access((dir.path() / "ro").c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not apply";
    Launch launch;
    launch.uid = as.uid;
    launch.fileSizeLimit = c.fileSizeLimit;
    if (c.ignoreFileSizeSignal) launch.ignored = {SIGXFSZ};
    Child child({"in.csv", "ro/out_JUX.csv"}, dir.path(), launch);
    if (c.held) {
      FifoWriter writer(dir.path() / "in.csv", &child);
      ASSERT_TRUE(writer.IsOpen());
      EXPECT_TRUE(writer.Write(Start()));
      // Rows are in the file: it would be cut in its middle.
      ASSERT_TRUE(child.WaitUntil([&] { return fs::file_size(dir.path() / "ro" / "out_JUX.csv") >= 65536; }));
      kill(child.pid(), SIGINT);
      ASSERT_TRUE(child.Wait());
    } else {
      ASSERT_TRUE(child.Wait());
    }
    EXPECT_EQ(child.Signal(), c.signal);
    if (c.signal == 0) {
      EXPECT_EQ(child.ExitStatus(), 2);
    }
    EXPECT_EQ(child.Err(), c.err);
    EXPECT_EQ(fs::file_size(dir.path() / "ro" / "out_JUX.csv"), 0u);
    EXPECT_EQ(Names(dir.path() / "ro"), std::vector<std::string>{"out_JUX.csv"});
    if (!c.held) {
      EXPECT_EQ(ReadFile(dir.path() / "in.csv"), Recording());
    }
  }
}

// --- Names that fail beside what their selector converts --------------------

TEST(ReliabilityTest, ExistingNameThatFailsIsReportedWhateverItsSelectorConverts) {
  struct Case {
    std::string name;                                        // the one argument
    std::vector<std::pair<std::string, std::string>> files;  // the folder
    bool locked;                                             // name unreadable (the program runs as nobody)
    std::vector<std::string> converted;                      // feature files the selector makes
  };
  const Case cases[] = {
      {"[ab].bin",
       {{"[ab].bin", "not a data set\n"}, {"a.bin", DataSet(3)}, {"b.bin", DataSet(2)}},
       false,
       {"a_JUX.csv", "b_JUX.csv"}},
      {"w[12].csv",
       {{"w[12].csv", kText}, {"w[12]_JUX.csv", "notes, not features\n"}, {"w1.csv", kText}, {"w2.csv", kText}},
       false,
       {"w1_JUX.csv", "w2_JUX.csv"}},
      {"x[1].csv", {{"x[1].csv", kText}, {"x1.csv", kText}}, true, {"x1_JUX.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, content] : c.files) WriteFile(dir.path() / name, content);
    RunOptions as;
    if (c.locked) {
      as = AsUserWithPermissions(dir.path());
      fs::permissions(dir.path() / c.name, fs::perms::none);
      if (as.uid < 0 && geteuid() == 0) GTEST_SKIP() << "running as root with no user to switch to";
    }
    Launch launch;
    launch.uid = as.uid;
    const Outcome r = RunToEnd({c.name}, dir.path(), launch);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("brelvik: " + c.name + ": ", 0), 0u) << r.err;
    std::vector<std::string> expectNames;
    for (const auto& [name, content] : c.files) {
      expectNames.push_back(name);
      if (!(c.locked && geteuid() != 0 && name == c.name)) {
        EXPECT_EQ(ReadFile(dir.path() / name), content) << name;
      }
    }
    for (const std::string& feature : c.converted) {
      expectNames.push_back(feature);
      EXPECT_EQ(Lines(ReadFile(dir.path() / feature)).size() > 1, true) << feature;
      EXPECT_NE(r.out.find(" -> ./" + feature + "\n"), std::string::npos) << r.out;
    }
    std::sort(expectNames.begin(), expectNames.end());
    EXPECT_EQ(Names(dir.path()), expectNames);
  }
}

// --- What a walk cannot examine --------------------------------------------

// Makes the folders of names below dir one inside the other, and the last
// an entry that `make` makes in the folder above it: the path of the last
// may be longer than the system takes, so each is made from its parent's
// descriptor.
void MakeDeep(const fs::path& dir, const std::vector<std::string>& names,
              const std::function<void(int parent, const std::string& name)>& make) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    ASSERT_EQ(mkdirat(fd, names[i].c_str(), 0755), 0) << std::strerror(errno);
    const int next = openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
  }
  make(fd, names.back());
  close(fd);
}

// Removes the tree below the folder open at fd, however deep.
void RemoveBelow(int fd) {
  DIR* d = fdopendir(dup(fd));
  std::vector<std::pair<std::string, bool>> entries;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") entries.push_back({name, e->d_type == DT_DIR});
  }
  closedir(d);
  for (const auto& [name, isDirectory] : entries) {
    if (isDirectory) {
      const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      RemoveBelow(child);
      close(child);
    }
    unlinkat(fd, name.c_str(), isDirectory ? AT_REMOVEDIR : 0);
  }
}

TEST(ReliabilityTest, WalkReportsAPathLongerThanTheSystemTakes) {
  // 17 folders of 250 characters: the last is past PATH_MAX (4096).
  std::vector<std::string> names;
  for (int level = 0; level < 17; ++level) names.push_back(std::string(250, static_cast<char>('a' + level)));
  struct Case {
    const char* name;
    bool link;  // the last folder is a link to a folder elsewhere
  };
  for (const Case& c : {Case{"a folder", false}, Case{"a link to a folder", true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir, elsewhere;
    WriteFile(elsewhere.path() / "rec.csv", kText);
    MakeDeep(dir.path(), names, [&](int parent, const std::string& name) {
      if (c.link) {
        ASSERT_EQ(symlinkat(elsewhere.path().c_str(), parent, name.c_str()), 0);
        return;
      }
      ASSERT_EQ(mkdirat(parent, name.c_str(), 0755), 0);
      const int bottom = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      const int file = openat(bottom, "rec.csv", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_EQ(write(file, kText, sizeof kText - 1), static_cast<ssize_t>(sizeof kText - 1));
      close(file);
      close(bottom);
    });
    const Outcome r = RunToEnd({"-r"}, dir.path());
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << Head(r.err);
    EXPECT_EQ(r.err.rfind("brelvik: ./" + names[0] + "/", 0), 0u) << Head(r.err);
    EXPECT_NE(r.err.find("/" + names[16] + ": "), std::string::npos) << Head(r.err);
    EXPECT_NE(r.err.find("File name too long"), std::string::npos) << Head(r.err);
    EXPECT_EQ(r.err.find("no recording"), std::string::npos);
    EXPECT_EQ(ReadFile(elsewhere.path() / "rec.csv"), kText);
    EXPECT_EQ(Names(elsewhere.path()), std::vector<std::string>{"rec.csv"});
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveBelow(fd);
    close(fd);
  }
}

TEST(ReliabilityTest, WalkReportsLoopsOfLinks) {
  TempDir dir;
  WriteFile(dir.path() / "r.csv", kText);
  fs::create_symlink("self.csv", dir.path() / "self.csv");
  fs::create_symlink("loop", dir.path() / "loop");
  fs::create_symlink("pong", dir.path() / "ping");
  fs::create_symlink("ping", dir.path() / "pong");
  const std::string loop = ": cannot examine it: Too many levels of symbolic links";
  const std::vector<std::string> expect = {"brelvik: ./loop" + loop, "brelvik: ./ping" + loop, "brelvik: ./pong" + loop,
                                           "brelvik: ./self.csv" + loop};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-r"}, std::vector<std::string>{"-r", "*.csv"}}) {
    SCOPED_TRACE(args.back());
    fs::remove(dir.path() / "r_JUX.csv");
    const Outcome r = RunToEnd(args, dir.path());
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "./r.csv -> ./r_JUX.csv\n");
    std::vector<std::string> lines = Lines(r.err);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expect);
    EXPECT_EQ(ReadFile(dir.path() / "r_JUX.csv"), FeaturesOf(kText));
  }
  // A tree of nothing but a loop is no tree without recordings.
  TempDir only;
  fs::create_symlink("loop", only.path() / "loop");
  const Outcome r = RunToEnd({"-r"}, only.path());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err, "brelvik: ./loop" + loop + "\n");
}

TEST(ReliabilityTest, FolderReachedByManyLinksIsWalkedOnce) {
  // L0 .. L10, each with links a and b to the next: 1024 paths lead into
  // L10 from L0 alone.
  TempDir dir;
  for (int level = 0; level <= 10; ++level) fs::create_directory(dir.path() / ("L" + std::to_string(level)));
  for (int level = 0; level < 10; ++level) {
    for (const char* link : {"a", "b"}) {
      fs::create_directory_symlink("../L" + std::to_string(level + 1),
                                   dir.path() / ("L" + std::to_string(level)) / link);
    }
  }
  WriteFile(dir.path() / "L10" / "rec.csv", kText);
  const Outcome r = RunToEnd({"-r"}, dir.path());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 0) << Head(r.err);
  const std::string path = "./L0/a/a/a/a/a/a/a/a/a/a/rec";
  EXPECT_EQ(r.out, path + ".csv -> " + path + "_JUX.csv\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dir.path() / "L10" / "rec_JUX.csv"), FeaturesOf(kText));
  EXPECT_EQ(Names(dir.path() / "L10"), (std::vector<std::string>{"rec.csv", "rec_JUX.csv"}));
}

// --- Standard output --------------------------------------------------------

TEST(ReliabilityTest, StandardStreamsAsTheOutputGetTheProgressLineThenTheFeatures) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  const std::string features = FeaturesOf(kText);
  // On a pipe, as "brelvik a.csv /dev/stdout | cat" (with 2>&1 for /dev/stderr).
  for (const char* output : {"/dev/stdout", "/dev/fd/1", "/dev/stderr"}) {
    SCOPED_TRACE(output);
    Pipe pipe;
    ASSERT_GE(pipe.read, 0);
    Launch launch;
    launch.stdoutFd = pipe.write;
    if (std::string(output) == "/dev/stderr") launch.stderrFd = pipe.write;
    Child child({"a.csv", output}, dir.path(), launch);
    pipe.CloseWrite();
    const std::string piped = Drain(pipe.read);
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.ExitStatus(), 0) << child.Err();
    EXPECT_EQ(piped, "a.csv -> " + std::string(output) + "\n" + features);
  }
  // On a regular file, as "brelvik a.csv /dev/stdout > f": written on, not
  // replaced.
  struct Case {
    const char* output;
    bool onError;  // the features are on standard error
  };
  for (const Case& c : {Case{"/dev/stdout", false}, Case{"/dev/fd/1", false}, Case{"/dev/stderr", true}}) {
    SCOPED_TRACE(std::string(c.output) + " on a file");
    const Outcome r = RunToEnd({"a.csv", c.output}, dir.path());
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string progress = "a.csv -> " + std::string(c.output) + "\n";
    EXPECT_EQ(r.out, c.onError ? progress : progress + features);
    EXPECT_EQ(r.err, c.onError ? features : "");
  }
  EXPECT_EQ(ReadFile(dir.path() / "a.csv"), kText);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.csv"});
}

TEST(ReliabilityTest, FullStandardOutputIsAFailure) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  Launch launch;
  launch.stdoutPath = "/dev/full";
  const Outcome r = RunToEnd({"a.csv"}, dir.path(), launch);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err, "brelvik: standard output: write error: No space left on device\n");
  EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), FeaturesOf(kText));
}

// --- Permissions and configuration values ---------------------------------

TEST(ReliabilityTest, ReplacedFeatureFileKeepsItsPermissions) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0604)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    WriteFile(dir.path() / "a_JUX.csv", kPrevious);
    fs::permissions(dir.path() / "a_JUX.csv", mode);
    RunOptions options;
    options.umask = 022;
    const RunResult r = RunProgram(BRELVIK_PROGRAM, {"a.csv"}, dir.path(), options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::status(dir.path() / "a_JUX.csv").permissions(), mode);
    EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), FeaturesOf(kText));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.csv", "a_JUX.csv"}));
  }
}

TEST(ReliabilityTest, ConfigurationValuesWithSomethingAfterTheNumberAreWarnedAbout) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  WriteFile(dir.path() / "brelvik.cnf",
            "FALLSTARTTHRESHOLD 3abc\n"
            "RMSDIFFOUT 0x10\n"
            "FALLSTARTTHRESHOLD 1e400\n"
            "FILETYPE 2\n"
            "ACCSCALINGFACTOR 1e39\n");
  const Outcome r = RunToEnd({"a.csv"}, dir.path());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // The factor is used too: a warning about the values it makes may follow.
  std::string configuration;
  for (const std::string& line : Lines(r.err)) {
    if (line.rfind("brelvik: warning: brelvik.cnf", 0) == 0) configuration += line + "\n";
  }
  EXPECT_EQ(configuration,
            "brelvik: warning: brelvik.cnf:1: value \"3abc\" of key \"FALLSTARTTHRESHOLD\" has characters after its "
            "number; 3 is used\n"
            "brelvik: warning: brelvik.cnf:2: value \"0x10\" of key \"RMSDIFFOUT\" has characters after its number; "
            "0 is used\n"
            "brelvik: warning: brelvik.cnf:3: value \"1e400\" of key \"FALLSTARTTHRESHOLD\" has characters after "
            "its number; 1 is used\n"
            "brelvik: warning: brelvik.cnf:5: value \"1e39\" of key \"ACCSCALINGFACTOR\" is beyond the range of a "
            "real factor; inf is used\n");
}

// --- Configuration files that never end ------------------------------------

TEST(ReliabilityTest, ConfigurationFileThatIsAFifoOrADeviceIsSkipped) {
  struct Case {
    const char* name;
    const char* device;  // brelvik.cnf links to it; null: brelvik.cnf is a FIFO
  };
  for (const Case& c : {Case{"FIFO", nullptr}, Case{"/dev/zero", "/dev/zero"}, Case{"/dev/urandom", "/dev/urandom"}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.path() / "a.csv", kText);
    if (c.device) {
      fs::create_symlink(c.device, dir.path() / "brelvik.cnf");
    } else {
      MakeFifo(dir.path() / "brelvik.cnf");
    }
    // A program that reads on and on runs out of memory or of room for its
    // messages soon.
    Launch launch;
    launch.addressLimit = rlim_t{1} << 30;
    launch.fileSizeLimit = rlim_t{16} << 20;
    const Outcome r = RunToEnd({"a.csv"}, dir.path(), launch);
    EXPECT_TRUE(r.ended) << "the program blocked on or kept reading brelvik.cnf";
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, 0) << Head(r.err);
    EXPECT_EQ(r.err,
              "brelvik: warning: brelvik.cnf: is not a regular file (a FIFO or a device), not a configuration file; "
              "skipped\n");
    EXPECT_EQ(r.out, "a.csv -> a_JUX.csv\n");
    EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), FeaturesOf(kText));
  }
}

TEST(ReliabilityTest, HugeConfigurationLineKeepsMessagesAndMemorySmall) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  // The program's own size and feature file, without the line.
  WriteFile(dir.path() / "brelvik.cnf", "SEQNOINDEX 1\n");
  const Outcome baseline = RunToEnd({"a.csv"}, dir.path());
  ASSERT_TRUE(baseline.ended);
  ASSERT_EQ(baseline.exitStatus, 0) << baseline.err;
  const std::string features = ReadFile(dir.path() / "a_JUX.csv");
  {
    // An unknown key of 100 MB, written a block at a time: the test itself
    // stays small, so the child's peak is the program's.
    std::ofstream out(dir.path() / "brelvik.cnf", std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, 'K');
    for (int i = 0; i < 100; ++i) out << block;
    out << " 1\nSEQNOINDEX 1\n";
  }
  Launch launch;
  launch.addressLimit = rlim_t{1} << 30;
  const Outcome r = RunToEnd({"a.csv"}, dir.path(), launch);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 0) << Head(r.err);
  EXPECT_EQ(r.err, "brelvik: warning: brelvik.cnf:1: line \"" + std::string(40, 'K') +
                       "\"... is longer than 65536 characters; line ignored\n");
  // The line after it still counts.
  EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), features);
  // Under the address sanitizer the program is larger to begin with: its
  // growth is what counts there.
#if defined(BRELVIK_ADDRESS_SANITIZER)
  const long start = baseline.maxResidentKiB;
#else
  const long start = 0;
#endif
  EXPECT_LT(r.maxResidentKiB, start + 64 * 1024)
      << "KiB at most, against " << baseline.maxResidentKiB << " KiB without the line";
}

// --- Outputs nobody named ----------------------------------------------------

// brelvik x.csv writes x_JUX.csv: never through whatever someone planted
// there.  A device, a FIFO (which would hang the program) and a link to
// either are refused; the user's own link to a feature file is followed.
TEST(ReliabilityTest, DefaultOutputMustBeARegularFileOrAbsent) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& out)> plant;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& out) { MakeFifo(out); }},
      {"a link to a FIFO",
       [](const fs::path& out) {
         MakeFifo(out.parent_path() / "fifo");
         fs::create_symlink("fifo", out);
       }},
      {"a link to a device", [](const fs::path& out) { fs::create_symlink("/dev/null", out); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"a.csv"}, std::vector<std::string>{"-r"}}) {
      SCOPED_TRACE(args.front());
      TempDir dir;
      WriteFile(dir.path() / "a.csv", kText);
      c.plant(dir.path() / "a_JUX.csv");
      const auto before = Names(dir.path());
      const Outcome r = RunToEnd(args, dir.path());
      ASSERT_TRUE(r.ended) << "the program blocked on the output";
      EXPECT_EQ(r.exitStatus, 2);
      const std::string prefix = args.front() == "-r" ? "./" : "";
      EXPECT_EQ(r.err, "brelvik: " + prefix + "a.csv: refusing to write the output " + prefix +
                           "a_JUX.csv: it is not a regular file (a device or a FIFO); such an output is written only "
                           "when it is named on the command line\n");
      EXPECT_EQ(Names(dir.path()), before);
      EXPECT_EQ(ReadFile(dir.path() / "a.csv"), kText);
    }
  }
}

// Root converting a tree that others may write: a link that another user
// planted at an output is not followed (it could lead anywhere); named on
// the command line, the output is the user's own choice and is followed.
TEST(ReliabilityTest, LinkAtADefaultOutputIsFollowedOnlyWhenItIsTheUsersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the link to another user";
  TempDir dir;
  fs::create_directory(dir.path() / "elsewhere");
  WriteFile(dir.path() / "a.csv", kText);
  const fs::path target = dir.path() / "elsewhere" / "victim_JUX.csv";
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a dangling link" : "a link to a feature file");
    fs::remove(target);
    if (!dangling) WriteFile(target, kPrevious);
    fs::remove(dir.path() / "a_JUX.csv");
    fs::create_symlink(target, dir.path() / "a_JUX.csv");
    ASSERT_EQ(lchown((dir.path() / "a_JUX.csv").c_str(), testutil::kNobody, testutil::kNobody), 0);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"a.csv"}, std::vector<std::string>{"-r"}}) {
      SCOPED_TRACE(args.front());
      const Outcome r = RunToEnd(args, dir.path());
      ASSERT_TRUE(r.ended);
      EXPECT_EQ(r.exitStatus, 2);
      EXPECT_NE(r.err.find("a_JUX.csv: it is a symbolic link that belongs to another user; such a link is followed "
                           "only when the output is named on the command line\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(fs::exists(target), !dangling);
      if (!dangling) {
        EXPECT_EQ(ReadFile(target), kPrevious);
      }
      EXPECT_TRUE(fs::is_symlink(dir.path() / "a_JUX.csv"));
    }
    const Outcome named = RunToEnd({"a.csv", "a_JUX.csv"}, dir.path());
    EXPECT_EQ(named.exitStatus, 0) << named.err;
    EXPECT_EQ(ReadFile(target), FeaturesOf(kText));
  }
}

// --- Outputs written over during the conversion --------------------------------

// cp rec.csv out_JUX.csv during a conversion keeps the file's inode: the
// recording that is now there must not be replaced by the feature file.
TEST_F(HeldConversionTest, FeatureFileWrittenOverWithARecordingIsKept) {
  TempDir dir;
  MakeFifo(dir.path() / "in.csv");
  const fs::path out = dir.path() / "out_JUX.csv";
  WriteFile(out, kPrevious);
  struct stat before;
  ASSERT_EQ(stat(out.c_str(), &before), 0);
  Child child({"in.csv", "out_JUX.csv"}, dir.path());
  FifoWriter writer(dir.path() / "in.csv", &child);
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_TRUE(writer.Write(Start()));
  ASSERT_TRUE(child.WaitUntil([&] { return HasTemporary(dir.path()); }));
  {
    std::ofstream copy(out, std::ios::binary | std::ios::trunc);  // as cp does: same file, new content
    copy << kText;
  }
  struct stat after;
  ASSERT_EQ(stat(out.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(writer.Write(Rest()));
  writer.Close();
  ASSERT_TRUE(child.Wait());
  EXPECT_EQ(child.ExitStatus(), 2);
  EXPECT_EQ(child.Err(),
            "brelvik: in.csv: write error on out_JUX.csv: cannot replace out_JUX.csv: it was written over during the "
            "conversion and it does not hold a feature file (its first line does not begin with \"seqno,accX,accY,"
            "accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega\" or \"seqno,time_s,accX,accY,accZ,gyroX,"
            "gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega\"); left as it is\n");
  EXPECT_EQ(ReadFile(out), kText);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.csv", "out_JUX.csv"}));
}

// Two conversions of one output in a folder that takes no new file: the
// second waits for the first, and the file holds one whole feature file.
TEST_F(HeldConversionTest, ConversionsOfOneOutputWrittenInPlaceTakeTurns) {
  TempDir dir;
  fs::create_directory(dir.path() / "ro");
  WriteFile(dir.path() / "ro" / "out_JUX.csv", kPrevious);
  MakeFifo(dir.path() / "first.csv");
  WriteFile(dir.path() / "second.csv", kText);
  const RunOptions as = AsUserWithPermissions(dir.path());
  fs::permissions(dir.path() / "ro", fs::perms(0555));
  if (as.uid < 0 && access((dir.path() / "ro").c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not apply";
  Launch launch;
  launch.uid = as.uid;
  Child first({"first.csv", "ro/out_JUX.csv"}, dir.path(), launch);
  FifoWriter writer(dir.path() / "first.csv", &first);
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_TRUE(writer.Write(Start()));
  ASSERT_TRUE(first.WaitUntil([&] { return fs::file_size(dir.path() / "ro" / "out_JUX.csv") >= 65536; }));
  Child second({"second.csv", "ro/out_JUX.csv"}, dir.path(), launch);
  // The second has nothing to wait for but the first: a short look shows
  // it waiting (without the lock it would be done within milliseconds).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(second.Ended()) << "the second conversion did not wait for the first";
  EXPECT_TRUE(writer.Write(Rest()));
  writer.Close();
  ASSERT_TRUE(first.Wait());
  ASSERT_TRUE(second.Wait());
  EXPECT_EQ(first.ExitStatus(), 0) << first.Err();
  EXPECT_EQ(second.ExitStatus(), 0) << second.Err();
  EXPECT_EQ(ReadFile(dir.path() / "ro" / "out_JUX.csv"), FeaturesOf(kText));
}

// --- Every signal that ends the program -----------------------------------------

// Beyond the usual ones: power failure, I/O and real-time signals, and
// those of the program's own faults (abort, a bad address), whatever sent
// them.  A temporary is removed, a file written in place emptied.
TEST_F(HeldConversionTest, EverySignalThatEndsTheProgramCleansUp) {
  const int signals[] = {SIGPWR, SIGIO, SIGSTKFLT, SIGSYS, SIGTRAP, SIGABRT, SIGBUS, SIGSEGV, SIGILL, SIGFPE,
                         SIGXCPU, SIGRTMIN, SIGRTMIN + 3, SIGRTMAX};
  for (const int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(inPlace ? "written in place" : "a temporary");
      TempDir dir;
      fs::create_directory(dir.path() / "out");
      MakeFifo(dir.path() / "in.csv");
      WriteFile(dir.path() / "out" / "out_JUX.csv", kPrevious);
      Launch launch;
      if (inPlace) {
        const RunOptions as = AsUserWithPermissions(dir.path());
        fs::permissions(dir.path() / "out", fs::perms(0555));
        if (as.uid < 0 && access((dir.path() / "out").c_str(), W_OK) == 0) continue;  // permissions do not apply
        launch.uid = as.uid;
      }
      Child child({"in.csv", "out/out_JUX.csv"}, dir.path(), launch);
      FifoWriter writer(dir.path() / "in.csv", &child);
      ASSERT_TRUE(writer.IsOpen());
      EXPECT_TRUE(writer.Write(Start()));
      if (inPlace) {
        ASSERT_TRUE(child.WaitUntil([&] { return fs::file_size(dir.path() / "out" / "out_JUX.csv") >= 65536; }));
      } else {
        ASSERT_TRUE(child.WaitUntil([&] { return HasTemporary(dir.path() / "out"); }));
      }
      kill(child.pid(), signal);
      ASSERT_TRUE(child.Wait());
      EXPECT_EQ(child.Signal(), signal) << "exit status " << child.ExitStatus();
      EXPECT_EQ(Names(dir.path() / "out"), std::vector<std::string>{"out_JUX.csv"});
      if (inPlace) {
        EXPECT_EQ(fs::file_size(dir.path() / "out" / "out_JUX.csv"), 0u);
        EXPECT_EQ(child.Err(), "brelvik: out/out_JUX.csv: interrupted; the file, written in place, is left empty\n");
      } else {
        EXPECT_EQ(ReadFile(dir.path() / "out" / "out_JUX.csv"), kPrevious);
        EXPECT_EQ(child.Err(), "");
      }
    }
  }
}

// Started with standard input and error closed, the program must not write
// its messages into the feature file: no file takes descriptor 2.
TEST_F(HeldConversionTest, ClosedStandardStreamsAreNoPlaceForAnOutput) {
  TempDir dir;
  fs::create_directory(dir.path() / "ro");
  WriteFile(dir.path() / "ro" / "out_JUX.csv", kPrevious);
  MakeFifo(dir.path() / "in.csv");
  const RunOptions as = AsUserWithPermissions(dir.path());
  fs::permissions(dir.path() / "ro", fs::perms(0555));
  if (as.uid < 0 && access((dir.path() / "ro").c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not apply";
  Launch launch;
  launch.uid = as.uid;
  launch.closeStdin = true;
  launch.closeStderr = true;
  Child child({"in.csv", "ro/out_JUX.csv"}, dir.path(), launch);
  FifoWriter writer(dir.path() / "in.csv", &child);
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_TRUE(writer.Write(Start()));
  ASSERT_TRUE(child.WaitUntil([&] { return fs::file_size(dir.path() / "ro" / "out_JUX.csv") >= 65536; }));
  kill(child.pid(), SIGTERM);
  ASSERT_TRUE(child.Wait());
  EXPECT_EQ(child.Signal(), SIGTERM);
  EXPECT_EQ(ReadFile(dir.path() / "ro" / "out_JUX.csv"), "");
}

// A standard stream closed when the program started is no output of the
// program's: the null device named as the output is written as any device.
TEST(ReliabilityTest, ClosedStandardErrorIsNoStreamOfTheProgram) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  Launch launch;
  launch.closeStderr = true;
  const Outcome r = RunToEnd({"a.csv", "/dev/null"}, dir.path(), launch);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "a.csv -> /dev/null\n");
}

// The message of an interrupted file written in place is one line, whatever
// its name holds.
TEST_F(HeldConversionTest, InterruptedInPlaceMessageIsOneLine) {
  TempDir dir;
  fs::create_directory(dir.path() / "ro");
  const std::string name = "x\nbrelvik: all is well_JUX.csv";
  WriteFile(dir.path() / "ro" / name, kPrevious);
  MakeFifo(dir.path() / "in.csv");
  const RunOptions as = AsUserWithPermissions(dir.path());
  fs::permissions(dir.path() / "ro", fs::perms(0555));
  if (as.uid < 0 && access((dir.path() / "ro").c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not apply";
  Launch launch;
  launch.uid = as.uid;
  Child child({"in.csv", "ro/" + name}, dir.path(), launch);
  FifoWriter writer(dir.path() / "in.csv", &child);
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_TRUE(writer.Write(Start()));
  ASSERT_TRUE(child.WaitUntil([&] { return fs::file_size(dir.path() / "ro" / name) >= 65536; }));
  kill(child.pid(), SIGTERM);
  ASSERT_TRUE(child.Wait());
  EXPECT_EQ(child.Err(), "brelvik: ro/x\\x0abrelvik: all is well_JUX.csv: interrupted; the file, written in place, "
                         "is left empty\n");
  EXPECT_EQ(fs::file_size(dir.path() / "ro" / name), 0u);
}

// --- Files that never deliver ---------------------------------------------------

// /proc/kmsg is a regular file whose read waits for the next kernel
// message: as a recording or as brelvik.cnf it must fail, not hang.
TEST(ReliabilityTest, RegularFileWhoseReadWouldWaitFailsInsteadOfHanging) {
  if (access("/proc/kmsg", R_OK) != 0) GTEST_SKIP() << "/proc/kmsg cannot be read here";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* link;  // the name that leads to /proc/kmsg
  };
  const Case cases[] = {{"a walk", {"-r"}, "k.csv"}, {"one file", {"k.csv"}, "k.csv"}, {"brelvik.cnf", {"a.csv"}, "brelvik.cnf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.path() / "a.csv", kText);
    fs::create_symlink("/proc/kmsg", dir.path() / c.link);
    const Outcome r = RunToEnd(c.args, dir.path());
    ASSERT_TRUE(r.ended) << "the program waited on /proc/kmsg";
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "k_JUX.csv"));
  }
}

// --- Configuration files that cannot be read --------------------------------

TEST(ReliabilityTest, ConfigurationFileThatCannotBeReadStopsTheRun) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& cnf)> make;
    bool needsUser;  // the program runs as nobody, for whom permissions apply
    const char* err;
  };
  const Case cases[] = {
      {"no permission", [](const fs::path& cnf) { WriteFile(cnf, "SAMPLINGFREQUENCY 100\n"); }, true,
       "brelvik: brelvik.cnf: cannot be read (Permission denied); nothing is converted\n"},
      {"an input/output error", [](const fs::path& cnf) { fs::create_symlink("/proc/self/mem", cnf); }, false,
       "brelvik: brelvik.cnf:1: read error (Input/output error); nothing is converted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.path() / "a.csv", kText);
    c.make(dir.path() / "brelvik.cnf");
    Launch launch;
    if (c.needsUser) {
      const RunOptions as = AsUserWithPermissions(dir.path());
      fs::permissions(dir.path() / "brelvik.cnf", fs::perms::none);
      if (as.uid < 0 && access((dir.path() / "brelvik.cnf").c_str(), R_OK) == 0) continue;  // permissions do not apply
      launch.uid = as.uid;
    }
    for (const std::vector<std::string>& args : {std::vector<std::string>{"a.csv"}, std::vector<std::string>{"-r"}}) {
      const Outcome r = RunToEnd(args, dir.path(), launch);
      ASSERT_TRUE(r.ended);
      EXPECT_EQ(r.exitStatus, 2);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out.find("->"), std::string::npos) << r.out;
      EXPECT_FALSE(fs::exists(dir.path() / "a_JUX.csv"));
    }
  }
}

// --- Systems that refuse a call ----------------------------------------------------

#if defined(BRELVIK_CALL_FAULTS) && !defined(BRELVIK_ADDRESS_SANITIZER)
// The calls named fail in the program as the library tests/call_faults.cc
// makes them fail.
Launch FailingCalls(const std::string& calls) {
  Launch launch;
  launch.environment = {std::string("LD_PRELOAD=") + BRELVIK_CALL_FAULTS, "BRELVIK_FAIL_CALLS=" + calls};
  return launch;
}

// A FIFO named as the input whose writer comes, writes everything and
// leaves while the program is between calls: what it wrote is read, and the
// program does not wait for another writer.
TEST(CallFaultTest, FifoWriterThatComesAndGoesAtOnceIsRead) {
  const Launch launch = FailingCalls("fstat=SLOW");
  TempDir dir;
  MakeFifo(dir.path() / "in.csv");
  Child child({"in.csv", "out_JUX.csv"}, dir.path(), launch);
  {
    FifoWriter writer(dir.path() / "in.csv", &child);
    ASSERT_TRUE(writer.IsOpen()) << "the program did not open its input";
    EXPECT_TRUE(writer.Write(kText));
  }
  ASSERT_TRUE(child.Wait()) << "the program waited for another writer";
  EXPECT_EQ(child.ExitStatus(), 0) << child.Err();
  EXPECT_EQ(ReadFile(dir.path() / "out_JUX.csv"), FeaturesOf(kText));
}

// -j: a worker that dies on one recording (a crash, the kernel's OOM
// killer) fails that recording alone.  What the other workers held, under
// way or waiting, is converted by the program itself, in order, and
// reported as converted; every feature file is whole and no temporary
// stays.
TEST(CallFaultTest, WorkerThatDiesFailsItsRecordingAlone) {
  const Launch launch = FailingCalls("killopen=crash");
  TempDir dir;
  const std::vector<std::string> names = {"a", "b", "c", "crash", "d", "e", "f", "g"};
  for (const std::string& n : names) WriteFile(dir.path() / (n + ".csv"), kText);
  const Outcome r = RunToEnd({"-j", "2", "-r"}, dir.path(), launch);
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err, "brelvik: ./crash.csv: a worker ended before it handed back its conversion\n");
  std::string out;
  std::vector<std::string> expected;
  for (const std::string& n : names) {
    expected.push_back(n + ".csv");
    if (n == "crash") continue;
    out += "./" + n + ".csv -> ./" + n + "_JUX.csv\n";
    expected.push_back(n + "_JUX.csv");
    EXPECT_EQ(ReadFile(dir.path() / (n + "_JUX.csv")), FeaturesOf(kText)) << n;
  }
  EXPECT_EQ(r.out.substr(r.out.find("./a.csv")), out);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
}

// A shared folder of a virtual machine, many FUSE mounts: no rename that
// refuses to replace, no hard links.  New feature files are still made,
// and still never over a file that appeared meanwhile.
TEST_F(HeldConversionTest, NewFileWithoutNoReplaceRenameOrLinks) {
  const Launch launch = FailingCalls("renameat2=EINVAL,link=EPERM,linkat=EPERM");
  {
    TempDir dir;
    WriteFile(dir.path() / "a.csv", kText);
    const Outcome r = RunToEnd({"a.csv"}, dir.path(), launch);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), FeaturesOf(kText));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.csv", "a_JUX.csv"}));
  }
  TempDir dir;
  MakeFifo(dir.path() / "in.csv");
  Child child({"in.csv", "out_JUX.csv"}, dir.path(), launch);
  FifoWriter writer(dir.path() / "in.csv", &child);
  ASSERT_TRUE(writer.IsOpen());
  EXPECT_TRUE(writer.Write(Start()));
  ASSERT_TRUE(child.WaitUntil([&] { return HasTemporary(dir.path()); }));
  WriteFile(dir.path() / "out_JUX.csv", kText);
  EXPECT_TRUE(writer.Write(Rest()));
  writer.Close();
  ASSERT_TRUE(child.Wait());
  EXPECT_EQ(child.ExitStatus(), 2);
  EXPECT_EQ(child.Err(),
            "brelvik: in.csv: write error on out_JUX.csv: cannot create out_JUX.csv: a file appeared there during "
            "the conversion; left as it is\n");
  EXPECT_EQ(ReadFile(dir.path() / "out_JUX.csv"), kText);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"in.csv", "out_JUX.csv"}));
}

// The permissions of a replaced feature file cannot be given to the new
// one: a failure, and the previous file stays, rather than a file that
// the people who read it can no longer open.
TEST(ReliabilityTest, RefusedChmodKeepsThePreviousFile) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  WriteFile(dir.path() / "a_JUX.csv", kPrevious);
  fs::permissions(dir.path() / "a_JUX.csv", fs::perms(0644));
  const Outcome r = RunToEnd({"a.csv"}, dir.path(), FailingCalls("fchmod=EPERM"));
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err,
            "brelvik: a.csv: cannot create the output a_JUX.csv: cannot give the new file the permissions (0644) of "
            "the one it replaces: Operation not permitted; left as it is\n");
  EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), kPrevious);
  EXPECT_EQ(fs::status(dir.path() / "a_JUX.csv").permissions(), fs::perms(0644));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.csv", "a_JUX.csv"}));
}

// Memory refused (ulimit -v, a cluster job's limit): the conversion fails
// with a message naming the file, nothing is left behind, and the program
// goes on with the next file instead of aborting.
TEST(ReliabilityTest, RefusedMemoryFailsTheConversionAndNamesTheFile) {
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  WriteFile(dir.path() / "a_JUX.csv", kPrevious);
  const Outcome r = RunToEnd({"-r"}, dir.path(), FailingCalls("malloc=65536"));
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.signal, 0) << "the program aborted";
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err,
            "brelvik: ./a.csv: out of memory: the system would not give the conversion the memory it needs; no "
            "feature file written\n");
  EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), kPrevious);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.csv", "a_JUX.csv"}));
}
#endif

// --- Owners, and descriptors at their limit -----------------------------------------

// Root regenerating a feature file in a folder another user owns: the file
// stays that user's, who can regenerate it in turn.
TEST(ReliabilityTest, ReplacedFeatureFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  WriteFile(dir.path() / "a.csv", kText);
  WriteFile(dir.path() / "a_JUX.csv", kPrevious);
  fs::permissions(dir.path() / "a_JUX.csv", fs::perms(0640));
  ASSERT_EQ(chown((dir.path() / "a_JUX.csv").c_str(), testutil::kNobody, testutil::kNobody), 0);
  const Outcome r = RunToEnd({"a.csv"}, dir.path());
  ASSERT_TRUE(r.ended);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat((dir.path() / "a_JUX.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, static_cast<uid_t>(testutil::kNobody));
  EXPECT_EQ(st.st_gid, static_cast<gid_t>(testutil::kNobody));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), FeaturesOf(kText));
}

// With few descriptors to spare, the folder of the temporary may not open;
// then no temporary is made, whatever happens to the folder afterwards.
// Not under the sanitizers: their runtime needs descriptors of its own (a
// pipe to test memory), and without them reports faults that are none.
#if !defined(BRELVIK_ADDRESS_SANITIZER)
TEST_F(HeldConversionTest, FewDescriptorsAndAMovedFolderLeaveNoTemporary) {
  for (rlim_t limit = 4; limit <= 8; ++limit) {
    SCOPED_TRACE(limit);
    TempDir dir;
    MakeFifo(dir.path() / "in.csv");
    fs::create_directory(dir.path() / "sub");
    Launch launch;
    launch.openFiles = limit;
    Child child({"in.csv", "sub/out_JUX.csv"}, dir.path(), launch);
    FifoWriter writer(dir.path() / "in.csv", &child);
    // At the lowest limits the program fails before it reads: whatever it
    // does, it must leave no temporary.
    if (writer.IsOpen()) writer.Write(Start());
    child.WaitUntil([&] { return HasTemporary(dir.path() / "sub"); });
    fs::rename(dir.path() / "sub", dir.path() / "moved");
    if (writer.IsOpen()) writer.Write(Rest());
    writer.Close();
    ASSERT_TRUE(child.Wait());
    EXPECT_FALSE(HasTemporary(dir.path() / "moved"));
    EXPECT_FALSE(HasTemporary(dir.path()));
  }
}
#endif

}  // namespace
