// Six characters for the name of a temporary file, different from call to
// call and from process to process.  Lower-case letters and digits only,
// so that two tags never differ by case alone on a file system that
// ignores it.
#ifndef BRELVIK_PLATFORM_UNIQUE_TAG_H_
#define BRELVIK_PLATFORM_UNIQUE_TAG_H_

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

// process: the process's id; clock: any value that moves with time.
inline std::string UniqueTag(uint64_t process, uint64_t clock) {
  static std::atomic<uint64_t> counter{0};
  uint64_t x = (process << 32) ^ clock ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  // splitmix64's finaliser spreads the bits over the whole word.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    tag.push_back(kDigits[x % 36]);
    x /= 36;
  }
  return tag;
}

}  // namespace platform

#endif  // BRELVIK_PLATFORM_UNIQUE_TAG_H_
