// A library that the program tests preload (LD_PRELOAD) into the program to
// make chosen C library calls fail as some file systems and systems make
// them fail: a shared folder without RENAME_NOREPLACE and hard links, a
// chmod or chown that is refused, a memory limit.  Which calls fail is read
// from the environment:
//
//   BRELVIK_FAIL_CALLS="renameat2=EINVAL,link=EPERM,linkat=EPERM,fchmod=EPERM,malloc=65536"
//
// A call named there fails with that error; malloc fails (ENOMEM) for every
// request of at least the given number of bytes.  "fstat=SLOW" makes fstat
// of a FIFO take a third of a second and then go through: what happens
// while the program is between two calls.  "killopen=TEXT" ends the
// process at once (SIGKILL) when it opens a path holding TEXT: a crash on
// one input.  Every other call goes to
// the C library.  Linux with glibc only; nothing here allocates.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <signal.h>
#include <stdarg.h>
#include <time.h>

#include <cstdint>

extern "C" void* __libc_malloc(size_t size);

namespace {

struct ErrorName {
  const char* name;
  int value;
};

constexpr ErrorName kErrors[] = {{"EINVAL", EINVAL}, {"EPERM", EPERM},   {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP},
                                 {"EACCES", EACCES}, {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EMFILE", EMFILE},
                                 {"EXDEV", EXDEV},   {"ENOMEM", ENOMEM}, {"EROFS", EROFS}};

// The text after "call=" in the environment's list, up to its end or the
// next comma; null when the call is not named.
const char* Setting(const char* call, size_t* length) {
  const char* list = getenv("BRELVIK_FAIL_CALLS");
  if (!list) return nullptr;
  const size_t n = strlen(call);
  for (const char* p = list; *p;) {
    const char* end = strchr(p, ',');
    if (!end) end = p + strlen(p);
    if (static_cast<size_t>(end - p) > n && strncmp(p, call, n) == 0 && p[n] == '=') {
      *length = static_cast<size_t>(end - p) - n - 1;
      return p + n + 1;
    }
    p = *end ? end + 1 : end;
  }
  return nullptr;
}

// The error a call is to fail with, 0 when it is to go through.
int FailureOf(const char* call) {
  size_t length = 0;
  const char* value = Setting(call, &length);
  if (!value) return 0;
  for (const ErrorName& e : kErrors) {
    if (strlen(e.name) == length && strncmp(value, e.name, length) == 0) return e.value;
  }
  return EINVAL;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
  if (const int e = FailureOf("renameat2")) {
    errno = e;
    return -1;
  }
  using F = int (*)(int, const char*, int, const char*, unsigned int);
  static const F next = Next<F>("renameat2");
  return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
  if (const int e = FailureOf("linkat")) {
    errno = e;
    return -1;
  }
  using F = int (*)(int, const char*, int, const char*, int);
  static const F next = Next<F>("linkat");
  return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int link(const char* oldpath, const char* newpath) {
  if (const int e = FailureOf("link")) {
    errno = e;
    return -1;
  }
  using F = int (*)(const char*, const char*);
  static const F next = Next<F>("link");
  return next(oldpath, newpath);
}

int fchmod(int fd, mode_t mode) {
  if (const int e = FailureOf("fchmod")) {
    errno = e;
    return -1;
  }
  using F = int (*)(int, mode_t);
  static const F next = Next<F>("fchmod");
  return next(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
  if (const int e = FailureOf("fchown")) {
    errno = e;
    return -1;
  }
  using F = int (*)(int, uid_t, gid_t);
  static const F next = Next<F>("fchown");
  return next(fd, owner, group);
}

}  // extern "C"

namespace {

// Ends the process when path holds the text "killopen" names.
void KillOnOpen(const char* path) {
  size_t length = 0;
  const char* text = Setting("killopen", &length);
  if (!text || length == 0 || !path) return;
  for (const char* p = path; *p; ++p) {
    if (strncmp(p, text, length) == 0) raise(SIGKILL);
  }
}

// open and open64: the process ends first when "killopen" says so.
using OpenCall = int (*)(const char*, int, ...);

int OpenThrough(OpenCall next, const char* path, int flags, va_list arguments) {
  // The mode is there only when the flags ask for one.
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
  KillOnOpen(path);
  return next(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const OpenCall next = Next<OpenCall>("open");
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenThrough(next, path, flags, arguments);
  va_end(arguments);
  return fd;
}

int open64(const char* path, int flags, ...) {
  static const OpenCall next = Next<OpenCall>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const int fd = OpenThrough(next, path, flags, arguments);
  va_end(arguments);
  return fd;
}

int fstat(int fd, struct stat* st) {
  using F = int (*)(int, struct stat*);
  static const F next = Next<F>("fstat");
  size_t length = 0;
  const char* value = Setting("fstat", &length);
  const int result = next(fd, st);
  if (value && length == 4 && strncmp(value, "SLOW", 4) == 0 && result == 0 && S_ISFIFO(st->st_mode)) {
    const timespec third{0, 333333333};
    nanosleep(&third, nullptr);
  }
  return result;
}

void* malloc(size_t size) {
  size_t length = 0;
  if (const char* value = Setting("malloc", &length)) {
    uint64_t limit = 0;
    for (size_t i = 0; i < length && value[i] >= '0' && value[i] <= '9'; ++i) limit = limit * 10 + (value[i] - '0');
    if (size >= limit) {
      errno = ENOMEM;
      return nullptr;
    }
  }
  return __libc_malloc(size);
}

}  // extern "C"
