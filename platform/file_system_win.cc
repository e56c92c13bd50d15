// Windows implementation of the file-system interface.
//
// Inputs are opened with CreateFileA and read with ReadFile, in binary:
// no byte is translated and a Ctrl-Z ends nothing.  Directories are listed
// whole with FindFirstFileA / FindNextFileA on "<dir>\*"; only the long
// names are reported (never the 8.3 short ones), and an entry that is a
// symbolic link or junction is a directory when what it leads to is one (a
// link whose target cannot be examined, for a reason other than its
// absence, carries that reason).
//
// A feature file is written to a temporary file beside it and moved into
// place when complete, only if the output is still what it was when the
// conversion began: one that did not exist is created by MoveFileExA
// without MOVEFILE_REPLACE_EXISTING (a file that appeared meanwhile is left
// as it is), one that existed is replaced only if it is still the same file.
// A failure to make the temporary is a failure, the previous file untouched,
// unless the folder allows no new file (access denied, write-protected):
// then the output is written in place, and emptied when its conversion
// fails or is interrupted.  Output is text: every line feed is written as
// CR LF, as a Windows program's text files have it.  A file's identity is
// its volume serial number and file index from GetFileInformationByHandle,
// the same for every spelling of its path and through links.  Devices such
// as NUL and CON, and pipes, are written directly, and so is a file that is
// the program's own standard output or error (through a duplicate of that
// handle, after what the program printed).  Paths longer than MAX_PATH - 1
// characters are refused with a message that says so.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/unique_tag.h"
#include "platform/windows_errors.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A temporary file: its path, and its identity, by which it is found where
// it is now when its folder was moved or renamed during the conversion.
struct Temporary {
  std::string path;
  uint64_t volume = 0;
  uint64_t index = 0;
};

// Removes the temporary file wherever it is now (defined below).
void DeleteTemporary(const Temporary& temporary);

// What the console-event handler cleans up: the temporary file being
// written, or the handle of a regular file written in place with the line
// to print once it is emptied.  The handler runs on a thread of its own:
// the lock keeps these from changing while it works, and writes to a file
// in place hold it shared, so that none follows the emptying.
SRWLOCK g_cleanupLock = SRWLOCK_INIT;
const Temporary* g_temporary = nullptr;
HANDLE g_direct = INVALID_HANDLE_VALUE;
const std::string* g_directMessage = nullptr;

void SetTemporary(const Temporary* path) {
  AcquireSRWLockExclusive(&g_cleanupLock);
  g_temporary = path;
  ReleaseSRWLockExclusive(&g_cleanupLock);
}

void SetDirect(HANDLE handle, const std::string* message) {
  AcquireSRWLockExclusive(&g_cleanupLock);
  g_direct = handle;
  g_directMessage = message;
  ReleaseSRWLockExclusive(&g_cleanupLock);
}

// Cuts the file to nothing; false when the system refuses.
bool Empty(HANDLE handle) {
  LARGE_INTEGER start;
  start.QuadPart = 0;
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

// Every console event ends the program once the handlers have run: Ctrl-C,
// Ctrl-Break, the console closed, the user logging off, the system shutting
// down.  Each removes the temporary (or empties the file written in place)
// first; the handler returns FALSE so that the next one, the system's, ends
// the process as it would have.
BOOL WINAPI OnConsoleEvent(DWORD) {
  // The lock is kept: the process ends right after the handler, and no
  // other file may be started, written or moved into place meanwhile.
  AcquireSRWLockExclusive(&g_cleanupLock);
  if (g_temporary) DeleteTemporary(*g_temporary);
  g_temporary = nullptr;
  if (g_direct != INVALID_HANDLE_VALUE && Empty(g_direct) && g_directMessage) {
    const HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (stream != nullptr && stream != INVALID_HANDLE_VALUE) {
      WriteFile(stream, g_directMessage->data(), static_cast<DWORD>(g_directMessage->size()), &written, nullptr);
    }
  }
  g_direct = INVALID_HANDLE_VALUE;
  g_directMessage = nullptr;
  return FALSE;
}

std::string TooLong(const std::string& path) {
  return "the path is " + std::to_string(path.size()) + " characters long; Windows allows at most " +
         std::to_string(kLongestPath) + " (MAX_PATH)";
}

// Errors that mean that nothing is at the path.
bool IsNotFound(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME ||
         code == ERROR_BAD_PATHNAME || code == ERROR_INVALID_DRIVE || code == ERROR_DIRECTORY;
}

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  // Gives the handle up without closing it.
  HANDLE Release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  // Closes the handle; false when the system reports a failure.
  bool Close() {
    if (!valid()) return true;
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// What is at a path, links followed.
struct Examined {
  bool exists = false;
  bool disk = false;  // a file or directory on a volume (not a device or pipe)
  DWORD attributes = 0;
  uint64_t size = 0;
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t lastWrite = 0;  // in 100 ns units
};

uint64_t Combine(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// Fills *what; false with *error filled when the path cannot be examined.
// A path at which nothing exists is no error.
bool Examine(const std::string& path, Examined* what, std::string* error) {
  *what = Examined{};
  if (path.size() > kLongestPath) {
    *error = TooLong(path);
    return false;
  }
  // No access to the data is asked for, so a file that another program
  // holds open can still be examined; a directory opens only with backup
  // semantics.
  Handle handle(CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr));
  if (!handle.valid()) {
    const DWORD code = GetLastError();
    if (IsNotFound(code)) return true;
    // A console (CON) opens only for reading or for writing.
    Handle device(CreateFileA(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device.valid() || GetFileType(device.get()) == FILE_TYPE_DISK) {
      *error = SystemMessage(code);
      return false;
    }
    what->exists = true;
    return true;
  }
  what->exists = true;
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return true;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.get(), &info)) {
    *error = SystemMessage(GetLastError());
    return false;
  }
  what->disk = true;
  what->attributes = info.dwFileAttributes;
  what->size = Combine(info.nFileSizeHigh, info.nFileSizeLow);
  what->volume = info.dwVolumeSerialNumber;
  what->index = Combine(info.nFileIndexHigh, info.nFileIndexLow);
  what->lastWrite = Combine(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  return true;
}

// The folders above the one that holds path, nearest first, as full paths,
// the root of the drive excepted.
std::vector<std::string> FoldersAbove(const std::string& path) {
  std::vector<std::string> folders;
  std::string folder(MAX_PATH, '\0');
  const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(folder.size()), folder.data(), nullptr);
  if (length == 0 || length >= folder.size()) return folders;
  folder.resize(length);
  const size_t root = RootLength(folder);
  for (int level = 0;; ++level) {
    folder.resize(folder.size() - BaseName(folder).size());
    while (folder.size() > root && IsPathSeparator(folder.back())) folder.pop_back();
    if (folder.size() <= root) return folders;
    if (level > 0) folders.push_back(folder);  // level 0 is the folder that holds path
  }
}

void DeleteTemporary(const Temporary& temporary) {
  Examined at;
  std::string ignored;
  if (Examine(temporary.path, &at, &ignored) && at.exists && at.disk && at.volume == temporary.volume &&
      at.index == temporary.index) {
    DeleteFileA(temporary.path.c_str());
    return;
  }
  // Not at its path: its folder was moved or renamed with the temporary in
  // it.  Opened by its file ID, which takes a handle on a folder of the
  // same volume, and removed where it is.  Wine looks an ID up by walking
  // the tree below that folder, so the search starts from the nearest
  // folder above the temporary's own that still opens, never from a
  // drive's root.
  for (const std::string& folder : FoldersAbove(temporary.path)) {
    Handle hint(CreateFileA(folder.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr));
    if (!hint.valid()) continue;
    FILE_ID_DESCRIPTOR id{};
    id.dwSize = sizeof id;
    id.Type = FileIdType;
    id.FileId.QuadPart = static_cast<LONGLONG>(temporary.index);
    Handle found(OpenFileById(hint.get(), &id, DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, 0));
    BY_HANDLE_FILE_INFORMATION info;
    // Only the file it was: an ID names another file on another volume.
    if (found.valid() && GetFileInformationByHandle(found.get(), &info) &&
        info.dwVolumeSerialNumber == temporary.volume &&
        Combine(info.nFileIndexHigh, info.nFileIndexLow) == temporary.index) {
      FILE_DISPOSITION_INFO disposition;
      disposition.DeleteFile = TRUE;
      SetFileInformationByHandle(found.get(), FileDispositionInfo, &disposition, sizeof disposition);
    }
    return;
  }
}

bool WriteAll(HANDLE handle, const char* data, size_t size, std::string* error) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr)) {
      *error = SystemMessage(GetLastError());
      return false;
    }
    if (written == 0) {
      *error = "nothing could be written";
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// Writes data as a text file: each line feed as CR LF.
bool WriteText(HANDLE handle, const char* data, size_t size, std::string* error) {
  std::string text;
  text.reserve(size + size / 16 + 16);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') text.push_back('\r');
    text.push_back(data[i]);
  }
  return WriteAll(handle, text.data(), text.size(), error);
}

// Written in place: a device, a pipe, the program's own standard output or
// error, or a file in a folder that allows no temporary file.  A regular
// file written in place (regular) is left empty, never cut short, when its
// conversion fails or is interrupted.
class DirectFile : public OutputFile {
 public:
  DirectFile(HANDLE handle, bool regular, const std::string& path) : handle_(handle), regular_(regular) {
    if (regular_) {
      message_ = "brelvik: " + path + ": interrupted; the file, written in place, is left empty\r\n";
      SetDirect(handle_.get(), &message_);
    }
  }
  ~DirectFile() override { Discard(); }
  bool Write(const char* data, size_t size, std::string* error) override {
    if (!regular_) return WriteText(handle_.get(), data, size, error);
    AcquireSRWLockShared(&g_cleanupLock);
    const bool written = WriteText(handle_.get(), data, size, error);
    ReleaseSRWLockShared(&g_cleanupLock);
    if (written) return true;
    *error += "; the file, written in place, is left empty";  // by the Discard that follows
    return false;
  }
  bool Commit(std::string* error) override {
    Forget();
    if (!handle_.Close()) {
      *error = SystemMessage(GetLastError());
      return false;
    }
    return true;
  }
  void Discard() override {
    if (!handle_.valid()) return;
    if (regular_) Empty(handle_.get());
    Forget();
    handle_.Close();
  }

 private:
  void Forget() {
    if (regular_) SetDirect(INVALID_HANDLE_VALUE, nullptr);
  }

  Handle handle_;
  bool regular_;
  std::string message_;
};

// What was at the output's path when the conversion began, checked again
// just before the temporary is put in its place.
struct Previous {
  bool exists = false;
  uint64_t volume = 0;
  uint64_t index = 0;
};

// Puts temporary in place of target only if target is still what it was:
// absent (then no file that appeared meanwhile is replaced), or the same
// file.  False with *error filled otherwise.
bool PutInPlace(const std::string& temporary, const std::string& target, const Previous& previous,
                const OutputRules& rules, std::string* error) {
  if (!previous.exists) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails if anything is there.
    if (MoveFileExA(temporary.c_str(), target.c_str(), 0)) return true;
    const DWORD code = GetLastError();
    *error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
                 ? "cannot create " + target + ": a file appeared there during the conversion; left as it is"
                 : "cannot create " + target + ": " + SystemMessage(code);
    return false;
  }
  Examined now;
  std::string reason;
  if (!Examine(target, &now, &reason) || !now.exists || !now.disk || now.volume != previous.volume ||
      now.index != previous.index) {
    *error = "cannot replace " + target + ": it was replaced or removed during the conversion; left as it is";
    return false;
  }
  if (!rules.allowedStarts.empty() && now.size > 0) {
    // Written over in place meanwhile (a copy keeps the file's identity):
    // what it holds now decides.
    Handle file(CreateFileA(target.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    std::string start(BytesJudged(rules), '\0');
    DWORD got = 0;
    if (!file.valid() || !ReadFile(file.get(), start.data(), static_cast<DWORD>(start.size()), &got, nullptr)) {
      *error = "cannot replace " + target + ": cannot read it to check that it still holds a feature file: " +
               SystemMessage(GetLastError()) + "; left as it is";
      return false;
    }
    start.resize(got);
    if (!BeginsAsAllowed(start, rules)) {
      *error = "cannot replace " + target + ": it was written over during the conversion and it does not hold a "
               "feature file (its first line does not begin with " + AllowedStartsText(rules) + "); left as it is";
      return false;
    }
  }
  if (!MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *error = "cannot replace " + target + ": " + SystemMessage(GetLastError());
    return false;
  }
  return true;
}

class TemporaryFile : public OutputFile {
 public:
  TemporaryFile(HANDLE handle, Temporary temporary, std::string target, Previous previous, OutputRules rules)
      : handle_(handle),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        previous_(previous),
        rules_(std::move(rules)) {
    SetTemporary(&temporary_);
  }
  ~TemporaryFile() override { Discard(); }
  bool Write(const char* data, size_t size, std::string* error) override {
    return WriteText(handle_.get(), data, size, error);
  }
  bool Commit(std::string* error) override {
    if (!handle_.Close()) {
      *error = SystemMessage(GetLastError());
      Remove();
      return false;
    }
    // Under the lock: once the console-event handler has run, nothing is
    // moved into place.
    AcquireSRWLockExclusive(&g_cleanupLock);
    const bool moved = PutInPlace(temporary_.path, target_, previous_, rules_, error);
    if (moved) {
      g_temporary = nullptr;
      temporary_.path.clear();
    }
    ReleaseSRWLockExclusive(&g_cleanupLock);
    if (!moved) {
      Remove();
      return false;
    }
    return true;
  }
  void Discard() override {
    handle_.Close();
    Remove();
  }

 private:
  void Remove() {
    if (temporary_.path.empty()) return;
    // Removed before it is forgotten: a console event in between removes
    // it again, which is harmless.
    DeleteTemporary(temporary_);
    SetTemporary(nullptr);
    temporary_.path.clear();
  }

  Handle handle_;
  Temporary temporary_;
  std::string target_;
  Previous previous_;
  OutputRules rules_;
};

// Creates a new temporary file beside target: ".<name>.brelvik-XXXXXX",
// or ".brelvik-XXXXXX" when the longer name would pass the path limit.
// Neither ends in ".csv" or ".bin", so a walk never takes a stale one for a
// recording.  Invalid handle, with the error code, when none can be made
// (ERROR_FILENAME_EXCED_RANGE, with *temporary the name that would not fit,
// when even the shorter name passes the limit).
HANDLE CreateTemporary(const std::string& target, std::string* temporary, DWORD* code) {
  const std::string_view base = BaseName(target);
  const std::string folder = target.substr(0, target.size() - base.size());
  std::string prefix = folder + "." + std::string(base) + ".brelvik-";
  if (prefix.size() + 6 > kLongestPath) prefix = folder + ".brelvik-";
  if (prefix.size() + 6 > kLongestPath) {
    *temporary = prefix + "XXXXXX";  // the name that would not fit
    *code = ERROR_FILENAME_EXCED_RANGE;
    return INVALID_HANDLE_VALUE;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = prefix + UniqueTag(GetCurrentProcessId(), GetTickCount64());
    // Shared for deletion, so that the console-event handler can remove it
    // while it is open.
    const HANDLE handle = CreateFileA(temporary->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    *code = GetLastError();
    if (*code != ERROR_FILE_EXISTS && *code != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// The path that a symbolic link at path finally names, in the form
// "C:\dir\name"; path itself when it is no link or cannot be resolved.
std::string FollowLink(const std::string& path) {
  Handle handle(CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr));
  if (!handle.valid()) return path;
  std::string final(MAX_PATH, '\0');
  DWORD length = GetFinalPathNameByHandleA(handle.get(), final.data(), static_cast<DWORD>(final.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= final.size()) {
    final.resize(length + 1);
    length = GetFinalPathNameByHandleA(handle.get(), final.data(), static_cast<DWORD>(final.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (length == 0 || length >= final.size()) return path;
  final.resize(length);
  // "\\?\C:\dir" is "C:\dir"; "\\?\UNC\server\share" is "\\server\share".
  if (final.rfind("\\\\?\\UNC\\", 0) == 0) {
    final = "\\\\" + final.substr(8);
  } else if (final.rfind("\\\\?\\", 0) == 0) {
    final = final.substr(4);
  }
  return final;
}

// A file open for reading; ReadFile on a file handle translates nothing.
class HandleInput : public InputFile {
 public:
  explicit HandleInput(HANDLE handle) : handle_(handle) {}

  bool Read(char* data, size_t size, size_t* got, std::string* error) override {
    // Fill the whole request unless the file ends: a pipe hands over its
    // data in pieces.
    size_t have = 0;
    while (have < size) {
      const DWORD want = size - have > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - have);
      DWORD n = 0;
      if (!ReadFile(handle_.get(), data + have, want, &n, nullptr)) {
        const DWORD code = GetLastError();
        // A pipe whose writer has closed it has simply ended.
        if (code == ERROR_BROKEN_PIPE) break;
        *got = have;
        *error = SystemMessage(code);
        return false;
      }
      if (n == 0) break;
      have += n;
    }
    *got = have;
    return true;
  }

  bool Seek(uint64_t offset, std::string* error) override {
    // SetFilePointerEx is not for pipes and consoles, whose position means
    // nothing (it may even report success there): only a file on a volume
    // can be positioned.
    if (GetFileType(handle_.get()) != FILE_TYPE_DISK) {
      *error = SystemMessage(ERROR_SEEK_ON_DEVICE);
      return false;
    }
    // An offset past the signed range is negative to the system, which
    // refuses it.
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_.get(), distance, nullptr, FILE_BEGIN)) {
      *error = SystemMessage(GetLastError());
      return false;
    }
    return true;
  }

  bool Examine(FileInfo* info, std::string* error) override {
    *info = FileInfo{};
    info->exists = true;
    if (GetFileType(handle_.get()) != FILE_TYPE_DISK) return true;
    BY_HANDLE_FILE_INFORMATION data;
    if (!GetFileInformationByHandle(handle_.get(), &data)) {
      *error = SystemMessage(GetLastError());
      return false;
    }
    info->directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->regular = !info->directory;
    info->size = Combine(data.nFileSizeHigh, data.nFileSizeLow);
    info->device = data.dwVolumeSerialNumber;
    info->inode = Combine(data.nFileIndexHigh, data.nFileIndexLow);
    return true;
  }

 private:
  Handle handle_;
};

// Whether the symbolic link or junction at path leads to a directory.  A
// link whose target is missing leads nowhere and is no directory; one whose
// target cannot be examined for another reason (a loop of links, no
// access, a path too long) is none either, and *error says why.
bool LeadsToDirectory(const std::string& path, std::string* error) {
  if (path.size() > kLongestPath) {
    *error = TooLong(path);
    return false;
  }
  Handle handle(CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr));
  if (!handle.valid()) {
    const DWORD code = GetLastError();
    if (!IsNotFound(code)) *error = SystemMessage(code);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle.get(), &info)) {
    *error = SystemMessage(GetLastError());
    return false;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The entry that FindFirstFileA or FindNextFileA found in dir.
DirectoryEntry EntryOf(const std::string& dir, const WIN32_FIND_DATAA& data) {
  DirectoryEntry entry{data.cFileName, false, {}};
  const DWORD attributes = data.dwFileAttributes;
  // For a reparse point, dwReserved0 holds its tag.  Links (symbolic links
  // and junctions) are judged by what they lead to; every other kind (such
  // as a cloud-file placeholder) by its own directory bit.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT)) {
    entry.isDirectory = LeadsToDirectory(JoinPath(dir, entry.name), &entry.error);
  } else {
    entry.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  return entry;
}

// Whether a directory is at path (links followed).
bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the standard stream is the file on a volume that what describes.
bool IsStream(HANDLE stream, const Examined& what) {
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE || GetFileType(stream) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(stream, &info)) {
    return info.dwVolumeSerialNumber == what.volume && Combine(info.nFileIndexHigh, info.nFileIndexLow) == what.index;
  }
  // A handle that the system cannot tell the volume of (Wine's for a file
  // that the parent opened, a handle without the right to read attributes):
  // its file ID, and the volume when known, the size and the time of the
  // last write when they can be read, must all agree.
  FILE_ID_INFO id;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(stream, FileIdInfo, &id, sizeof id) ||
      !GetFileInformationByHandleEx(stream, FileStandardInfo, &standard, sizeof standard)) {
    return false;
  }
  uint64_t low = 0, high = 0;
  static_assert(sizeof id.FileId.Identifier == 2 * sizeof low);
  std::memcpy(&low, id.FileId.Identifier, sizeof low);
  std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
  if (high != 0 || low != what.index) return false;
  if (id.VolumeSerialNumber != 0 && static_cast<DWORD>(id.VolumeSerialNumber) != what.volume) return false;
  if (static_cast<uint64_t>(standard.EndOfFile.QuadPart) != what.size) return false;
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(stream, FileBasicInfo, &basic, sizeof basic) &&
      static_cast<uint64_t>(basic.LastWriteTime.QuadPart) != what.lastWrite) {
    return false;
  }
  return true;
}

// STD_OUTPUT_HANDLE or STD_ERROR_HANDLE when the file on a volume that
// what describes is the program's own standard output or error (one
// redirected to a file), else 0.
DWORD StandardStreamOf(const Examined& what) {
  if (!what.exists || !what.disk || (what.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (IsStream(GetStdHandle(which), what)) return which;
  }
  return 0;
}

class WindowsFileSystem : public FileSystem {
 public:
  using FileSystem::Create;
  using FileSystem::Open;

  bool Stat(const std::string& path, FileInfo* info, std::string* error) override {
    *info = FileInfo{};
    Examined what;
    if (!Examine(path, &what, error)) return false;
    info->exists = what.exists;
    info->regular = what.disk && (what.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    info->directory = what.disk && (what.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->size = what.size;
    info->device = what.volume;
    info->inode = what.index;
    info->standardStream = StandardStreamOf(what) != 0;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    info->link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return true;
  }

  bool ReadPrefix(const std::string& path, size_t size, std::string* data, std::string* error) override {
    data->clear();
    if (path.size() > kLongestPath) {
      *error = TooLong(path);
      return false;
    }
    Handle handle(CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
      *error = SystemMessage(GetLastError());
      return false;
    }
    std::string buffer(size, '\0');
    size_t have = 0;
    while (have < size) {
      const DWORD want = size - have > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - have);
      DWORD got = 0;
      if (!ReadFile(handle.get(), buffer.data() + have, want, &got, nullptr)) {
        *error = SystemMessage(GetLastError());
        return false;
      }
      if (got == 0) break;
      have += got;
    }
    buffer.resize(have);
    *data = std::move(buffer);
    return true;
  }

  std::unique_ptr<InputFile> Open(const std::string& path, OpenMode mode, std::string* error) override {
    if (path.size() > kLongestPath) {
      *error = TooLong(path);
      return nullptr;
    }
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      *error = SystemMessage(GetLastError());
      return nullptr;
    }
    // Judged by what was opened: a pipe or a device put at the path after
    // the walk looked at it is refused, not waited on.
    if (mode == OpenMode::kRegularOnly && GetFileType(handle) != FILE_TYPE_DISK) {
      CloseHandle(handle);
      *error = "not a regular file (a pipe or a device)";
      return nullptr;
    }
    return std::make_unique<HandleInput>(handle);
  }

  bool ListDirectory(const std::string& dir, std::vector<DirectoryEntry>* entries,
                     std::string* error) override {
    entries->clear();
    // Every entry: the selector is matched by the caller, against the long
    // names alone.
    const std::string search = JoinPath(dir, "*");
    if (search.size() > kLongestPath) {
      *error = TooLong(search);
      return false;
    }
    WIN32_FIND_DATAA data;
    const HANDLE find = FindFirstFileA(search.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      // "*" finds nothing at all only in an empty folder that has no "."
      // and ".." either (the root of a drive): an empty listing, no error.
      if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) && DirectoryExists(dir)) return true;
      *error = SystemMessage(code);
      return false;
    }
    for (;;) {
      const std::string name = data.cFileName;
      if (name != "." && name != "..") entries->push_back(EntryOf(dir, data));
      if (!FindNextFileA(find, &data)) {
        const DWORD code = GetLastError();
        FindClose(find);
        if (code == ERROR_NO_MORE_FILES) break;
        *error = SystemMessage(code);
        entries->clear();
        return false;
      }
    }
    return true;
  }

  std::unique_ptr<OutputFile> Create(const std::string& path, const OutputRules& rules,
                                     std::string* error) override {
    Examined what;
    if (!Examine(path, &what, error)) return nullptr;
    if (what.exists && !what.disk && rules.defaultName) {
      *error = "it is not a regular file (a device or a pipe)";
      return nullptr;
    }
    if (what.exists && !what.disk) {
      // A device (NUL, CON) or a pipe: nothing to replace, write to it as it is.
      const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        *error = SystemMessage(GetLastError());
        return nullptr;
      }
      return std::make_unique<DirectFile>(handle, false, path);
    }
    if (what.exists && (what.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *error = "it is a directory";
      return nullptr;
    }
    if (const DWORD stream = StandardStreamOf(what)) {
      // The program's own standard output or error, redirected to a file:
      // written on after what the program printed, through a duplicate of
      // that handle, never replaced.
      std::fflush(nullptr);
      HANDLE duplicate = INVALID_HANDLE_VALUE;
      if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(stream), GetCurrentProcess(), &duplicate, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        *error = SystemMessage(GetLastError());
        return nullptr;
      }
      return std::make_unique<DirectFile>(duplicate, false, path);
    }
    if (what.exists && (what.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      *error = "the file is read-only";
      return nullptr;
    }
    // Through a link the file that it names is replaced, not the link.
    std::string target = path;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (what.exists && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      target = FollowLink(path);
      if (target.size() > kLongestPath) {
        *error = "it is a link to " + target + ", and " + TooLong(target);
        return nullptr;
      }
    }
    Previous previous;
    previous.exists = what.exists;
    previous.volume = what.volume;
    previous.index = what.index;
    Temporary temporary;
    DWORD code = 0;
    const HANDLE handle = CreateTemporary(target, &temporary.path, &code);
    if (handle != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(handle, &info)) {
        temporary.volume = info.dwVolumeSerialNumber;
        temporary.index = Combine(info.nFileIndexHigh, info.nFileIndexLow);
      }
      return std::make_unique<TemporaryFile>(handle, std::move(temporary), target, previous, rules);
    }
    if (code != ERROR_ACCESS_DENIED && code != ERROR_WRITE_PROTECT) {
      // A full disk, too many open files, a name past the limit: a
      // failure, and the previous file stays as it is.
      *error = "cannot make a temporary file beside it: " +
               (code == ERROR_FILENAME_EXCED_RANGE ? TooLong(temporary.path) : SystemMessage(code));
      return nullptr;
    }
    // The folder allows no new file: write in place, as creating the file
    // directly would, when the file itself may be written.  Opened as it
    // is, shared with no other writer (a second conversion of it fails
    // rather than mixing its rows in), checked under the rules through the
    // handle, and only then emptied.
    HANDLE direct = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    bool readable = direct != INVALID_HANDLE_VALUE;
    if (!readable && GetLastError() == ERROR_ACCESS_DENIED) {
      direct = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (direct == INVALID_HANDLE_VALUE) {
      *error = SystemMessage(GetLastError());
      return nullptr;
    }
    Handle held(direct);
    if (GetFileType(direct) != FILE_TYPE_DISK) {
      *error = "it is not a regular file (a device or a pipe)";
      return nullptr;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(direct, &size)) {
      *error = SystemMessage(GetLastError());
      return nullptr;
    }
    if (!rules.allowedStarts.empty() && size.QuadPart > 0) {
      std::string start(BytesJudged(rules), '\0');
      DWORD got = 0;
      if (!readable || !ReadFile(direct, start.data(), static_cast<DWORD>(start.size()), &got, nullptr)) {
        *error = "cannot read it to check that it holds a feature file";
        return nullptr;
      }
      start.resize(got);
      if (!BeginsAsAllowed(start, rules)) {
        *error = "it does not hold a feature file (its first line does not begin with " + AllowedStartsText(rules) +
                 ")";
        return nullptr;
      }
    }
    if (!Empty(direct)) {
      *error = SystemMessage(GetLastError());
      return nullptr;
    }
    auto file = std::make_unique<DirectFile>(direct, true, path);
    static_cast<void>(held.Release());
    return file;
  }
};

WindowsFileSystem g_windows;
FileSystem* g_current = nullptr;

}  // namespace

FileSystem* CurrentFileSystem() { return g_current ? g_current : &g_windows; }
void SetFileSystemForTesting(FileSystem* fs) { g_current = fs; }

void InstallInterruptCleanup() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// Files are reached through handles, never through the C library's
// descriptors 0 to 2: none can take a standard stream's place.
void ReserveStandardStreams() {}

}  // namespace platform
