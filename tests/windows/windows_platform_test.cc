// Tests of the Windows platform layer: files opened and read in binary
// through CreateFileA and ReadFile, directories listed whole through
// FindFirstFileA, selectors matched against long names only, the program's
// own path, file kinds and identity from GetFileInformationByHandle, and
// feature files written as text through a temporary file that replaces the
// output when complete and only if it is still what it was, or written on
// when they are the program's own standard output or error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "tests/test_util.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;
using platform::BaseName;
namespace fs = std::filesystem;

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A path of exactly `length` characters inside dir (which must be shorter).
std::string PathOfLength(const TempDir& dir, size_t length) {
  std::string path = dir.path().string() + "\\";
  path += std::string(length - path.size(), 'x');
  return path;
}

// The name that Windows gives path in 8.3 form (the long name itself when
// the file system keeps none apart).
std::string ShortName(const std::string& path) {
  char buffer[MAX_PATH];
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::string(BaseName(path));
  return std::string(BaseName(std::string(buffer, length)));
}

// The entries as "name" or "name/" for a directory, sorted.
std::vector<std::string> Marked(const std::vector<platform::DirectoryEntry>& entries) {
  std::vector<std::string> marked;
  for (const platform::DirectoryEntry& e : entries) marked.push_back(e.name + (e.isDirectory ? "/" : ""));
  std::sort(marked.begin(), marked.end());
  return marked;
}

// ---------------------------------------------------------------------------
// ListDirectory

// An entry as a listing should give it.
struct WantedEntry {
  const char* name;
  bool isDirectory;
};

struct ListCase {
  const char* pattern;
  std::vector<WantedEntry> want;
};

TEST(ListDirectoryTest, MatchesSortsByBytesAndMarksDirectories) {
  TempDir dir;
  for (const char* name : {"walk.csv", "B.csv", "_x.csv", "a.bin", ".hidden.csv"}) WriteFile(dir.file(name), "x");
  fs::create_directory(dir.path() / "sub.csv");
  fs::create_directory(dir.path() / "Sub");

  const ListCase cases[] = {
      // Byte order: '.' < 'B' < 'S' < '_' < 'a' < 's' < 'w'.
      {"*",
       {{".hidden.csv", false},
        {"B.csv", false},
        {"Sub", true},
        {"_x.csv", false},
        {"a.bin", false},
        {"sub.csv", true},
        {"walk.csv", false}}},
      {"*.csv", {{".hidden.csv", false}, {"B.csv", false}, {"_x.csv", false}, {"sub.csv", true}, {"walk.csv", false}}},
      {"w?lk.csv", {{"walk.csv", false}}},
      {"*.dat", {}},
  };
  for (const ListCase& c : cases) {
    std::vector<platform::DirectoryEntry> entries;
    std::string error;
    ASSERT_TRUE(platform::ListDirectory(dir.path().string(), c.pattern, &entries, &error)) << c.pattern << error;
    ASSERT_EQ(entries.size(), c.want.size()) << c.pattern;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].name, c.want[i].name) << c.pattern;
      EXPECT_EQ(entries[i].isDirectory, c.want[i].isDirectory) << c.pattern << " " << entries[i].name;
      EXPECT_EQ(entries[i].error, "") << c.pattern << " " << entries[i].name;
    }
  }
}

TEST(ListDirectoryTest, RelativeFolderSpelledWithEitherSeparator) {
  TempDir dir;
  fs::create_directories(dir.path() / "a" / "b");
  WriteFile(dir.file("a\\b\\walk.csv"), "x");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  for (const char* folder : {".\\a\\b", "a/b", ".\\a\\b\\"}) {
    std::vector<platform::DirectoryEntry> entries;
    std::string error;
    EXPECT_TRUE(platform::ListDirectory(folder, "*", &entries, &error)) << folder << error;
    ASSERT_EQ(entries.size(), 1u) << folder;
    EXPECT_EQ(entries[0].name, "walk.csv");
  }
  fs::current_path(before);
}

TEST(ListDirectoryTest, MissingFolderAndOverlongPatternAreErrors) {
  TempDir dir;
  std::vector<platform::DirectoryEntry> entries;
  std::string error;
  const std::string missing = dir.file("missing");
  EXPECT_FALSE(platform::ListDirectory(missing, "*", &entries, &error));
  EXPECT_NE(error.find("cannot read the directory " + missing), std::string::npos) << error;

  // The pattern "dir\*" is 260 characters long, one past the limit.
  const std::string deep = PathOfLength(dir, 258);
  error.clear();
  EXPECT_FALSE(platform::ListDirectory(deep, "*", &entries, &error));
  EXPECT_NE(error.find("260 characters long"), std::string::npos) << error;
  EXPECT_NE(error.find("MAX_PATH"), std::string::npos) << error;
}

TEST(ListDirectoryTest, SelectorsMatchLongNamesOnlyIgnoringCase) {
  // FindFirstFileA given the selector would match the 8.3 short names too:
  // longername.csv is LONGER~1.CSV on NTFS, which "*1*" and "*~*" match.
  TempDir dir;
  for (const char* name : {"longername.csv", "walk1.csv", "Walk2.CSV", "notes", "read.me.txt"}) {
    WriteFile(dir.file(name), "x");
  }
  const std::string shortName = ShortName(dir.file("longername.csv"));

  struct Case {
    std::string pattern;
    std::vector<std::string> want;  // in byte order
  };
  const Case cases[] = {
      {"*1*", {"walk1.csv"}},
      {"*~*", {}},
      {"*.csv", {"Walk2.CSV", "longername.csv", "walk1.csv"}},
      {"WALK?.CSV", {"Walk2.CSV", "walk1.csv"}},
      {"LONGERNAME.csv", {"longername.csv"}},
      {"*.*", {"Walk2.CSV", "longername.csv", "read.me.txt", "walk1.csv"}},  // a dot is a character
      {"*.c", {}},
      {shortName, shortName == "longername.csv" ? std::vector<std::string>{"longername.csv"}
                                                : std::vector<std::string>{}},
  };
  for (const Case& c : cases) {
    std::vector<platform::DirectoryEntry> entries;
    std::string error;
    ASSERT_TRUE(platform::ListDirectory(dir.path().string(), c.pattern, &entries, &error)) << c.pattern << error;
    std::vector<std::string> names;
    for (const platform::DirectoryEntry& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, c.want) << c.pattern;
  }
}

// ---------------------------------------------------------------------------
// FileSystem::ListDirectory: the whole listing, unfiltered and unsorted

TEST(FileSystemListingTest, EveryEntryButDotAndDotDot) {
  TempDir dir;
  for (const char* name : {"walk.csv", ".hidden", "B.TXT", "noending", "longername.csv"}) WriteFile(dir.file(name), "x");
  fs::create_directory(dir.path() / "sub");
  fs::create_directory(dir.path() / "x.csv");
  fs::create_directory(dir.path() / "sub" / "inner");
  WriteFile(dir.file("sub\\deep.csv"), "x");
  platform::FileSystem* fs = platform::CurrentFileSystem();

  std::vector<platform::DirectoryEntry> entries;
  std::string error;
  ASSERT_TRUE(fs->ListDirectory(dir.path().string(), &entries, &error)) << error;
  // Long names only, and nothing of the subfolders.
  EXPECT_EQ(Marked(entries), (std::vector<std::string>{".hidden", "B.TXT", "longername.csv", "noending", "sub/",
                                                       "walk.csv", "x.csv/"}));
  for (const platform::DirectoryEntry& e : entries) EXPECT_EQ(e.error, "") << e.name;

  ASSERT_TRUE(fs->ListDirectory(dir.file("sub"), &entries, &error)) << error;
  EXPECT_EQ(Marked(entries), (std::vector<std::string>{"deep.csv", "inner/"}));

  // An empty folder has an empty listing, and no error.
  entries.push_back({"stale", false, "stale error"});
  error.clear();
  ASSERT_TRUE(fs->ListDirectory(dir.file("sub\\inner"), &entries, &error)) << error;
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(error.empty()) << error;
}

TEST(FileSystemListingTest, FoldersThatCannotBeListedGiveTheReasonAlone) {
  TempDir dir;
  WriteFile(dir.file("file.csv"), "x");
  platform::FileSystem* fs = platform::CurrentFileSystem();
  struct Case {
    std::string dir;
    const char* reason;  // a text the error contains
  };
  const Case cases[] = {
      {dir.file("missing"), "(error "},
      {dir.file("missing\\deeper"), "(error "},
      {dir.file("file.csv"), "(error "},
      // "dir\*" of 259 characters may be searched: the folder is only missing.
      {PathOfLength(dir, 257), "(error "},
      // "dir\*" of 260 characters is one past the limit.
      {PathOfLength(dir, 258), "the path is 260 characters long; Windows allows at most 259 (MAX_PATH)"},
  };
  for (const Case& c : cases) {
    std::vector<platform::DirectoryEntry> entries{{"stale", false, "stale error"}};
    std::string error;
    EXPECT_FALSE(fs->ListDirectory(c.dir, &entries, &error)) << c.dir;
    EXPECT_TRUE(entries.empty()) << c.dir;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.dir << ": " << error;
    EXPECT_EQ(error.find("cannot read"), std::string::npos) << error;
  }
  // Only the search path is past the limit in the last case, not the folder.
  std::vector<platform::DirectoryEntry> entries;
  std::string error;
  EXPECT_FALSE(fs->ListDirectory(PathOfLength(dir, 257), &entries, &error));
  EXPECT_EQ(error.find("MAX_PATH"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------
// ExecutablePath

TEST(ExecutablePathTest, IsTheFullPathOfThisProgram) {
  std::string path, error;
  ASSERT_TRUE(platform::ExecutablePath(&path, &error)) << error;
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path[1], ':') << path;
  EXPECT_EQ(path[2], '\\') << path;
  EXPECT_TRUE(fs::path(path).filename() == "windows_platform_test.exe") << path;
  EXPECT_TRUE(fs::equivalent(path, fs::path(path))) << path;
}

// ---------------------------------------------------------------------------
// Stat

TEST(StatTest, IdentityIsTheSameForEverySpellingOfAPath) {
  TempDir dir;
  WriteFile(dir.file("walk.csv"), "12345");
  WriteFile(dir.file("other.csv"), "1");
  fs::create_directory(dir.path() / "sub");
  platform::FileSystem* fs = platform::CurrentFileSystem();

  platform::FileInfo walk;
  std::string error;
  ASSERT_TRUE(fs->Stat(dir.file("walk.csv"), &walk, &error)) << error;
  EXPECT_TRUE(walk.exists);
  EXPECT_TRUE(walk.regular);
  EXPECT_EQ(walk.size, 5u);
  // The C runtime's stat gives every file the inode 0: the file index is
  // what tells files apart.
  EXPECT_NE(walk.inode, 0u);

  for (const std::string& spelling :
       {dir.file("WALK.CSV"), dir.file("sub\\..\\walk.csv"), dir.path().string() + "/walk.csv"}) {
    platform::FileInfo same;
    ASSERT_TRUE(fs->Stat(spelling, &same, &error)) << spelling << error;
    EXPECT_TRUE(same.exists) << spelling;
    EXPECT_EQ(same.device, walk.device) << spelling;
    EXPECT_EQ(same.inode, walk.inode) << spelling;
  }

  platform::FileInfo other;
  ASSERT_TRUE(fs->Stat(dir.file("other.csv"), &other, &error)) << error;
  EXPECT_FALSE(other.device == walk.device && other.inode == walk.inode);

  platform::FileInfo sub, subDot;
  ASSERT_TRUE(fs->Stat(dir.file("sub"), &sub, &error)) << error;
  ASSERT_TRUE(fs->Stat(dir.file("sub\\."), &subDot, &error)) << error;
  EXPECT_TRUE(sub.exists);
  EXPECT_FALSE(sub.regular);
  EXPECT_EQ(sub.inode, subDot.inode);
  EXPECT_EQ(sub.device, subDot.device);
}

TEST(StatTest, TellsFilesFromDirectories) {
  TempDir dir;
  WriteFile(dir.file("walk.csv"), "12345");
  fs::create_directory(dir.path() / "x.csv");
  fs::create_directory(dir.path() / "sub");
  platform::FileSystem* fs = platform::CurrentFileSystem();
  struct Case {
    std::string path;
    bool exists, regular, directory;
  };
  const Case cases[] = {
      {dir.file("walk.csv"), true, true, false},
      {dir.file("x.csv"), true, false, true},  // a folder named like a recording
      {dir.file("X.CSV\\"), true, false, true},
      {dir.file("sub"), true, false, true},
      {dir.file("sub\\."), true, false, true},
      {dir.path().string(), true, false, true},
      {"NUL", true, false, false},
      {dir.file("missing"), false, false, false},
  };
  for (const Case& c : cases) {
    platform::FileInfo info;
    info.directory = !c.directory;
    std::string error;
    ASSERT_TRUE(fs->Stat(c.path, &info, &error)) << c.path << error;
    EXPECT_EQ(info.exists, c.exists) << c.path;
    EXPECT_EQ(info.regular, c.regular) << c.path;
    EXPECT_EQ(info.directory, c.directory) << c.path;
  }
}

TEST(StatTest, MissingDevicesAndOverlongPaths) {
  TempDir dir;
  platform::FileSystem* fs = platform::CurrentFileSystem();
  std::string error;

  WriteFile(dir.file("file.csv"), "x");
  for (const std::string& missing :
       {dir.file("missing.csv"), dir.file("missing\\walk.csv"), dir.file("file.csv\\walk.csv")}) {
    platform::FileInfo info;
    info.exists = true;
    EXPECT_TRUE(fs->Stat(missing, &info, &error)) << missing << error;
    EXPECT_FALSE(info.exists) << missing;
  }

  platform::FileInfo nul;
  ASSERT_TRUE(fs->Stat("NUL", &nul, &error)) << error;
  EXPECT_TRUE(nul.exists);
  EXPECT_FALSE(nul.regular);

  platform::FileInfo info;
  EXPECT_TRUE(fs->Stat(PathOfLength(dir, 259), &info, &error)) << error;
  error.clear();
  EXPECT_FALSE(fs->Stat(PathOfLength(dir, 260), &info, &error));
  EXPECT_NE(error.find("260 characters long"), std::string::npos) << error;
}

TEST(ReadPrefixTest, ReadsAtMostTheBytesAskedForInBinary) {
  TempDir dir;
  WriteFile(dir.file("f.csv"), std::string("ab\r\n\x1a" "cd", 7));
  platform::FileSystem* fs = platform::CurrentFileSystem();
  std::string data, error;
  ASSERT_TRUE(fs->ReadPrefix(dir.file("f.csv"), 6, &data, &error)) << error;
  EXPECT_EQ(data, std::string("ab\r\n\x1a" "c", 6));
  ASSERT_TRUE(fs->ReadPrefix(dir.file("f.csv"), 100, &data, &error)) << error;
  EXPECT_EQ(data.size(), 7u);
  EXPECT_FALSE(fs->ReadPrefix(dir.file("missing.csv"), 6, &data, &error));
  EXPECT_FALSE(error.empty());
}

// ---------------------------------------------------------------------------
// Open

// Reads from file until its end, size bytes at a time.
std::string ReadToEnd(platform::InputFile* file, size_t size) {
  std::string all, error;
  std::vector<char> buffer(size);
  for (;;) {
    size_t got = 0;
    EXPECT_TRUE(file->Read(buffer.data(), size, &got, &error)) << error;
    all.append(buffer.data(), got);
    if (got < size) return all;
  }
}

TEST(OpenTest, ReadsEveryByteAsItIsAndSeeksFromTheStart) {
  TempDir dir;
  // CR LF, a lone CR, Ctrl-Z and a zero byte are all data.
  std::string bytes("seqno\r\n1,2\r3\x1a" "4\0" "5\n", 17);
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  WriteFile(dir.file("f.bin"), bytes);
  platform::FileSystem* fs = platform::CurrentFileSystem();
  std::string error;
  std::unique_ptr<platform::InputFile> file = fs->Open(dir.file("f.bin"), &error);
  ASSERT_TRUE(file) << error;

  struct Step {
    uint64_t seek;  // where to seek first; kStay for nowhere
    size_t size;    // bytes asked for
    size_t from;    // where in bytes the result starts
    size_t got;     // bytes expected
  };
  constexpr uint64_t kStay = ~0ull;
  const size_t n = bytes.size();
  const Step steps[] = {
      {kStay, 7, 0, 7},        // "seqno\r\n"
      {kStay, 9, 7, 9},        // past the Ctrl-Z and the zero byte
      {kStay, 1000, 16, n - 16},  // fewer only at the end
      {kStay, 10, n, 0},       // nothing more
      {kStay, 10, n, 0},
      {2, 5, 2, 5},
      {0, n, 0, n},            // exactly the whole file
      {kStay, 1, n, 0},
      {n - 3, 10, n - 3, 3},
      {n + 100, 10, n, 0},     // past the end: nothing to read, no error
      {0, 0, 0, 0},
      {15, 1, 15, 1},          // the request after an empty one
  };
  for (const Step& step : steps) {
    if (step.seek != kStay) {
      ASSERT_TRUE(file->Seek(step.seek, &error)) << step.seek << error;
    }
    std::vector<char> buffer(step.size + 1, '#');
    size_t got = 12345;
    ASSERT_TRUE(file->Read(buffer.data(), step.size, &got, &error)) << error;
    ASSERT_EQ(got, step.got) << step.seek << " " << step.size;
    EXPECT_EQ(std::string(buffer.data(), got), bytes.substr(step.from, got)) << step.seek << " " << step.size;
    EXPECT_EQ(buffer[step.size], '#');  // nothing written past the request
  }
}

TEST(OpenTest, AFileThatAnotherProgramIsWritingCanBeRead) {
  TempDir dir;
  const std::string path = dir.file("live.csv");
  WriteFile(path, "seqno\n");
  // As a logger holds its recording open: for writing, sharing reads and
  // writes but not deletion.
  const HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  std::string error;
  std::unique_ptr<platform::InputFile> file = platform::CurrentFileSystem()->Open(path, &error);
  EXPECT_TRUE(file) << error;
  if (file) {
    EXPECT_EQ(ReadToEnd(file.get(), 4), "seqno\n");
  }
  CloseHandle(writer);
}

TEST(OpenTest, PathsThatCannotBeOpenedGiveTheReasonAlone) {
  TempDir dir;
  WriteFile(dir.file("file.csv"), "x");
  const std::string atLimit = PathOfLength(dir, 259);
  WriteFile(atLimit, "limit");
  platform::FileSystem* fs = platform::CurrentFileSystem();

  std::string error;
  std::unique_ptr<platform::InputFile> file = fs->Open(atLimit, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(ReadToEnd(file.get(), 100), "limit");

  struct Case {
    std::string path;
    const char* reason;  // a text the error contains
  };
  const Case cases[] = {
      {dir.file("missing.csv"), "(error 2)"},
      {dir.file("missing\\walk.csv"), "(error 3)"},
      {dir.file("file.csv\\walk.csv"), "(error "},
      {dir.path().string(), "(error "},  // a folder is no file to read
      {PathOfLength(dir, 260), "the path is 260 characters long; Windows allows at most 259 (MAX_PATH)"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(fs->Open(c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    EXPECT_EQ(error.find("cannot"), std::string::npos) << error;
  }
}

TEST(OpenTest, APipeIsReadWholeToItsEndAndCannotBePositioned) {
  const std::string name = "\\\\.\\pipe\\brelvik-test-" + std::to_string(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                         4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::string error;
  std::unique_ptr<platform::InputFile> file = platform::CurrentFileSystem()->Open(name, &error);
  ASSERT_TRUE(file) << error;

  // The writer hands the data over in three pieces and waits, after each,
  // until the reader has taken it all: one ReadFile cannot get more than one
  // piece, so a single read gets everything only by asking again.
  std::thread writer([server] {
    if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
    for (const char* piece : {"seqno\n", "1,0,0,8192,0,0,0\n", "2,0,0,8192,0,0,0\n"}) {
      DWORD written = 0;
      if (!::WriteFile(server, piece, static_cast<DWORD>(std::strlen(piece)), &written, nullptr)) break;
      if (!FlushFileBuffers(server)) break;
    }
    CloseHandle(server);  // the reader sees the end once it has read everything
  });

  std::vector<char> buffer(100);
  size_t got = 0;
  const bool read = file->Read(buffer.data(), buffer.size(), &got, &error);
  EXPECT_TRUE(read) << error;
  EXPECT_EQ(std::string(buffer.data(), got), "seqno\n1,0,0,8192,0,0,0\n2,0,0,8192,0,0,0\n");
  got = 1;
  EXPECT_TRUE(file->Read(buffer.data(), buffer.size(), &got, &error)) << error;
  EXPECT_EQ(got, 0u);
  error.clear();
  EXPECT_FALSE(file->Seek(0, &error));
  EXPECT_FALSE(error.empty());
  file.reset();  // a writer still waiting for the reader gives up now
  writer.join();
}

// ---------------------------------------------------------------------------
// Create

TEST(CreateTest, WritesTextThroughATemporaryThatReplacesTheOutput) {
  TempDir dir;
  const std::string out = dir.file("walk_JUX.csv");
  WriteFile(out, "old contents\n");
  platform::FileSystem* fs = platform::CurrentFileSystem();
  std::string error;
  std::unique_ptr<platform::OutputFile> file = fs->Create(out, &error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->Write("a,b\n1,2\n", 8, &error)) << error;
  ASSERT_TRUE(file->Write("\n", 1, &error)) << error;

  // Until the commit the output is untouched and the rows are in a
  // temporary beside it whose name a walk never takes for a recording.
  EXPECT_EQ(ReadFile(out), "old contents\n");
  const std::vector<std::string> during = Names(dir.path());
  ASSERT_EQ(during.size(), 2u);
  const std::string temporary = during[0];
  EXPECT_EQ(temporary.rfind(".walk_JUX.csv.brelvik-", 0), 0u) << temporary;

  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_EQ(ReadFile(out), "a,b\r\n1,2\r\n\r\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"walk_JUX.csv"});
}

TEST(CreateTest, DiscardLeavesThePreviousFileAndNoTemporary) {
  TempDir dir;
  const std::string out = dir.file("walk_JUX.csv");
  platform::FileSystem* fs = platform::CurrentFileSystem();
  std::string error;

  // Without a previous file, nothing is left at all.
  {
    std::unique_ptr<platform::OutputFile> file = fs->Create(out, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Write("x\n", 2, &error));
    file->Discard();
  }
  EXPECT_TRUE(Names(dir.path()).empty());

  WriteFile(out, "previous\n");
  {
    std::unique_ptr<platform::OutputFile> file = fs->Create(out, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->Write("x\n", 2, &error));
  }  // destroyed without a commit
  EXPECT_EQ(ReadFile(out), "previous\n");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"walk_JUX.csv"});
}

TEST(CreateTest, RefusesDirectoriesReadOnlyFilesAndOverlongPaths) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder_JUX.csv");
  const std::string readOnly = dir.file("ro_JUX.csv");
  WriteFile(readOnly, "keep\n");
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  platform::FileSystem* fs = platform::CurrentFileSystem();

  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {dir.file("folder_JUX.csv"), "directory"},
      {readOnly, "read-only"},
      {PathOfLength(dir, 260), "MAX_PATH"},
      {dir.file("missing\\walk_JUX.csv"), ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(fs->Create(c.path, &error)) << c.path;
    EXPECT_FALSE(error.empty()) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_EQ(ReadFile(readOnly), "keep\n");
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder_JUX.csv", "ro_JUX.csv"}));
}

TEST(CreateTest, OutputAtTheLengthLimitGoesThroughTheShorterTemporaryName) {
  // The output's name fits, ".<name>.brelvik-XXXXXX" would not: the
  // temporary is ".brelvik-XXXXXX", and the output is text all the same.
  TempDir dir;
  const std::string out = PathOfLength(dir, 259);
  platform::FileSystem* fs = platform::CurrentFileSystem();
  std::string error;
  std::unique_ptr<platform::OutputFile> file = fs->Create(out, &error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(file->Write("1\n2\n", 4, &error)) << error;
  const std::vector<std::string> during = Names(dir.path());
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind(".brelvik-", 0), 0u) << during[0];
  EXPECT_EQ(during[0].size(), 15u) << during[0];
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_EQ(ReadFile(out), "1\r\n2\r\n");
  EXPECT_EQ(Names(dir.path()).size(), 1u);
}

TEST(CreateTest, NoRoomForATemporaryIsAFailureThatKeepsThePreviousFile) {
  // A folder of 246 characters leaves no room for ".brelvik-XXXXXX" (the
  // temporary would have 262), though a short output name fits: that is no
  // reason to write in place and risk the previous file.
  TempDir dir;
  const std::string folder = PathOfLength(dir, 246);
  ASSERT_TRUE(fs::create_directory(folder));
  const std::string out = folder + "\\w_JUX.csv";
  ASSERT_EQ(out.size(), 256u);
  WriteFile(out, "previous\n");
  std::string error;
  EXPECT_FALSE(platform::CurrentFileSystem()->Create(out, &error));
  EXPECT_EQ(error,
            "cannot make a temporary file beside it: the path is 262 characters long; Windows allows at most 259 "
            "(MAX_PATH)");
  EXPECT_EQ(ReadFile(out), "previous\n");
  EXPECT_EQ(Names(folder), std::vector<std::string>{"w_JUX.csv"});
}

// What another program does to the output between Create and Commit.
struct MeddleCase {
  const char* what;
  bool existed;  // whether the output was there when it was created
  void (*meddle)(const std::string& out);
  bool committed;
  std::string error;  // the whole error when not committed, after the output's path
  const char* left;   // what the output holds afterwards; null: nothing is there
};

TEST(CreateTest, TheTemporaryIsPutInPlaceOnlyIfTheOutputIsStillWhatItWas) {
  const std::string appeared = ": a file appeared there during the conversion; left as it is";
  const std::string replaced = ": it was replaced or removed during the conversion; left as it is";
  const MeddleCase cases[] = {
      {"nothing, no output before", false, [](const std::string&) {}, true, "", "new\r\n"},
      {"nothing, an output before", true, [](const std::string&) {}, true, "", "new\r\n"},
      {"a file appears", false, [](const std::string& out) { WriteFile(out, "appeared\n"); }, false,
       "cannot create %" + appeared, "appeared\n"},
      {"renamed over by another file", true,
       [](const std::string& out) {
         WriteFile(out + ".other", "replacement\n");
         ASSERT_TRUE(MoveFileExA((out + ".other").c_str(), out.c_str(), MOVEFILE_REPLACE_EXISTING));
       },
       false, "cannot replace %" + replaced, "replacement\n"},
      {"removed", true, [](const std::string& out) { ASSERT_TRUE(DeleteFileA(out.c_str())); }, false,
       "cannot replace %" + replaced, nullptr},
      // Still the same file, whatever it holds now: it is replaced.
      {"written on in place", true, [](const std::string& out) { WriteFile(out, "rewritten\n"); }, true, "",
       "new\r\n"},
  };
  for (const MeddleCase& c : cases) {
    TempDir dir;
    const std::string out = dir.file("walk_JUX.csv");
    if (c.existed) WriteFile(out, "previous\n");
    platform::FileSystem* fs = platform::CurrentFileSystem();
    std::string error;
    std::unique_ptr<platform::OutputFile> file = fs->Create(out, &error);
    ASSERT_TRUE(file) << c.what << ": " << error;
    ASSERT_TRUE(file->Write("new\n", 4, &error)) << c.what << ": " << error;
    c.meddle(out);
    EXPECT_EQ(file->Commit(&error), c.committed) << c.what << ": " << error;
    if (!c.committed) {
      std::string want = c.error;
      want.replace(want.find('%'), 1, out);
      EXPECT_EQ(error, want) << c.what;
    }
    if (c.left) {
      EXPECT_EQ(ReadFile(out), c.left) << c.what;
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"walk_JUX.csv"}) << c.what;  // no temporary left
    } else {
      EXPECT_TRUE(Names(dir.path()).empty()) << c.what;
    }
  }
}

// Under rules: an output still replaced only while it holds a feature file
// when the rename comes (a recording copied over it keeps its identity).
TEST(CreateTest, RulesAreCheckedAgainJustBeforeTheReplacement) {
  const std::string header = "seqno,accX";
  struct Case {
    const char* what;
    const char* meddled;  // written over the output in place; null: left alone
    bool committed;
  };
  const Case cases[] = {{"left alone", nullptr, true},
                        {"another feature file", "seqno,accX,other\n", true},
                        {"emptied", "", true},
                        {"a recording copied over it", "t,ax\n0.1,0,0,1\n", false}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string out = dir.file("walk_JUX.csv");
    WriteFile(out, header + "\nprevious\n");
    platform::OutputRules rules;
    rules.allowedStarts = {header};
    std::string error;
    std::unique_ptr<platform::OutputFile> file = platform::CurrentFileSystem()->Create(out, rules, &error);
    ASSERT_TRUE(file) << c.what << ": " << error;
    ASSERT_TRUE(file->Write("seqno,accX\nnew\n", 15, &error)) << error;
    if (c.meddled) WriteFile(out, c.meddled);
    EXPECT_EQ(file->Commit(&error), c.committed) << c.what << ": " << error;
    EXPECT_EQ(ReadFile(out), c.committed ? "seqno,accX\r\nnew\r\n" : c.meddled) << c.what;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"walk_JUX.csv"}) << c.what;
  }
}

// An output nobody named is never a device; a walk never reads one.
TEST(CreateTest, DefaultOutputIsNeverADeviceAndAWalkReadsNone) {
  platform::OutputRules rules;
  rules.defaultName = true;
  std::string error;
  EXPECT_FALSE(platform::CurrentFileSystem()->Create("NUL", rules, &error));
  EXPECT_EQ(error, "it is not a regular file (a device or a pipe)");
  EXPECT_FALSE(platform::CurrentFileSystem()->Open("NUL", platform::OpenMode::kRegularOnly, &error));
  EXPECT_EQ(error, "not a regular file (a pipe or a device)");
  EXPECT_TRUE(platform::CurrentFileSystem()->Open("NUL", platform::OpenMode::kAny, &error)) << error;
}

TEST(CreateTest, DevicesAreWrittenDirectly) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  std::string error;
  std::unique_ptr<platform::OutputFile> file = fs->Create("NUL", &error);
  ASSERT_TRUE(file) << error;
  EXPECT_TRUE(file->Write("a\n", 2, &error)) << error;
  EXPECT_TRUE(file->Commit(&error)) << error;
}

TEST(CreateTest, AFolderMovedDuringTheConversionKeepsNoTemporary) {
  // The temporary went with its folder: it is found by its file ID and
  // removed where it is now, whether the output is committed (which fails:
  // the output's folder is gone) or discarded.
  struct Case {
    bool previous;  // a feature file was there before
    bool commit;    // committed rather than discarded
  };
  const Case cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  platform::FileSystem* fs = platform::CurrentFileSystem();
  for (const Case& c : cases) {
    const std::string label = std::string(c.previous ? "replacing" : "new") + (c.commit ? ", committed" : ", discarded");
    TempDir dir;
    ASSERT_TRUE(fs::create_directory(dir.path() / "sub"));
    const std::string out = dir.file("sub\\walk_JUX.csv");
    if (c.previous) WriteFile(out, "previous\n");
    std::string error;
    std::unique_ptr<platform::OutputFile> file = fs->Create(out, &error);
    ASSERT_TRUE(file) << label << ": " << error;
    ASSERT_TRUE(file->Write("new\n", 4, &error)) << error;
    ASSERT_TRUE(MoveFileExA(dir.file("sub").c_str(), dir.file("moved").c_str(), 0)) << label;
    if (c.commit) {
      EXPECT_FALSE(file->Commit(&error)) << label;
      EXPECT_EQ(error.rfind("cannot ", 0), 0u) << label << ": " << error;
    } else {
      file->Discard();
    }
    EXPECT_EQ(Names(dir.path() / "moved"), c.previous ? std::vector<std::string>{"walk_JUX.csv"}
                                                       : std::vector<std::string>{})
        << label;
    if (c.previous) {
      EXPECT_EQ(ReadFile(dir.path() / "moved" / "walk_JUX.csv"), "previous\n") << label;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "sub")) << label;
  }
}

// ---------------------------------------------------------------------------
// The program's own standard output and error

// Puts handle in place of a standard handle while it lives.
class StandardHandleSwap {
 public:
  StandardHandleSwap(DWORD which, HANDLE handle) : which_(which), previous_(GetStdHandle(which)) {
    SetStdHandle(which_, handle);
  }
  ~StandardHandleSwap() { SetStdHandle(which_, previous_); }
  StandardHandleSwap(const StandardHandleSwap&) = delete;
  StandardHandleSwap& operator=(const StandardHandleSwap&) = delete;

 private:
  DWORD which_;
  HANDLE previous_;
};

TEST(StandardStreamTest, AnOutputThatIsTheProgramsOwnStreamIsWrittenOnNeverReplaced) {
  struct Case {
    DWORD which;
    DWORD access;  // how the file was opened as the stream
  };
  const Case cases[] = {
      {STD_OUTPUT_HANDLE, GENERIC_READ | GENERIC_WRITE},
      {STD_OUTPUT_HANDLE, GENERIC_WRITE},
      {STD_ERROR_HANDLE, GENERIC_WRITE},
      {STD_ERROR_HANDLE, FILE_APPEND_DATA | SYNCHRONIZE},
  };
  platform::FileSystem* fs = platform::CurrentFileSystem();
  for (const Case& c : cases) {
    const std::string label = std::string(c.which == STD_OUTPUT_HANDLE ? "stdout" : "stderr") + " access " +
                              std::to_string(static_cast<unsigned long>(c.access));
    TempDir dir;
    const std::string out = dir.file("own.txt");
    const std::string twin = dir.file("twin.txt");  // the same size and contents, another file
    WriteFile(out, "printed\n");
    WriteFile(twin, "printed\n");
    platform::FileInfo before;
    std::string error;
    ASSERT_TRUE(fs->Stat(out, &before, &error)) << error;
    EXPECT_FALSE(before.standardStream) << label;

    const HANDLE stream = CreateFileA(out.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(stream, INVALID_HANDLE_VALUE) << label;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    SetFilePointerEx(stream, zero, nullptr, FILE_END);  // after what the program printed
    {
      StandardHandleSwap swap(c.which, stream);
      platform::FileInfo info, other;
      ASSERT_TRUE(fs->Stat(out, &info, &error)) << error;
      ASSERT_TRUE(fs->Stat(twin, &other, &error)) << error;
      EXPECT_TRUE(info.standardStream) << label;
      EXPECT_TRUE(info.regular) << label;
      EXPECT_FALSE(other.standardStream) << label;

      std::unique_ptr<platform::OutputFile> file = fs->Create(out, &error);
      ASSERT_TRUE(file) << label << ": " << error;
      EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"own.txt", "twin.txt"})) << label;  // no temporary
      ASSERT_TRUE(file->Write("a,b\n", 4, &error)) << error;
      ASSERT_TRUE(file->Commit(&error)) << error;
      EXPECT_EQ(ReadFile(out), "printed\na,b\r\n") << label;

      // Discarded, what was written to a stream stays: only a file written
      // in place by itself is emptied.
      file = fs->Create(out, &error);
      ASSERT_TRUE(file) << label << ": " << error;
      ASSERT_TRUE(file->Write("c\n", 2, &error)) << error;
      file->Discard();
      EXPECT_EQ(ReadFile(out), "printed\na,b\r\nc\r\n") << label;

      platform::FileInfo after;
      ASSERT_TRUE(fs->Stat(out, &after, &error)) << error;
      EXPECT_EQ(after.inode, before.inode) << label;  // the same file, not a replacement
      EXPECT_EQ(after.device, before.device) << label;
    }
    CloseHandle(stream);
    platform::FileInfo restored;
    ASSERT_TRUE(fs->Stat(out, &restored, &error)) << error;
    EXPECT_FALSE(restored.standardStream) << label;
  }
}

}  // namespace
