// A file system for tests that passes every call to the real one unless a
// fault has been set for it: any call can be made to fail with a chosen
// error, and reads and writes can fail part way.  Installed for its
// lifetime; the real file system is back when it is destroyed.
#ifndef BRELVIK_TESTS_FAULT_FILE_SYSTEM_H_
#define BRELVIK_TESTS_FAULT_FILE_SYSTEM_H_

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace testutil {

class FaultFileSystem : public platform::FileSystem {
 public:
  // A fault: calls on paths whose text contains `path` (every path when it
  // is empty) fail with `error` (an errno value; 0: no fault).
  struct Fault {
    int error = 0;
    std::string path;
    // Backslashes read as slashes in both texts: a fault set for "/sub"
    // hits a Windows path that ends in "\sub" too.
    bool Hits(const std::string& p) const {
      return error != 0 && Slashed(p).find(Slashed(path)) != std::string::npos;
    }
    static std::string Slashed(std::string text) {
      std::replace(text.begin(), text.end(), '\\', '/');
      return text;
    }
  };

  FaultFileSystem() : real_(platform::CurrentFileSystem()) { platform::SetFileSystemForTesting(this); }
  ~FaultFileSystem() override { platform::SetFileSystemForTesting(nullptr); }
  FaultFileSystem(const FaultFileSystem&) = delete;
  FaultFileSystem& operator=(const FaultFileSystem&) = delete;

  Fault stat, readPrefix, open, list, create;
  // Fails a read once readBudget bytes have been read; with ENOMEM the read
  // throws std::bad_alloc instead, as an allocation failing then would.
  Fault read;
  uint64_t readBudget = 0;
  Fault write;                      // fails a write once writeBudget bytes have been written
  uint64_t writeBudget = 0;
  Fault commit;

  bool Stat(const std::string& path, platform::FileInfo* info, std::string* error) override {
    if (stat.Hits(path)) return Fail(stat, error);
    return real_->Stat(path, info, error);
  }
  bool ReadPrefix(const std::string& path, size_t size, std::string* data, std::string* error) override {
    if (readPrefix.Hits(path)) return Fail(readPrefix, error);
    return real_->ReadPrefix(path, size, data, error);
  }
  using platform::FileSystem::Create;
  using platform::FileSystem::Open;

  std::unique_ptr<platform::InputFile> Open(const std::string& path, platform::OpenMode mode,
                                            std::string* error) override {
    if (open.Hits(path)) {
      Fail(open, error);
      return nullptr;
    }
    auto file = real_->Open(path, mode, error);
    if (!file || !read.Hits(path)) return file;
    return std::make_unique<FaultyInput>(std::move(file), this);
  }
  bool ListDirectory(const std::string& dir, std::vector<platform::DirectoryEntry>* entries,
                     std::string* error) override {
    if (list.Hits(dir)) return Fail(list, error);
    return real_->ListDirectory(dir, entries, error);
  }
  std::unique_ptr<platform::OutputFile> Create(const std::string& path, const platform::OutputRules& rules,
                                               std::string* error) override {
    if (create.Hits(path)) {
      Fail(create, error);
      return nullptr;
    }
    auto file = real_->Create(path, rules, error);
    if (!file || (!write.Hits(path) && !commit.Hits(path))) return file;
    return std::make_unique<FaultyOutput>(std::move(file), this, path);
  }

 private:
  static bool Fail(const Fault& fault, std::string* error) {
    *error = std::strerror(fault.error);
    return false;
  }

  class FaultyInput : public platform::InputFile {
   public:
    FaultyInput(std::unique_ptr<platform::InputFile> file, FaultFileSystem* fs) : file_(std::move(file)), fs_(fs) {}
    bool Read(char* data, size_t size, size_t* got, std::string* error) override {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(size, fs_->readBudget));
      *got = 0;
      if (n > 0) {
        if (!file_->Read(data, n, got, error)) return false;
        fs_->readBudget -= *got;
        if (*got < n) return true;  // the real end of the file
      }
      if (n < size) {
        if (fs_->read.error == ENOMEM) throw std::bad_alloc();
        return Fail(fs_->read, error);
      }
      return true;
    }
    bool Seek(uint64_t offset, std::string* error) override { return file_->Seek(offset, error); }
    bool Examine(platform::FileInfo* info, std::string* error) override { return file_->Examine(info, error); }

   private:
    std::unique_ptr<platform::InputFile> file_;
    FaultFileSystem* fs_;
  };

  class FaultyOutput : public platform::OutputFile {
   public:
    FaultyOutput(std::unique_ptr<platform::OutputFile> file, FaultFileSystem* fs, std::string path)
        : file_(std::move(file)), fs_(fs), path_(std::move(path)) {}
    bool Write(const char* data, size_t size, std::string* error) override {
      if (!fs_->write.Hits(path_)) return file_->Write(data, size, error);
      const size_t n = static_cast<size_t>(std::min<uint64_t>(size, fs_->writeBudget));
      fs_->writeBudget -= n;
      if (n > 0 && !file_->Write(data, n, error)) return false;
      if (n < size) return Fail(fs_->write, error);
      return true;
    }
    bool Commit(std::string* error) override {
      if (fs_->commit.Hits(path_)) {
        file_->Discard();
        return Fail(fs_->commit, error);
      }
      return file_->Commit(error);
    }
    void Discard() override { file_->Discard(); }

   private:
    std::unique_ptr<platform::OutputFile> file_;
    FaultFileSystem* fs_;
    std::string path_;
  };

  platform::FileSystem* real_;
};

}  // namespace testutil

#endif  // BRELVIK_TESTS_FAULT_FILE_SYSTEM_H_
