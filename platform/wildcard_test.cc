// The selector matcher, on both platforms' readings of case.
#include "platform/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* pattern;
  const char* name;
  bool exact;      // case-sensitive result
  bool anyCase;    // case-insensitive result
};

TEST(WildcardMatch, Table) {
  const Case cases[] = {
      {"*", "", true, true},
      {"*", ".hidden", true, true},
      {"*.csv", "walk01.csv", true, true},
      {"*.csv", "walk01.CSV", false, true},
      {"*.csv", "walk01.csv.bak", false, false},
      {"*.csv", ".csv", true, true},
      {"?", "a", true, true},
      {"?", "", false, false},
      {"?", "ab", false, false},
      {"w??k*", "walk01.csv", true, true},
      {"*1*", "longname.csv", false, false},  // no 8.3 short name matches
      {"*1*", "walk1.csv", true, true},
      {"a*b*c", "aXbYc", true, true},
      {"a*b*c", "aXbYcZ", false, false},
      {"a*b*c", "abcbc", true, true},
      {"**", "x", true, true},
      {"*a", "aaaa", true, true},
      {"*ab", "aaab", true, true},
      {"", "", true, true},
      {"", "a", false, false},
      {"ABC", "abc", false, true},
      {"[ab].bin", "a.bin", false, false},  // brackets are ordinary characters here
      {"[ab].bin", "[ab].bin", true, true},
      {"\xc4*", "\xc4x", true, true},        // bytes above 127 compare as they are
      {"\xc4*", "\xe4x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name, false), c.exact) << c.pattern << " " << c.name;
    EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name, true), c.anyCase) << c.pattern << " " << c.name;
  }
}

TEST(WildcardMatch, ManyStarsStayFast) {
  // Backtracking to the last star only: a pattern of many stars against a
  // long name that does not match ends at once rather than exponentially.
  const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b";
  const std::string name(4000, 'a');
  EXPECT_FALSE(platform::WildcardMatch(pattern, name, false));
}

}  // namespace
