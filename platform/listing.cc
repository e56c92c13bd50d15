// Directory listings filtered by a file selector: the same on every
// platform, over whatever file system is current.
#include <algorithm>

#include "platform/file_system.h"
#include "platform/platform.h"

namespace platform {

bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool ListDirectory(const std::string& dir, const std::string& pattern,
                   std::vector<DirectoryEntry>* entries, std::string* error) {
  entries->clear();
  std::vector<DirectoryEntry> all;
  std::string reason;
  if (!CurrentFileSystem()->ListDirectory(dir, &all, &reason)) {
    *error = "cannot read the directory " + dir + ": " + reason;
    return false;
  }
  for (DirectoryEntry& e : all) {
    if (MatchesPattern(pattern, e.name)) entries->push_back(std::move(e));
  }
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace platform
