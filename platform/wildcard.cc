// Matching with "*" and "?" in linear space and, with the usual
// backtracking to the last star only, in time proportional to the product
// of the two lengths at worst.
#include "platform/wildcard.h"

#include <cstddef>

namespace platform {
namespace {

char Fold(char c, bool ignoreCase) { return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name, bool ignoreCase) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos;  // position in pattern after the last "*"
  size_t resume = 0;                     // where in name that star's run ends
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || Fold(pattern[p], ignoreCase) == Fold(name[n], ignoreCase))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Let the last star take one more character and try again.
      p = star;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace platform
