// Opening recordings.
#include "recordings/input_file.h"

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

std::unique_ptr<platform::InputFile> OpenInput(const std::string& path, std::string* error, platform::OpenMode mode) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  platform::FileInfo info;
  std::string reason;
  if (!platform::CheckPathLength(path, &reason)) {
    *error = "cannot open: " + reason;
    return nullptr;
  }
  if (fs->Stat(path, &info, &reason) && info.directory) {
    *error = "cannot open: " + std::string(std::strerror(EISDIR));
    return nullptr;
  }
  std::unique_ptr<platform::InputFile> in = fs->Open(path, mode, &reason);
  if (!in) *error = "cannot open: " + reason;
  return in;
}
