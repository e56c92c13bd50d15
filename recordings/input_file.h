// Opening a recording for reading: through the current file system, always
// as bytes (a 0x1A byte is no end of file, CR LF is handled by the reader),
// and never a directory.
#ifndef BRELVIK_RECORDINGS_INPUT_FILE_H_
#define BRELVIK_RECORDINGS_INPUT_FILE_H_

#include <memory>
#include <string>

#include "platform/file_system.h"

// The open file, or null with *error filled ("cannot open: <reason>").
// With kRegularOnly (a walk) anything but a regular file is refused, judged
// by what was opened, not by what the path named a moment before.
std::unique_ptr<platform::InputFile> OpenInput(const std::string& path, std::string* error,
                                               platform::OpenMode mode = platform::OpenMode::kAny);

#endif  // BRELVIK_RECORDINGS_INPUT_FILE_H_
