// The directory walk.  Each directory is listed whole (sorted, closed)
// before anything in it is converted or entered, so every run handles the
// same files in the same order on every platform, and a deep tree holds no
// open listing per level.  The directories the walk is in are kept on a
// stack of its own, not in calls of a function to itself.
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

// The walk keeps the directories it is in on the heap: a tree as deep as
// the system's paths allow needs no more of the program's stack than a
// single folder does.
class Walker {
 public:
  Walker(const std::string* selector, bool recursive, ConversionOptions* options, WalkCounts* counts,
         const FileIdentity* skip, const WalkAction* action)
      : selector_(selector), recursive_(recursive), options_(options), counts_(counts), skip_(skip), action_(action) {}

  void Walk(const std::string& top) {
    std::vector<Frame> frames;
    Enter(top, &frames);
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.next == frame.entries.size()) {
        frames.pop_back();
        continue;
      }
      const platform::DirectoryEntry& e = frame.entries[frame.next++];
      if (e.isDirectory) {
        // Entered at once, before the rest of this directory: depth first.
        // Enter may grow frames, so the path is made before the call.
        if (recursive_) Enter(platform::JoinPath(frame.directory, e.name), &frames);
      } else if (!TwoPasses()) {
        Select(frame.directory, e);
      } else if (!e.error.empty() && !platform::MatchesPattern(*selector_, e.name)) {
        // The first pass took the matching files, this one among them.
        Unexaminable(frame.directory, e);
      }
    }
  }

 private:
  // A directory being walked: its entries, and the next one to take.
  struct Frame {
    std::string directory;
    std::vector<platform::DirectoryEntry> entries;
    size_t next = 0;
  };

  // With a selector and "-r", the matching files of a directory come first,
  // then every subdirectory; otherwise files and subdirectories come in the
  // order of their names.
  bool TwoPasses() const { return selector_ && recursive_; }

  // Starts on a directory: in two passes its matching files are converted
  // here, and the frame pushed keeps everything for the subdirectories.
  void Enter(const std::string& directory, std::vector<Frame>* frames) {
    platform::FileInfo info;
    std::string error;
    if (platform::CurrentFileSystem()->Stat(directory, &info, &error) && info.exists) {
      // Each directory once per run, however many links lead to it: no
      // cycles, and no fan-out of links that would convert a folder again
      // and again.
      if (!entered_.insert({info.device, info.inode}).second) return;
    }
    Frame frame;
    frame.directory = directory;
    if (TwoPasses()) {
      std::vector<platform::DirectoryEntry> matching;
      // A directory that cannot be listed is reported once, not again for
      // the second pass.
      if (!List(directory, *selector_, &matching)) return;
      for (const auto& e : matching) {
        if (!e.isDirectory) Select(directory, e);
      }
      if (!List(directory, "*", &frame.entries)) return;
    } else if (!List(directory, selector_ ? *selector_ : "*", &frame.entries)) {
      return;
    }
    frames->push_back(std::move(frame));
  }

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
    if (kind != NameKind::kTextRecording && kind != NameKind::kDataSet) {
      // Feature files never are inputs; a name that nearly names a
      // recording is counted, for the line at the end.
      if (kind == NameKind::kOther) NoteNearMiss(e.name);
      return;
    }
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
    const int64_t warnings = WarningsReported();
    const bool done = action_ ? (*action_)(kind, path, &error)
                              : ConvertRecording(kind, path, nullptr, options_, &error, NameUse::kInWalk) == 0;
    if (done) {
      ++counts_->converted;
      if (WarningsReported() > warnings) ++counts_->warned;
    } else {
      ++counts_->failed;
      ReportFailure(path, error);
    }
  }

  // Names that a recording's ending nearly fits: another case, or an
  // ending that a key would take.
  void NoteNearMiss(const std::string& name) {
    std::string ending, lower, reason;
    switch (NearMissOf(name, *options_, &ending, &lower)) {
      case NearMiss::kCase:
        reason = "ending in " + ending + ": endings are compared as written";
        break;
      case NearMiss::kTxtKey:
        reason = "ending in .txt: TXTRECORDINGS 1 reads them";
        break;
      case NearMiss::kDatKey:
        reason = "ending in .dat: DATRECORDINGS 1 reads them";
        break;
      case NearMiss::kNone:
        return;
    }
    ++counts_->nearMisses[reason];
  }

  const std::string* selector_;
  bool recursive_;
  ConversionOptions* options_;
  WalkCounts* counts_;
  const FileIdentity* skip_;
  const WalkAction* action_;
  std::set<std::pair<uint64_t, uint64_t>> entered_;  // device and inode of every directory walked
};

}  // namespace

int ProcessDirectory(const std::string& directory, const std::string* selector, bool recursive,
                     ConversionOptions* options, WalkCounts* counts, const FileIdentity* skip,
                     const WalkAction* action) {
  Walker(selector, recursive, options, counts, skip, action).Walk(directory);
  return 0;
}

std::string CountsText(const WalkCounts& counts) {
  int64_t passed = 0;
  std::string reasons;
  for (const auto& [reason, count] : counts.nearMisses) {
    passed += count;
    if (!reasons.empty()) reasons += "; ";
    reasons += std::to_string(count) + " " + reason;
  }
  std::string text = std::to_string(counts.converted) + " converted, " + std::to_string(counts.failed) + " failed, " +
                     std::to_string(counts.warned) + " warned about, " + std::to_string(passed) + " passed over";
  if (!reasons.empty()) text += " (" + reasons + ")";
  return text;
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
