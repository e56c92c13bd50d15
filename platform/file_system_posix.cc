// POSIX implementation of the file-system interface.  Inputs are read
// through plain descriptors; an output is a temporary file made with mkstemp
// beside it, given the permissions of a newly created file, and renamed over
// the output when complete.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The signals whose default action ends the process: each removes the
// temporary being written (or empties a file being written in place) and
// then ends the program as the signal would.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ,
                                  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

// What the handler cleans up: the temporary file being written (its name
// in the folder open at g_temporaryFolder, which stays right if the folder
// is moved), or the descriptor of a regular file written in place with the
// message to give.
std::atomic<int> g_temporaryFolder{AT_FDCWD};
std::atomic<const char*> g_temporary{nullptr};
std::atomic<int> g_directFd{-1};
std::atomic<const char*> g_directMessage{nullptr};

void OnEndingSignal(int signal) {
  const char* name = g_temporary.load();
  if (name) unlinkat(g_temporaryFolder.load(), name, 0);
  const int fd = g_directFd.load();
  if (fd >= 0 && ftruncate(fd, 0) == 0) {
    const char* message = g_directMessage.load();
    if (message) {
      const ssize_t ignored = write(2, message, std::strlen(message));
      (void)ignored;
    }
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string Reason(int error) { return std::strerror(error); }

// Holds the ending signals back while it lives; they arrive when it ends.
class BlockInterrupts {
 public:
  BlockInterrupts() {
    sigset_t block;
    sigemptyset(&block);
    for (const int signal : kEndingSignals) sigaddset(&block, signal);
    sigprocmask(SIG_BLOCK, &block, &previous_);
  }
  ~BlockInterrupts() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  BlockInterrupts(const BlockInterrupts&) = delete;
  BlockInterrupts& operator=(const BlockInterrupts&) = delete;

 private:
  sigset_t previous_;
};

// Follows symbolic links at path to the file they name, which may not exist.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target, error;
    if (!ReadSymbolicLink(current, &target, &error)) return current;
    // A relative target is relative to the folder holding the link.
    const size_t base = current.size() - BaseName(current).size();
    current = !target.empty() && target[0] == '/' ? target : current.substr(0, base) + target;
  }
  return current;
}

mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

bool WriteAll(int fd, const char* data, size_t size, std::string* error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = Reason(errno);
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Written in place: a device, a FIFO, one of the program's own standard
// streams, or a file in a folder that allows no temporary file.  A regular
// file written in place is left empty, never cut short, when its
// conversion fails or is interrupted.
class DirectFile : public OutputFile {
 public:
  DirectFile(int fd, bool regular, const std::string& path) : fd_(fd), regular_(regular) {
    if (regular_) {
      message_ = "brelvik: " + path + ": interrupted; the file, written in place, is left empty\n";
      g_directMessage.store(message_.c_str());
      g_directFd.store(fd_);
    }
  }
  ~DirectFile() override { Discard(); }
  bool Write(const char* data, size_t size, std::string* error) override {
    if (WriteAll(fd_, data, size, error)) return true;
    if (regular_) *error += "; the file, written in place, is left empty";
    return false;
  }
  bool Commit(std::string* error) override {
    const int fd = fd_;
    fd_ = -1;
    Forget();
    if (close(fd) != 0) {
      *error = Reason(errno);
      return false;
    }
    return true;
  }
  void Discard() override {
    if (fd_ < 0) return;
    if (regular_) {
      const int ignored = ftruncate(fd_, 0);
      (void)ignored;
    }
    Forget();
    close(fd_);
    fd_ = -1;
  }

 private:
  void Forget() {
    if (!regular_) return;
    g_directFd.store(-1);
    g_directMessage.store(nullptr);
  }

  int fd_;
  bool regular_;
  std::string message_;
};

// What was at the output's path when the conversion began, checked again
// just before the temporary is put in its place.
struct Previous {
  bool exists;
  uint64_t device, inode;
};

// Puts temporary in place of target only if target is still what it was:
// absent (then no file that appeared meanwhile is replaced), or the same
// file.  False with *error filled otherwise.
bool PutInPlace(const std::string& temporary, const std::string& target, const Previous& previous,
                std::string* error) {
  if (!previous.exists) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) {
      *error = errno == EEXIST ? "cannot create " + target + ": a file appeared there during the conversion; left as it is"
                               : "cannot create " + target + ": " + Reason(errno);
      return false;
    }
#endif
    // No rename that refuses to replace: a hard link does, then the
    // temporary name goes.
    if (link(temporary.c_str(), target.c_str()) == 0) {
      unlink(temporary.c_str());
      return true;
    }
    *error = errno == EEXIST ? "cannot create " + target + ": a file appeared there during the conversion; left as it is"
                             : "cannot create " + target + ": " + Reason(errno);
    return false;
  }
  struct stat st;
  if (stat(target.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_dev) != previous.device ||
      static_cast<uint64_t>(st.st_ino) != previous.inode) {
    *error = "cannot replace " + target + ": it was replaced or removed during the conversion; left as it is";
    return false;
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    *error = "cannot replace " + target + ": " + Reason(errno);
    return false;
  }
  return true;
}

// The temporary file, written and then put in place of the target.  It is
// removed through a descriptor of its folder (folder >= 0; name is its name
// in that folder), so that a folder moved or renamed during the conversion
// keeps no temporary behind.
class TemporaryFile : public OutputFile {
 public:
  TemporaryFile(int fd, int folder, std::string temporary, std::string name, std::string target, Previous previous)
      : fd_(fd),
        folder_(folder),
        temporary_(std::move(temporary)),
        name_(std::move(name)),
        target_(std::move(target)),
        previous_(previous) {
    g_temporaryFolder.store(folder_ >= 0 ? folder_ : AT_FDCWD);
    g_temporary.store(folder_ >= 0 ? name_.c_str() : temporary_.c_str());
  }
  ~TemporaryFile() override { Discard(); }
  bool Write(const char* data, size_t size, std::string* error) override {
    return WriteAll(fd_, data, size, error);
  }
  bool Commit(std::string* error) override {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
      *error = Reason(errno);
      Remove();
      return false;
    }
    if (!PutInPlace(temporary_, target_, previous_, error)) {
      Remove();
      return false;
    }
    g_temporary.store(nullptr);
    temporary_.clear();
    CloseFolder();
    return true;
  }
  void Discard() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    Remove();
  }

 private:
  void Remove() {
    if (temporary_.empty()) return;
    // Unlinked before it is forgotten: an interrupt in between unlinks a
    // name that is already gone, which is harmless.
    if (folder_ >= 0) {
      unlinkat(folder_, name_.c_str(), 0);
    } else {
      unlink(temporary_.c_str());
    }
    g_temporary.store(nullptr);
    temporary_.clear();
    CloseFolder();
  }
  void CloseFolder() {
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
  }

  int fd_;
  int folder_;
  std::string temporary_;
  std::string name_;
  std::string target_;
  Previous previous_;
};

// The descriptor (1 or 2) of the program's own standard output or error
// when the file is one of them, else -1.
int StandardStreamOf(const struct stat& st) {
  for (const int fd : {1, 2}) {
    struct stat own;
    if (fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return fd;
  }
  return -1;
}

class DescriptorInput : public InputFile {
 public:
  explicit DescriptorInput(int fd) : fd_(fd) {}
  ~DescriptorInput() override { close(fd_); }
  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

  bool Read(char* data, size_t size, size_t* got, std::string* error) override {
    // Fill the whole request unless the file ends: a pipe hands over its
    // data in pieces.
    size_t have = 0;
    while (have < size) {
      const ssize_t n = ::read(fd_, data + have, size - have);
      if (n < 0) {
        if (errno == EINTR) continue;
        *got = have;
        *error = Reason(errno);
        return false;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
    *got = have;
    return true;
  }

  bool Seek(uint64_t offset, std::string* error) override {
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      *error = Reason(errno);
      return false;
    }
    return true;
  }

 private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  bool Stat(const std::string& path, FileInfo* info, std::string* error) override {
    *info = FileInfo{};
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return true;
      *error = Reason(errno);
      return false;
    }
    info->exists = true;
    info->regular = S_ISREG(st.st_mode);
    info->directory = S_ISDIR(st.st_mode);
    info->size = static_cast<uint64_t>(st.st_size);
    info->device = static_cast<uint64_t>(st.st_dev);
    info->inode = static_cast<uint64_t>(st.st_ino);
    info->standardStream = StandardStreamOf(st) >= 0;
    return true;
  }

  bool ReadPrefix(const std::string& path, size_t size, std::string* data, std::string* error) override {
    data->clear();
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      *error = Reason(errno);
      return false;
    }
    std::vector<char> buffer(size);
    size_t have = 0;
    while (have < size) {
      const ssize_t n = read(fd, buffer.data() + have, size - have);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = Reason(errno);
        close(fd);
        return false;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
    close(fd);
    data->assign(buffer.data(), have);
    return true;
  }

  std::unique_ptr<InputFile> Open(const std::string& path, std::string* error) override {
    int fd;
    do {
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      *error = Reason(errno);
      return nullptr;
    }
    return std::make_unique<DescriptorInput>(fd);
  }

  bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>* entries,
                     std::string* error) override {
    entries->clear();
    DIR* d = opendir(dir.c_str());
    if (!d) {
      *error = Reason(errno);
      return false;
    }
    for (;;) {
      errno = 0;
      const dirent* e = readdir(d);
      if (!e) {
        if (errno != 0) {
          *error = Reason(errno);
          closedir(d);
          entries->clear();
          return false;
        }
        break;
      }
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // stat follows a symbolic link, so a link to a directory is a
      // directory; the entry's own type spares the call for the rest.
      bool isDirectory = false;
      bool known = false;
#if defined(DT_DIR)
      if (e->d_type == DT_DIR) {
        isDirectory = known = true;
      } else if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) {
        known = true;
      }
#endif
      std::string problem;
      if (!known) {
        struct stat st;
        const std::string path = dir + "/" + name;
        if (stat(path.c_str(), &st) == 0) {
          isDirectory = S_ISDIR(st.st_mode);
        } else if (errno != ENOENT) {
          // A dangling link is no directory; anything else that stops stat
          // (a path too long, a loop of links) is said.
          problem = Reason(errno);
        }
      }
      entries->push_back({name, isDirectory, problem});
    }
    closedir(d);
    return true;
  }

  std::unique_ptr<OutputFile> Create(const std::string& path, std::string* error) override {
    // The system follows the links itself, /dev/stdout and /proc/self/fd
    // included: a device, a FIFO or the program's own stream is opened by
    // the path given and written as it is.
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      *error = Reason(EISDIR);
      return nullptr;
    }
    const int stream = exists ? StandardStreamOf(st) : -1;
    if (exists && (!S_ISREG(st.st_mode) || stream >= 0)) {
      std::fflush(nullptr);  // what the program has printed comes first
      const int fd = stream >= 0 ? dup(stream) : open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        *error = Reason(errno);
        return nullptr;
      }
      return std::make_unique<DirectFile>(fd, false, path);
    }
    const std::string target = FollowLinks(path);
    if (exists && access(target.c_str(), W_OK) != 0) {
      *error = Reason(errno);
      return nullptr;
    }
    const Previous previous{exists, exists ? static_cast<uint64_t>(st.st_dev) : 0,
                            exists ? static_cast<uint64_t>(st.st_ino) : 0};
    // ".<name>.brelvik-XXXXXX" beside the output: never ends in ".csv" or
    // ".bin", so a walk does not take a stale one for a recording.
    const std::string_view base = BaseName(target);
    const std::string folder = target.substr(0, target.size() - base.size());
    std::string temporary = folder;
    temporary.push_back('.');
    if (base.size() + 16 <= 255) {
      temporary.append(base);
      temporary.push_back('.');
    }
    temporary.append("brelvik-XXXXXX");
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    // No interrupt between creating the temporary and registering it for
    // the interrupt handler: it would be left behind.
    BlockInterrupts blocked;
    const int fd = mkstemp(name.data());
    if (fd >= 0) {
      // A replaced file keeps its permissions; a new one gets those of a
      // newly created file.
      fchmod(fd, exists ? (st.st_mode & 07777) : NewFileMode());
#if defined(O_PATH)
      const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
      const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
      std::string made(name.data());
      std::string inFolder = made.substr(folder.size());
      return std::make_unique<TemporaryFile>(fd, folderFd, std::move(made), std::move(inFolder), target, previous);
    }
    const int reason = errno;
    if (reason != EACCES && reason != EPERM && reason != EROFS) {
      // A full disk, no inodes left, too many open files: a failure, and
      // the previous file stays as it is.
      *error = "cannot make a temporary file beside it: " + Reason(reason);
      return nullptr;
    }
    // The folder allows no new file: write in place, as creating the file
    // directly would, when the file itself may be written.
    const int direct = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (direct < 0) {
      *error = Reason(errno);
      return nullptr;
    }
    return std::make_unique<DirectFile>(direct, true, path);
  }
};

PosixFileSystem g_posix;
FileSystem* g_current = nullptr;

}  // namespace

FileSystem* CurrentFileSystem() { return g_current ? g_current : &g_posix; }
void SetFileSystemForTesting(FileSystem* fs) { g_current = fs; }

void InstallInterruptCleanup() {
  NewFileMode();  // read the umask before any signal can arrive
  for (const int signal : kEndingSignals) {
    // A signal ignored when the program starts (nohup, a shell's trap)
    // stays ignored.
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    std::signal(signal, OnEndingSignal);
  }
}

}  // namespace platform
