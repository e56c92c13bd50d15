// The parts of a message between the program and its worker processes:
// each text with its length before it (eight bytes, in the machine's
// order: both ends are the same program on the same machine).
#ifndef BRELVIK_PLATFORM_MESSAGE_PARTS_H_
#define BRELVIK_PLATFORM_MESSAGE_PARTS_H_

#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

inline void AppendPart(std::string* to, const std::string& text) {
  const uint64_t size = text.size();
  to->append(reinterpret_cast<const char*>(&size), sizeof size);
  to->append(text);
}

// The next part of from, at *at, into *text; false when the message is cut
// short.
inline bool TakePart(const std::string& from, size_t* at, std::string* text) {
  uint64_t size = 0;
  if (from.size() < *at || from.size() - *at < sizeof size) return false;
  std::memcpy(&size, from.data() + *at, sizeof size);
  *at += sizeof size;
  if (from.size() - *at < size) return false;
  text->assign(from, *at, static_cast<size_t>(size));
  *at += static_cast<size_t>(size);
  return true;
}

}  // namespace platform

#endif  // BRELVIK_PLATFORM_MESSAGE_PARTS_H_
