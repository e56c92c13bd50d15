// POSIX implementation of the file-system interface.
//
// Inputs are opened without waiting (O_NONBLOCK) and examined through the
// open descriptor, so that what is read is what was examined: a path
// swapped for a FIFO after the walk looked at it is refused, not waited on,
// and a regular file whose reads would block fails its read.  A FIFO named
// on the command line is opened again, blocking, once it is known to be
// one.
//
// An output is a temporary file made beside it, in a folder held open by a
// descriptor (the temporary is removed through it wherever the folder has
// moved), given the owner and permissions of the file it replaces, and
// renamed over the output when complete, after checking that the output is
// still the file it was and still holds what the rules allow.  A folder
// that allows no new file gets its output written in place, under an
// exclusive lock, and emptied when the conversion fails or is interrupted.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/descriptors_posix.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/unique_tag.h"

namespace platform {
namespace {

// Signals whose default action ends the process and that a program can
// catch.  The first group comes from outside (a user, a terminal, a
// scheduler); the second is raised by the program's own faults, which
// cannot be held back.
constexpr int kAsynchronousSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGABRT,
#if defined(SIGIO)
    SIGIO,
#endif
#if defined(SIGPOLL) && (!defined(SIGIO) || SIGPOLL != SIGIO)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGLOST) && (!defined(SIGPWR) || SIGLOST != SIGPWR)
    SIGLOST,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
};
constexpr int kSynchronousSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};

// Every asynchronous ending signal, the real-time ones included (their
// numbers are known only when the program runs).
const sigset_t& AsynchronousSet() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (const int signal : kAsynchronousSignals) sigaddset(&s, signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&s, signal);
#endif
    return s;
  }();
  return set;
}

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
  // The signal is held back while its handler runs: raised again with its
  // default action, it ends the program as soon as the handler returns.
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  sigaction(signal, &original, nullptr);
  raise(signal);
}

std::string Reason(int error) { return std::strerror(error); }

// Holds the asynchronous ending signals back while it lives; they arrive
// when it ends.
class BlockInterrupts {
 public:
  BlockInterrupts() { sigprocmask(SIG_BLOCK, &AsynchronousSet(), &previous_); }
  ~BlockInterrupts() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  BlockInterrupts(const BlockInterrupts&) = delete;
  BlockInterrupts& operator=(const BlockInterrupts&) = delete;

 private:
  sigset_t previous_;
};

// Follows symbolic links at path to the file they name, which may not
// exist.  With ownLinksOnly, a link that belongs to another user is not
// followed: false with *error filled.
bool FollowLinks(const std::string& path, bool ownLinksOnly, std::string* target, std::string* error) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (ownLinksOnly && st.st_uid != geteuid()) {
      *error = "it is a symbolic link that belongs to another user; such a link is followed only when the output "
               "is named on the command line";
      return false;
    }
    std::string next, reason;
    if (!ReadSymbolicLink(current, &next, &reason)) break;
    // A relative target is relative to the folder holding the link.
    const size_t base = current.size() - BaseName(current).size();
    current = !next.empty() && next[0] == '/' ? next : current.substr(0, base) + next;
  }
  *target = current;
  return true;
}

// Reads up to size bytes from the start of an open file.  False with errno
// set on a read error.
bool ReadStart(int fd, size_t size, std::string* data) {
  data->assign(size, '\0');
  size_t have = 0;
  while (have < size) {
    const ssize_t n = pread(fd, data->data() + have, size - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  data->resize(have);
  return true;
}

// Whether the open regular file may be replaced under the rules: empty, or
// beginning with one of the allowed texts.  False with *error filled otherwise.
bool HoldsWhatRulesAllow(int fd, const struct stat& st, const OutputRules& rules, std::string* error) {
  if (rules.allowedStarts.empty() || st.st_size == 0) return true;
  std::string start;
  if (!ReadStart(fd, BytesJudged(rules), &start)) {
    *error = "cannot read it to check that it holds a feature file: " + Reason(errno);
    return false;
  }
  if (BeginsAsAllowed(start, rules)) return true;
  *error = "it does not hold a feature file (its first line does not begin with " + AllowedStartsText(rules) + ")";
  return false;
}

// Takes an exclusive lock on the whole file, waiting for other writers to
// finish.  A file system without locks writes without one.
bool LockExclusively(int fd, std::string* error) {
  for (;;) {
    if (flock(fd, LOCK_EX) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return true;
    *error = "cannot lock it: " + Reason(errno);
    return false;
  }
}

// Written in place: a device, a FIFO, one of the program's own standard
// streams, or a file in a folder that allows no temporary file.  A regular
// file written in place is locked for the whole conversion (a second
// conversion of the same output waits) and left empty, never cut short,
// when its conversion fails or is interrupted.
class DirectFile : public OutputFile {
 public:
  // Made before the file is opened (nothing after the opening may fail for
  // want of memory); Adopt hands it the open descriptor.
  DirectFile(bool regular, const std::string& path) : regular_(regular) {
    if (regular_) {
      // A control character in the name is spelled out, as in every
      // message: the line stays one line.
      message_ = "brelvik: ";
      for (const char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
          static const char kHex[] = "0123456789abcdef";
          message_ += "\\x";
          message_ += kHex[u >> 4];
          message_ += kHex[u & 0xf];
        } else {
          message_ += c;
        }
      }
      message_ += ": interrupted; the file, written in place, is left empty\n";
    }
  }
  ~DirectFile() override { Discard(); }
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;

  void Adopt(int fd) {
    fd_ = fd;
    if (regular_) {
      g_directMessage.store(message_.c_str());
      g_directFd.store(fd_);
    }
  }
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

  int fd_ = -1;
  bool regular_;
  std::string message_;
};

// What was at the output's path when the conversion began, checked again
// just before the temporary is put in its place.
struct Previous {
  bool exists;
  uint64_t device, inode;
};

std::string Appeared(const std::string& target) {
  return "cannot create " + target + ": a file appeared there during the conversion; left as it is";
}

// Errors of a call that the file system does not offer (a shared folder of
// a virtual machine, many FUSE mounts), rather than of this call.
bool NotOffered(int error) {
  return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
         || error == ENOTSUP
#endif
      ;
}

// Whether the folder open at folder is still the one at its path: a folder
// moved, or swapped for a link to another, during the conversion gets no
// output through that path.  False otherwise, with *reason the error of
// looking the path up, or 0 when another folder is there now.
bool FolderStillThere(int folder, const std::string& folderPath, int* reason) {
  struct stat open, now;
  *reason = 0;
  if (stat(folderPath.empty() ? "." : folderPath.c_str(), &now) != 0) {
    *reason = errno;
    return false;
  }
  return fstat(folder, &open) == 0 && open.st_dev == now.st_dev && open.st_ino == now.st_ino;
}

// Where the output goes: its folder, open since the temporary was made and
// checked to be still at its path, and its name there.  Every step that
// puts the output in place goes through the folder's descriptor, so none
// follows a link planted meanwhile where the folder was.
struct Place {
  int folder;
  std::string folderPath;  // the folder's path as given ("" for the working directory)
  std::string base;        // the output's name in the folder
  std::string target;      // the output's path, for messages
};

// Puts the temporary (name in the folder) at the output, where nothing was
// when the conversion began, without replacing a file that appeared
// meanwhile.
bool PutNew(const Place& place, const std::string& name, std::string* error) {
  const std::string& target = place.target;
  int reason = 0;
  if (!FolderStillThere(place.folder, place.folderPath, &reason)) {
    *error = "cannot create " + target + ": " +
             (reason != 0 ? Reason(reason) : "its folder was moved or replaced during the conversion; left as it is");
    return false;
  }
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (renameat2(place.folder, name.c_str(), place.folder, place.base.c_str(), RENAME_NOREPLACE) == 0) return true;
  reason = errno;
  if (reason == EEXIST) {
    *error = Appeared(target);
    return false;
  }
  if (reason != EINVAL && reason != ENOSYS) {
    *error = "cannot create " + target + ": " + Reason(reason);
    return false;
  }
#endif
  // No rename that refuses to replace: a hard link does, then the
  // temporary name goes.
  if (linkat(place.folder, name.c_str(), place.folder, place.base.c_str(), 0) == 0) {
    unlinkat(place.folder, name.c_str(), 0);
    return true;
  }
  reason = errno;
  if (reason == EEXIST || !NotOffered(reason)) {
    *error = reason == EEXIST ? Appeared(target) : "cannot create " + target + ": " + Reason(reason);
    return false;
  }
  // Neither: the name is taken first by an empty file made only if
  // nothing is there, then the temporary is renamed over that file.  No
  // interrupt in between: it would leave the empty file behind.
  BlockInterrupts blocked;
  const int reserved =
      openat(place.folder, place.base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (reserved < 0) {
    reason = errno;
    *error = reason == EEXIST ? Appeared(target) : "cannot create " + target + ": " + Reason(reason);
    return false;
  }
  struct stat mine;
  const bool known = fstat(reserved, &mine) == 0;
  close(reserved);
  if (renameat(place.folder, name.c_str(), place.folder, place.base.c_str()) == 0) return true;
  reason = errno;
  struct stat now;
  if (known && fstatat(place.folder, place.base.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) {
    unlinkat(place.folder, place.base.c_str(), 0);
  }
  *error = "cannot create " + target + ": " + Reason(reason);
  return false;
}

// Puts the temporary (name in the folder) in place of the output, which
// existed when the conversion began, only if it is still that file and
// still obeys the rules.
bool Replace(const Place& place, const std::string& name, const Previous& previous, const OutputRules& rules,
             std::string* error) {
  const std::string& target = place.target;
  const std::string changed =
      "cannot replace " + target + ": it was replaced or removed during the conversion; left as it is";
  int moved = 0;
  if (!FolderStillThere(place.folder, place.folderPath, &moved)) {
    *error = changed;
    return false;
  }
  struct stat st;
  if (fstatat(place.folder, place.base.c_str(), &st, 0) != 0 || static_cast<uint64_t>(st.st_dev) != previous.device ||
      static_cast<uint64_t>(st.st_ino) != previous.inode) {
    *error = changed;
    return false;
  }
  if (!rules.allowedStarts.empty() && st.st_size > 0) {
    // Written over in place meanwhile (a copy keeps the file's identity):
    // what it holds now decides.
    const int fd = openat(place.folder, place.base.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      const int reason = errno;
      *error = "cannot replace " + target + ": cannot read it to check that it still holds a feature file: " +
               Reason(reason) + "; left as it is";
      return false;
    }
    struct stat opened;
    std::string reason;
    const bool same = fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
    const bool allowed = same && HoldsWhatRulesAllow(fd, opened, rules, &reason);
    close(fd);
    if (!same) {
      *error = changed;
      return false;
    }
    if (!allowed) {
      *error = "cannot replace " + target + ": it was written over during the conversion and " + reason +
               "; left as it is";
      return false;
    }
  }
  if (renameat(place.folder, name.c_str(), place.folder, place.base.c_str()) != 0) {
    const int reason = errno;
    *error = "cannot replace " + target + ": " + Reason(reason);
    return false;
  }
  return true;
}

// The temporary file, written and then put in place of the target.  It is
// made and removed through a descriptor of its folder, so that a folder
// moved or renamed during the conversion keeps no temporary behind.
class TemporaryFile : public OutputFile {
 public:
  // Everything the file needs is made first (nothing after the temporary
  // exists may fail for want of memory); OpenFolder and Make then open the
  // folder and create the temporary in it.
  TemporaryFile(std::string folderPath, std::string base, std::string target, Previous previous,
                OutputRules rules)
      : place_{-1, std::move(folderPath), std::move(base), std::move(target)},
        previous_(previous),
        rules_(std::move(rules)) {}
  ~TemporaryFile() override { Discard(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Opens the folder the temporary goes in; 0, or the error.
  int OpenFolder() {
    const char* folder = place_.folderPath.empty() ? "." : place_.folderPath.c_str();
#if defined(O_PATH)
    place_.folder = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    place_.folder = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    return place_.folder >= 0 ? 0 : errno;
  }

  // Creates the temporary as name in the folder, with the given mode, and
  // registers it for the interrupt handler; 0, or the error (EEXIST: the
  // name is taken, try another).  Called with the interrupts held back.
  int Make(std::string* name, mode_t mode) {
    fd_ = openat(place_.folder, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ < 0) return errno;
    name_.swap(*name);
    g_temporaryFolder.store(place_.folder);
    g_temporary.store(name_.c_str());
    return 0;
  }
  int fd() const { return fd_; }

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
    const bool placed =
        previous_.exists ? Replace(place_, name_, previous_, rules_, error) : PutNew(place_, name_, error);
    if (!placed) {
      Remove();
      return false;
    }
    g_temporary.store(nullptr);
    name_.clear();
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
    if (!name_.empty()) {
      // Unlinked before it is forgotten: an interrupt in between unlinks a
      // name that is already gone, which is harmless.
      unlinkat(place_.folder, name_.c_str(), 0);
      g_temporary.store(nullptr);
      name_.clear();
    }
    CloseFolder();
  }
  void CloseFolder() {
    if (place_.folder >= 0) close(place_.folder);
    place_.folder = -1;
  }

  int fd_ = -1;
  Place place_;
  std::string name_;  // the temporary's name in the folder, empty while there is none
  Previous previous_;
  OutputRules rules_;
};

// The descriptor (1 or 2) of the program's own standard output or error
// when the file is one of them, else -1.
int StandardStreamOf(const struct stat& st) {
  for (const int fd : {1, 2}) {
    // A stream that was closed when the program started holds the null
    // device, read only (ReserveStandardStreams): no output of the
    // program's.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) continue;
    struct stat own;
    if (fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return fd;
  }
  return -1;
}

void Describe(const struct stat& st, FileInfo* info) {
  info->exists = true;
  info->regular = S_ISREG(st.st_mode);
  info->directory = S_ISDIR(st.st_mode);
  info->size = static_cast<uint64_t>(st.st_size);
  info->device = static_cast<uint64_t>(st.st_dev);
  info->inode = static_cast<uint64_t>(st.st_ino);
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
        // A regular file is read without waiting: one whose reads would
        // wait is no recording.
        *error = errno == EAGAIN ? "reading it would wait for ever (a special file, not a recording)"
                                 : Reason(errno);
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

  bool Examine(FileInfo* info, std::string* error) override {
    *info = FileInfo{};
    struct stat st;
    if (fstat(fd_, &st) != 0) {
      *error = Reason(errno);
      return false;
    }
    Describe(st, info);
    return true;
  }

 private:
  int fd_;
};

// Opens the FIFO open without waiting at fd again, waiting for its writer:
// through the descriptor's own entry in /proc where there is one (the same
// FIFO, whatever its path names now), else by its path, checked to be the
// same FIFO.  The new descriptor, or -1 with *error filled.
int ReopenWaiting(int fd, const std::string& path, const struct stat& st, std::string* error) {
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  int reopened;
  do {
    reopened = open(own.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (reopened < 0 && errno == EINTR);
  if (reopened < 0) {
    do {
      reopened = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (reopened < 0 && errno == EINTR);
  }
  if (reopened < 0) {
    *error = Reason(errno);
    return -1;
  }
  struct stat now;
  if (fstat(reopened, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    close(reopened);
    *error = "it was replaced while it was being opened";
    return -1;
  }
  return reopened;
}

class PosixFileSystem : public FileSystem {
 public:
  using FileSystem::Create;
  using FileSystem::Open;

  bool Stat(const std::string& path, FileInfo* info, std::string* error) override {
    *info = FileInfo{};
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return true;
      *error = Reason(errno);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      info->link = true;
      info->foreignLink = st.st_uid != geteuid();
      if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;  // a dangling link
        *error = Reason(errno);
        return false;
      }
    }
    Describe(st, info);
    info->standardStream = StandardStreamOf(st) >= 0;
    return true;
  }

  bool ReadPrefix(const std::string& path, size_t size, std::string* data, std::string* error) override {
    data->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      *error = Reason(errno);
      return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      *error = Reason(errno);
      close(fd);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      *error = "not a regular file";
      close(fd);
      return false;
    }
    const bool read = ReadStart(fd, size, data);
    const int reason = errno;
    close(fd);
    if (!read) {
      *error = Reason(reason);
      return false;
    }
    return true;
  }

  std::unique_ptr<InputFile> Open(const std::string& path, OpenMode mode, std::string* error) override {
    // A FIFO that may be read is opened waiting for its writer, as any
    // reader of one does: opened without waiting and then again waiting,
    // a writer that came, wrote everything and left in between would leave
    // the second open waiting for another one for ever.
    if (mode != OpenMode::kRegularOnly) {
      struct stat named;
      if (stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode)) return OpenFifo(path, named, error);
    }
    int fd;
    do {
      fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      *error = Reason(errno);
      return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      *error = Reason(errno);
      close(fd);
      return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
      *error = Reason(EISDIR);
      close(fd);
      return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
      if (mode == OpenMode::kRegularOnly) {
        *error = "not a regular file (a FIFO, a device or a socket)";
        close(fd);
        return nullptr;
      }
      if (S_ISFIFO(st.st_mode)) {
        const int waiting = ReopenWaiting(fd, path, st, error);
        close(fd);
        if (waiting < 0) return nullptr;
        fd = waiting;
      } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      }
    }
    return std::make_unique<DescriptorInput>(fd);
  }

  // The FIFO at path, seen as named: opened waiting for a writer, and
  // still that FIFO once open (a name swapped meanwhile for something else
  // is not read).
  static std::unique_ptr<InputFile> OpenFifo(const std::string& path, const struct stat& named, std::string* error) {
    int fd;
    do {
      fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      *error = Reason(errno);
      return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_dev != named.st_dev || st.st_ino != named.st_ino) {
      close(fd);
      *error = "it was replaced while it was being opened";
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

  std::unique_ptr<OutputFile> Create(const std::string& path, const OutputRules& rules,
                                     std::string* error) override {
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      *error = Reason(EISDIR);
      return nullptr;
    }
    std::string target;
    if (!FollowLinks(path, rules.defaultName, &target, error)) return nullptr;
    const int stream = exists ? StandardStreamOf(st) : -1;
    if (exists && (!S_ISREG(st.st_mode) || stream >= 0)) {
      if (rules.defaultName && !S_ISREG(st.st_mode)) {
        *error = "it is not a regular file (a device or a FIFO)";
        return nullptr;
      }
      // The system follows the links itself, /dev/stdout and /proc/self/fd
      // included: a device, a FIFO or the program's own stream is opened by
      // the path given and written as it is.
      auto direct = std::make_unique<DirectFile>(false, path);
      std::fflush(nullptr);  // what the program has printed comes first
      const int fd = stream >= 0 ? fcntl(stream, F_DUPFD_CLOEXEC, 3) : open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        const int reason = errno;
        *error = Reason(reason);
        return nullptr;
      }
      direct->Adopt(fd);
      return direct;
    }
    if (exists && access(target.c_str(), W_OK) != 0) {
      const int reason = errno;
      *error = Reason(reason);
      return nullptr;
    }
    const Previous previous{exists, exists ? static_cast<uint64_t>(st.st_dev) : 0,
                            exists ? static_cast<uint64_t>(st.st_ino) : 0};
    const std::string_view base = BaseName(target);
    // ".<name>.brelvik-XXXXXX" beside the output: never ends in ".csv" or
    // ".bin", so a walk does not take a stale one for a recording.
    std::string prefix = ".";
    if (base.size() + 16 <= 255) {
      prefix.append(base);
      prefix.push_back('.');
    }
    prefix.append("brelvik-");
    auto made = std::make_unique<TemporaryFile>(target.substr(0, target.size() - base.size()), std::string(base),
                                                target, previous, rules);
    // The folder first: without it the temporary could not be removed once
    // the folder had moved.
    int reason = made->OpenFolder();
    if (reason != 0) {
      *error = "cannot make a temporary file beside it: " + Reason(reason);
      return nullptr;
    }
    // A new file gets the permissions of a newly made file (the umask and
    // the folder's default rules apply); one that replaces a file is made
    // private and then given that file's owner and permissions.
    const mode_t initial = exists ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
      struct timespec now {};
      clock_gettime(CLOCK_REALTIME, &now);
      std::string name = prefix + UniqueTag(static_cast<uint64_t>(getpid()),
                                            static_cast<uint64_t>(now.tv_sec) * 1000000000u +
                                                static_cast<uint64_t>(now.tv_nsec));
      {
        // No interrupt between creating the temporary and registering it
        // for the interrupt handler: it would be left behind.
        BlockInterrupts blocked;
        reason = made->Make(&name, initial);
      }
      if (reason == 0) {
        if (exists && !TakeOver(made->fd(), st, error)) {
          made->Discard();
          return nullptr;
        }
        return made;
      }
      if (reason != EEXIST) break;
    }
    made.reset();
    if (reason != EACCES && reason != EPERM && reason != EROFS) {
      // A full disk, no inodes left, too many open files: a failure, and
      // the previous file stays as it is.
      *error = "cannot make a temporary file beside it: " + Reason(reason);
      return nullptr;
    }
    return WriteInPlace(path, target, rules, error);
  }

 private:
  // Gives the temporary the owner, group and permissions of the file it
  // replaces.  The owner can be given only by root, the group by a member
  // of it: where the system refuses, the new file is the user's, as any
  // file that user writes.  Permissions that cannot be given are a
  // failure: a feature file others could read must not become private.
  static bool TakeOver(int fd, const struct stat& previous, std::string* error) {
    if (previous.st_uid != geteuid() || previous.st_gid != getegid()) {
      if (fchown(fd, previous.st_uid, previous.st_gid) != 0) {
        const int ignored = fchown(fd, static_cast<uid_t>(-1), previous.st_gid);
        (void)ignored;
      }
    }
    const mode_t wanted = previous.st_mode & 07777;
    if (fchmod(fd, wanted) == 0) return true;
    const int reason = errno;
    struct stat now;
    if (fstat(fd, &now) == 0 && (now.st_mode & 07777) == wanted) return true;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(wanted));
    *error = std::string("cannot give the new file the permissions (") + octal +
             ") of the one it replaces: " + Reason(reason) + "; left as it is";
    return false;
  }

  // The folder allows no new file: the output is written in place, as
  // creating the file directly would, when the file itself may be written.
  // It is opened without waiting (a FIFO put there meanwhile is refused,
  // not waited on), locked (another conversion writing it is waited for),
  // checked under the rules, and only then emptied.
  static std::unique_ptr<OutputFile> WriteInPlace(const std::string& path, const std::string& target,
                                                   const OutputRules& rules, std::string* error) {
    auto direct = std::make_unique<DirectFile>(true, path);
    const int flags = O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (rules.defaultName ? O_NOFOLLOW : 0);
    int fd = open(target.c_str(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) fd = open(target.c_str(), O_WRONLY | flags, 0666);
    if (fd < 0) {
      const int reason = errno;
      *error = Reason(reason);
      return nullptr;
    }
    struct stat st;
    std::string reason;
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
      reason = Reason(errno);
    } else if (!S_ISREG(st.st_mode)) {
      ok = false;
      reason = "it is not a regular file (a device or a FIFO)";
    }
    ok = ok && LockExclusively(fd, &reason);
    // What the previous writer left is what decides.
    if (ok && fstat(fd, &st) != 0) {
      ok = false;
      reason = Reason(errno);
    }
    ok = ok && HoldsWhatRulesAllow(fd, st, rules, &reason);
    if (ok && ftruncate(fd, 0) != 0) {
      ok = false;
      reason = Reason(errno);
    }
    if (!ok) {
      close(fd);
      *error = reason;
      return nullptr;
    }
    direct->Adopt(fd);
    return direct;
  }
};

PosixFileSystem g_posix;
FileSystem* g_current = nullptr;

void Catch(int signal) {
  // A signal ignored when the program starts (nohup, a shell's trap) stays
  // ignored.
  struct sigaction previous;
  if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  // No second signal interrupts the cleanup.
  action.sa_mask = AsynchronousSet();
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

bool WriteAll(int fd, const char* data, size_t size, std::string* error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int reason = errno;
      *error = Reason(reason);
      errno = reason;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

FileSystem* CurrentFileSystem() { return g_current ? g_current : &g_posix; }
void SetFileSystemForTesting(FileSystem* fs) { g_current = fs; }

void InstallInterruptCleanup() {
  AsynchronousSet();  // built before any signal can arrive
  for (const int signal : kAsynchronousSignals) Catch(signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Catch(signal);
#endif
  for (const int signal : kSynchronousSignals) Catch(signal);
}

void ReserveStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: this one.
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != fd) close(null);
  }
}

}  // namespace platform
