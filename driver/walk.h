// Batch conversion: the recordings of a directory picked by a wildcard
// selector, optionally in every subdirectory too.
#ifndef BRELVIK_DRIVER_WALK_H_
#define BRELVIK_DRIVER_WALK_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "features/options.h"
#include "recordings/name_kind.h"

// A file by its device and inode, whatever path names it.
struct FileIdentity {
  uint64_t device, inode;
};

struct WalkCounts {
  int64_t converted = 0;
  int64_t failed = 0;  // conversions that failed, and directories that could not be read
  int64_t warned = 0;  // conversions that succeeded with a warning
  // Names passed over that nearly name recordings, by the reason they were
  // not taken ("ending in .CSV: endings are compared as written").
  std::map<std::string, int64_t> nearMisses;
};

// What a walk does with each recording it selects instead of converting
// it (--list prints it): true when done, false with *error filled.
using WalkAction = std::function<bool(NameKind kind, const std::string& path, std::string* error)>;

// The line at the end of a walk: "4505 converted, 0 failed, 1 warned about,
// 3 passed over (...)".
std::string CountsText(const WalkCounts& counts);

// Converts, in directory, every file whose name matches selector (every
// file when selector is null) that is a recording by KindOfName (".csv" but
// not "_JUX.csv", ".bin", and ".txt" under TXTRECORDINGS), under the default
// output name.  When recursive, subdirectories
// are walked depth-first; with a selector, the matching files of a
// directory come before its subdirectories.  Entries are taken in byte
// order of their names; a directory is entered at most once, however many
// links lead to it.  Only regular files (and links to them) are converted:
// anything else named like a recording is passed over with a warning.  An
// entry that cannot be examined is a failure, and so is a directory that
// cannot be read (reported once).  The walk's depth costs memory on the heap,
// not on the program's stack.  skip, when given, is a file
// not to convert (one that was tried already).  Each failure is reported
// on stderr.  Returns 0.
int ProcessDirectory(const std::string& directory, const std::string* selector, bool recursive,
                     ConversionOptions* options, WalkCounts* counts, const FileIdentity* skip = nullptr,
                     const WalkAction* action = nullptr);

// Splits a selector with a directory part ("sub/*.csv", "/data/*.bin") into
// the directory to walk ("./sub", "/data") and the selector proper
// ("*.csv"); a selector without one walks ".".
void SplitSelector(const std::string& selector, std::string* directory, std::string* pattern);

#endif  // BRELVIK_DRIVER_WALK_H_
