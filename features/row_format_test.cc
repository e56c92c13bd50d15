// Row formatting gives exactly printf's "%d".
#include "features/row_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Format(int32_t v) {
  char buf[16];
  char* end = rowformat::AppendInt(buf, v);
  return std::string(buf, end);
}

TEST(RowFormat, MatchesPrintf) {
  std::vector<int32_t> values = {0, 1, -1, 9, 10, -10, 99, 100, 101, 999, 1000, 32767, -32768,
                                 123456789, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<int32_t>(rng()));
  for (int32_t v : values) {
    char expect[16];
    std::snprintf(expect, sizeof expect, "%d", v);
    ASSERT_EQ(Format(v), expect);
  }
}

TEST(RowFormat, MatchesPrintfAcrossEveryDigitCount) {
  // Every value with up to five digits, and each power of ten with its
  // neighbours: the boundaries between the ways a value is written.
  std::vector<int32_t> values;
  for (int32_t v = -100000; v <= 100000; ++v) values.push_back(v);
  for (int64_t power = 10; power <= INT32_MAX; power *= 10) {
    for (int64_t near = power - 2; near <= power + 2 && near <= INT32_MAX; ++near) {
      values.push_back(static_cast<int32_t>(near));
      values.push_back(static_cast<int32_t>(-near));
    }
  }
  for (int32_t v : values) {
    char expect[16];
    std::snprintf(expect, sizeof expect, "%d", v);
    ASSERT_EQ(Format(v), expect) << v;
    char field[32];
    ASSERT_EQ(std::string(field, rowformat::AppendField(field, v)), std::string(",") + expect) << v;
  }
}

}  // namespace
