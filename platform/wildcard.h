// The wildcard matcher of file selectors where the system offers none that
// reads names alone: "*" matches any run of characters (none included), "?"
// any one character, every other character itself.
#ifndef BRELVIK_PLATFORM_WILDCARD_H_
#define BRELVIK_PLATFORM_WILDCARD_H_

#include <string_view>

namespace platform {

// Whether name matches pattern whole.  With ignoreCase, the ASCII letters
// match either case, as Windows compares file names.
bool WildcardMatch(std::string_view pattern, std::string_view name, bool ignoreCase);

}  // namespace platform

#endif  // BRELVIK_PLATFORM_WILDCARD_H_
