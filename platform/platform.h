// The operating-system services the program needs, behind one small
// interface: the running program's own path, path limits and the matching of
// file selectors (files themselves are reached through file_system.h).
// Every difference between POSIX and Windows lives in the *_posix.cc and
// *_win.cc files of this folder.
#ifndef BRELVIK_PLATFORM_PLATFORM_H_
#define BRELVIK_PLATFORM_PLATFORM_H_

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

// Lists the entries of dir whose names match the wildcard pattern (see
// MatchesPattern), without "." and "..", sorted in byte order of their
// names, through the current file system.  The listing is read whole and
// closed before it returns.  False with *error filled ("cannot read the
// directory <dir>: <reason>") when the directory cannot be read.
bool ListDirectory(const std::string& dir, const std::string& pattern,
                   std::vector<DirectoryEntry>* entries, std::string* error);

// Whether name matches the selector pattern as the platform reads it: on
// POSIX systems as fnmatch does (case-sensitive; "*", "?" and brackets), on
// Windows with WildcardMatch ignoring case, as Windows' own enumeration
// does but without its 8.3 short names.  "*" matches names that begin with a
// dot.
bool MatchesPattern(const std::string& pattern, const std::string& name);

// Whether text holds "*" or "?", the wildcards of every platform, which
// ordinary file names do not hold (brackets they do: "trial[1].csv").
bool HasWildcards(const std::string& text);

// True when the platform can open a path this long; false with *error
// filled otherwise (Windows allows MAX_PATH - 1 characters, POSIX systems
// report their own limit when the path is used).
bool CheckPathLength(const std::string& path, std::string* error);

// Fills *path with the full path of the running executable and returns
// true; on failure returns false and fills *error with the reason.
// There is no limit on the length of the path.
bool ExecutablePath(std::string* path, std::string* error);

// The system-wide configuration file, read before all others: on POSIX
// systems "/etc/brelvik.cnf"; empty on Windows, which keeps its one file
// beside the program.
std::string SystemConfigPath();

// The name through which standard input is opened as a file
// ("/dev/stdin"); empty where the platform has none (Windows).
std::string StandardInputPath();

// Whether standard error is a terminal (for the progress line and the
// count at the end of a walk).
bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();

#if !defined(_WIN32)
// Fills *target with the text of the symbolic link `link`, whatever its
// length, and returns true; on failure returns false and fills *error with
// the reason.  ExecutablePath reads /proc/self/exe through it on Linux.
bool ReadSymbolicLink(const std::string& link, std::string* target,
                      std::string* error);
#endif

}  // namespace platform

#endif  // BRELVIK_PLATFORM_PLATFORM_H_
