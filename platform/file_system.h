// The thin file-system interface: everything the program does to files goes
// through it (examining a path, reading recordings and configuration files,
// listing a directory, writing feature files), so that tests can put faults
// in its place.
//
// An output is written to a temporary file beside it and renamed over it
// only when complete: a reader never sees a half-written feature file, and a
// failed or interrupted conversion leaves any previous file untouched.  An
// output that exists and is not a regular file (a device, a FIFO) is written
// directly, and so is one whose folder does not allow a temporary file
// while the file itself may be written.
#ifndef BRELVIK_PLATFORM_FILE_SYSTEM_H_
#define BRELVIK_PLATFORM_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What the program needs to know of a path before it writes there.
struct FileInfo {
  bool exists = false;
  bool regular = false;
  bool directory = false;
  uint64_t size = 0;
  uint64_t device = 0;  // with inode: the file's identity, however the path
  uint64_t inode = 0;   // is spelled (links followed)
  bool standardStream = false;  // the program's own standard output or error
  bool link = false;            // the path itself is a symbolic link
  bool foreignLink = false;     // ... that belongs to another user than the one running the program
};

// How an input is opened.  Neither mode waits on a file that would never
// deliver: a regular file whose reads would block (/proc/kmsg) fails its
// read instead.
enum class OpenMode {
  kRegularOnly,  // only a regular file; anything else is refused at once
  kAny,          // also a FIFO (waiting for its writer), a pipe or a device
};

// What an output may replace.
struct OutputRules {
  // The output was not named by the user (a default name beside the
  // recording): it must be absent or a regular file, and a symbolic link
  // there is followed only when it belongs to the user running the
  // program.
  bool defaultName = false;
  // When not empty, an existing file is replaced only while it is empty or
  // begins with one of these texts: checked when the output is opened and
  // again just before the new file is put in its place.
  std::vector<std::string> allowedStarts;
};

// How many bytes of a file the rules judge: the longest allowed start.
inline size_t BytesJudged(const OutputRules& rules) {
  size_t n = 0;
  for (const std::string& s : rules.allowedStarts) n = s.size() > n ? s.size() : n;
  return n;
}

// Whether start, the first BytesJudged(rules) bytes of a file (fewer when
// the file is shorter), begins with one of the allowed starts.
inline bool BeginsAsAllowed(const std::string& start, const OutputRules& rules) {
  for (const std::string& s : rules.allowedStarts) {
    if (start.compare(0, s.size(), s) == 0) return true;
  }
  return false;
}

// The allowed starts for a message: "A", or "A" or "B".
inline std::string AllowedStartsText(const OutputRules& rules) {
  std::string text;
  for (const std::string& s : rules.allowedStarts) {
    if (!text.empty()) text += " or ";
    text += "\"" + s + "\"";
  }
  return text;
}

// One entry of a directory listing.
struct DirectoryEntry {
  std::string name;   // without the directory
  bool isDirectory;   // a symbolic link to a directory counts as one
  std::string error;  // why the entry could not be examined, empty when it could
};

// A file open for reading, in binary mode: no byte is translated and none
// ends the file early.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to size bytes into data; fewer only at the end of the file.
  // *got is 0 at the end.  False with *error filled on a read error.
  virtual bool Read(char* data, size_t size, size_t* got, std::string* error) = 0;
  // Moves the read position to offset bytes from the start.  False with
  // *error filled when the file cannot be positioned (a pipe, say).
  virtual bool Seek(uint64_t offset, std::string* error) = 0;
  // What the open file is (not what its path names now).  False with
  // *error filled when the system cannot tell.
  virtual bool Examine(FileInfo* info, std::string* error) = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // False with *error filled when the data could not all be written.
  virtual bool Write(const char* data, size_t size, std::string* error) = 0;
  // Closes the file and puts it in place; false with *error filled when the
  // close or the replacement failed (nothing is left behind then).
  virtual bool Commit(std::string* error) = 0;
  // Closes and removes whatever was written in place of the output.
  virtual void Discard() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Information on path, links followed.  False with *error filled when the
  // path cannot be examined; a path that does not exist is no error.
  virtual bool Stat(const std::string& path, FileInfo* info, std::string* error) = 0;
  // Reads up to size bytes from the start of the file into *data.
  virtual bool ReadPrefix(const std::string& path, size_t size, std::string* data, std::string* error) = 0;
  // Opens path for reading.  Null with *error filled (the system's reason
  // alone) when it cannot be opened, or, with kRegularOnly, when it is not
  // a regular file.
  virtual std::unique_ptr<InputFile> Open(const std::string& path, OpenMode mode, std::string* error) = 0;
  std::unique_ptr<InputFile> Open(const std::string& path, std::string* error) {
    return Open(path, OpenMode::kAny, error);
  }
  // Fills *entries with every entry of dir except "." and "..", in the
  // order the system gives them.  False with *error filled (the system's
  // reason alone) when the directory cannot be read.
  virtual bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>* entries,
                             std::string* error) = 0;
  // Starts writing the output at path.  Null with *error filled when it
  // cannot be created or rules forbid it.  An output that does not exist
  // yet is put in place only if nothing appeared there meanwhile, and one
  // that exists only if it is still the same file and still obeys rules.
  virtual std::unique_ptr<OutputFile> Create(const std::string& path, const OutputRules& rules,
                                             std::string* error) = 0;
  std::unique_ptr<OutputFile> Create(const std::string& path, std::string* error) {
    return Create(path, OutputRules{}, error);
  }
};

// The operating system's file system, unless a test has put another in place.
FileSystem* CurrentFileSystem();
// Puts fs in place of the operating system's (null restores it).
void SetFileSystemForTesting(FileSystem* fs);

// Removes the temporary file of an interrupted conversion (or empties an
// output written in place) on every signal whose default action ends the
// program, then ends it as the signal would; on Windows, on Ctrl-C,
// Ctrl-Break and a closed console.  Called once by main.
void InstallInterruptCleanup();

// Opens the null device on any of descriptors 0 to 2 that is closed (read
// only: a write to a closed standard stream still fails), so that no file
// the program opens takes the place of a standard stream.  Called first by
// main.
void ReserveStandardStreams();

}  // namespace platform

#endif  // BRELVIK_PLATFORM_FILE_SYSTEM_H_
