// Writing to a descriptor on POSIX systems, shared by the file system and
// the worker processes.
#ifndef BRELVIK_PLATFORM_DESCRIPTORS_POSIX_H_
#define BRELVIK_PLATFORM_DESCRIPTORS_POSIX_H_

#include <cstddef>
#include <string>

namespace platform {

// Writes all size bytes of data to fd, however many calls it takes.  False
// with *error filled, and errno as the failed write left it, on an error.
bool WriteAll(int fd, const char* data, size_t size, std::string* error);

}  // namespace platform

#endif  // BRELVIK_PLATFORM_DESCRIPTORS_POSIX_H_
