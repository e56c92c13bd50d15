// Runs a program in a given working directory and collects its exit status,
// standard output and standard error (POSIX).
#ifndef BRELVIK_TESTS_RUN_PROGRAM_H_
#define BRELVIK_TESTS_RUN_PROGRAM_H_

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_util.h"

namespace testutil {

// How the child is started: its umask, a user id to switch to (when the
// test runs as root, so that file permissions apply to the program), and
// the size of its stack.
struct RunOptions {
  int umask = -1;           // -1: inherit
  int uid = -1;             // -1: stay
  long stackLimitKiB = -1;  // -1: inherit
  // Standard error is a terminal (a pseudo-terminal in raw mode, so the
  // bytes arrive as written) rather than a file.
  bool errTerminal = false;
};

// Permissions do not apply to root: when the suite runs as root, the
// program is run as nobody, in a tree that nobody may use (every folder
// open to all, every file readable and writable by all).  For any other
// user permissions apply already, and nothing changes.
constexpr int kNobody = 65534;

inline RunOptions AsUserWithPermissions(const std::filesystem::path& tree) {
  namespace fs = std::filesystem;
  RunOptions options;
  if (geteuid() != 0) return options;
  options.uid = kNobody;
  fs::permissions(tree, fs::perms::all);
  for (const auto& e : fs::recursive_directory_iterator(tree)) {
    fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms(0666));
  }
  return options;
}

struct RunResult {
  int status = -1;  // exit status; 128 + signal number when killed
  std::string out;
  std::string err;
};

inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd, const RunOptions& options = {}) {
  TempDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  RunResult result;
  int terminal = -1;
  std::string terminalName;
  if (options.errTerminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0 || !ptsname(terminal)) return result;
    terminalName = ptsname(terminal);
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(120);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = options.errTerminal ? open(terminalName.c_str(), O_RDWR | O_NOCTTY)
                                  : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(121);
    if (options.errTerminal) {
      close(terminal);
      termios mode{};
      if (tcgetattr(err, &mode) != 0) _exit(125);
      cfmakeraw(&mode);
      if (tcsetattr(err, TCSANOW, &mode) != 0) _exit(125);
    }
    dup2(out, 1);
    dup2(err, 2);
    if (options.umask >= 0) umask(static_cast<mode_t>(options.umask));
    if (options.stackLimitKiB >= 0) {
      rlimit stack{};
      if (getrlimit(RLIMIT_STACK, &stack) != 0) _exit(124);
      stack.rlim_cur = static_cast<rlim_t>(options.stackLimitKiB) * 1024;
      if (stack.rlim_max != RLIM_INFINITY && stack.rlim_cur > stack.rlim_max) stack.rlim_cur = stack.rlim_max;
      if (setrlimit(RLIMIT_STACK, &stack) != 0) _exit(124);
    }
    if (options.uid >= 0 && (setgid(static_cast<gid_t>(options.uid)) != 0 || setuid(static_cast<uid_t>(options.uid)) != 0)) {
      _exit(123);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  if (terminal >= 0) {
    // Read as it comes (the terminal holds little), until the program's
    // side is closed.
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(terminal, buffer, sizeof buffer);
      if (got > 0) {
        result.err.append(buffer, static_cast<size_t>(got));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    close(terminal);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(outPath);
  if (terminal < 0) result.err = ReadFile(errPath);
  return result;
}

#if defined(BRELVIK_MAKE_RECORDING)
// Writes a recording at path with the project's generator, given its
// options (make_recording --help).
inline void Generate(const std::filesystem::path& path, const std::vector<std::string>& options) {
  std::vector<std::string> args = options;
  args.push_back("-o");
  args.push_back(path.string());
  TempDir cwd;
  const RunResult r = RunProgram(BRELVIK_MAKE_RECORDING, args, cwd.path());
  ASSERT_EQ(r.status, 0) << r.err;
}
#endif

}  // namespace testutil

#endif  // BRELVIK_TESTS_RUN_PROGRAM_H_
