// The directory walk.  Each directory is listed whole (sorted, closed)
// before anything in it is converted or entered, so every run handles the
// same files in the same order on every platform, and a deep tree holds no
// open listing per level.
#include "driver/walk.h"

#include <set>
#include <utility>
#include <vector>

#include "driver/diagnostics.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "recordings/conversion.h"
#include "recordings/name_kind.h"

namespace {

class Walker {
 public:
  Walker(const std::string* selector, bool recursive, ConversionOptions* options, WalkCounts* counts,
         const FileIdentity* skip)
      : selector_(selector), recursive_(recursive), options_(options), counts_(counts), skip_(skip) {}

  void Walk(const std::string& directory) {
    platform::FileInfo info;
    std::string error;
    if (platform::CurrentFileSystem()->Stat(directory, &info, &error) && info.exists) {
      // Each directory once per run, however many links lead to it: no
      // cycles, and no fan-out of links that would convert a folder again
      // and again.
      if (!entered_.insert({info.device, info.inode}).second) return;
    }
    if (selector_ && recursive_) {
      // Matching files first, then every subdirectory.
      std::vector<platform::DirectoryEntry> entries;
      if (List(directory, *selector_, &entries)) {
        for (const auto& e : entries) {
          if (!e.isDirectory) Select(directory, e);
        }
      }
      if (List(directory, "*", &entries)) {
        for (const auto& e : entries) {
          if (e.isDirectory) {
            Walk(platform::JoinPath(directory, e.name));
          } else if (!e.error.empty() && !platform::MatchesPattern(*selector_, e.name)) {
            Unexaminable(directory, e);
          }
        }
      }
    } else {
      std::vector<platform::DirectoryEntry> entries;
      if (List(directory, selector_ ? *selector_ : "*", &entries)) {
        for (const auto& e : entries) {
          if (!e.isDirectory) {
            Select(directory, e);
          } else if (recursive_) {
            Walk(platform::JoinPath(directory, e.name));
          }
        }
      }
    }
  }

 private:
  bool List(const std::string& directory, const std::string& pattern, std::vector<platform::DirectoryEntry>* entries) {
    std::string error;
    if (platform::ListDirectory(directory, pattern, entries, &error)) return true;
    ++counts_->failed;
    ReportFailure(directory, error);
    return false;
  }

  // An entry the system would not let the walk look at (a path too long, a
  // loop of links, no permission): a failure, never a silent gap.
  void Unexaminable(const std::string& directory, const platform::DirectoryEntry& e) {
    ++counts_->failed;
    ReportFailure(platform::JoinPath(directory, e.name), "cannot examine it: " + e.error);
  }

  void Select(const std::string& directory, const platform::DirectoryEntry& e) {
    if (!e.error.empty()) {
      Unexaminable(directory, e);
      return;
    }
    const std::string path = platform::JoinPath(directory, e.name);
    const NameKind kind = KindOfName(path, *options_, NameUse::kInWalk);
    if (kind != NameKind::kTextRecording && kind != NameKind::kDataSet) return;  // feature files never are inputs
    platform::FileInfo info;
    std::string error;
    if (!platform::CurrentFileSystem()->Stat(path, &info, &error)) {
      ++counts_->failed;
      ReportFailure(path, "cannot examine it: " + error);
      return;
    }
    if (info.exists && !info.regular) {
      // A FIFO would block the walk, a device would never end.
      ReportWarning(path, "not a regular file (a FIFO, a device or a socket); passed over");
      return;
    }
    if (skip_ && info.exists && info.device == skip_->device && info.inode == skip_->inode) return;
    if (ConvertRecording(kind, path, nullptr, options_, &error, NameUse::kInWalk) == 0) {
      ++counts_->converted;
    } else {
      ++counts_->failed;
      ReportFailure(path, error);
    }
  }

  const std::string* selector_;
  bool recursive_;
  ConversionOptions* options_;
  WalkCounts* counts_;
  const FileIdentity* skip_;
  std::set<std::pair<uint64_t, uint64_t>> entered_;  // device and inode of every directory walked
};

}  // namespace

int ProcessDirectory(const std::string& directory, const std::string* selector, bool recursive,
                     ConversionOptions* options, WalkCounts* counts, const FileIdentity* skip) {
  Walker(selector, recursive, options, counts, skip).Walk(directory);
  return 0;
}

void SplitSelector(const std::string& selector, std::string* directory, std::string* pattern) {
  const std::string_view base = platform::BaseName(selector);
  if (base.size() == selector.size()) {
    *directory = ".";
    *pattern = selector;
    return;
  }
  std::string dir = selector.substr(0, selector.size() - base.size());
  *pattern = std::string(base);
  // Drop the trailing separator unless it is the whole root ("/", "C:\").
  const bool absolute = platform::IsAbsolutePath(dir);
  while (dir.size() > 1 && platform::IsPathSeparator(dir.back()) && !(absolute && dir.size() <= platform::RootLength(dir))) {
    dir.pop_back();
  }
  *directory = absolute ? dir : platform::JoinPath(".", dir);
}
