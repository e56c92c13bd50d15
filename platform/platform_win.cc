// Windows half of the platform layer: the running program's own path, from
// the loader's record of the program's module, the meaning of a file
// selector and the path limit.
//
// A selector is matched by WildcardMatch against the long name of each
// entry, ignoring case as Windows' own enumeration does.  FindFirstFileA
// given the selector itself would also match the 8.3 short names
// ("*1*" finds longname.csv through LONGNA~1.CSV), names the user does
// not see.
//
// Paths are ANSI texts, as the program's command line gives them, and are
// limited to MAX_PATH - 1 characters: a longer one is refused here with a
// message that says so, rather than with the system's vaguer "path not
// found".
#include "platform/platform.h"

#include <io.h>
#include <cstdio>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "platform/wildcard.h"
#include "platform/windows_errors.h"

#if defined(__MINGW32__)
// The MinGW runtime can expand wildcards in the command line before main
// sees it, as a POSIX shell would; brelvik matches its selectors itself
// (brelvik *.csv is one selector, not a list of files), so expansion stays
// off whatever the runtime's default.
extern "C" int _dowildcard;
int _dowildcard = 0;
#endif

namespace platform {
namespace {

std::string TooLong(const std::string& path) {
  return "the path " + path + " is " + std::to_string(path.size()) +
         " characters long; Windows allows at most " + std::to_string(kLongestPath) + " (MAX_PATH)";
}

}  // namespace

bool ExecutablePath(std::string* path, std::string* error) {
  path->clear();
  // GetModuleFileNameA cuts a path that does not fit and then returns the
  // buffer's size, so grow the buffer until the length returned is smaller
  // than the buffer.  The cap only guards against a loader that keeps
  // filling every buffer; real paths are far shorter.
  constexpr DWORD kLargestBuffer = 1u << 24;
  std::vector<char> buffer(256);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
    if (length == 0) {
      *error = "GetModuleFileNameA failed: " + SystemMessage(GetLastError());
      return false;
    }
    if (length < size) {
      path->assign(buffer.data(), length);
      return true;
    }
    if (size >= kLargestBuffer) {
      *error = "the program's path is longer than " +
               std::to_string(static_cast<unsigned long>(kLargestBuffer)) +
               " characters";
      return false;
    }
    buffer.resize(static_cast<std::size_t>(size) * 2);
  }
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  return WildcardMatch(pattern, name, /*ignoreCase=*/true);
}

bool CheckPathLength(const std::string& path, std::string* error) {
  if (path.size() <= kLongestPath) return true;
  *error = TooLong(path);
  return false;
}

std::string SystemConfigPath() { return std::string(); }

std::string StandardInputPath() { return std::string(); }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

}  // namespace platform
