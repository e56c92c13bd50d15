// Row formatting gives exactly printf's "%d" for the integers, and the
// research feature set's fixed-point texts (two decimals; seconds with up
// to six), digit for digit as printf writes the same whole numbers.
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

std::string Format64(int64_t v) {
  char buf[32];
  return std::string(buf, rowformat::AppendInt64(buf, v));
}

// Around every power of ten and the limits of 32 and 64 bits, and a large
// random sample.
std::vector<int64_t> Int64Values() {
  std::vector<int64_t> values = {0, INT64_MAX, INT64_MIN, INT64_MIN + 1, int64_t{UINT32_MAX}, int64_t{UINT32_MAX} + 1};
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10) {
    for (int64_t near : {power - 1, power, power + 1, 10 * power - 1, 10 * power, 10 * power + 1}) {
      values.push_back(near);
      values.push_back(-near);
    }
  }
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t r = rng();
    values.push_back(static_cast<int64_t>(r >> (r & 63)));  // every length of digits
    values.push_back(-static_cast<int64_t>(r >> (1 + (r & 62))));
  }
  return values;
}

TEST(RowFormat, Int64MatchesPrintf) {
  for (int64_t v : Int64Values()) {
    char expect[32];
    std::snprintf(expect, sizeof expect, "%lld", static_cast<long long>(v));
    ASSERT_EQ(Format64(v), expect) << v;
  }
}

std::string Hundredths(int64_t v) {
  char buf[32];
  return std::string(buf, rowformat::AppendHundredthsField(buf, v));
}

TEST(RowFormat, HundredthsWithTwoDecimals) {
  struct Case {
    int64_t hundredths;
    const char* text;
  };
  const Case cases[] = {
      {0, ",0.00"},        {1, ",0.01"},        {-1, ",-0.01"},   {-50, ",-0.50"},      {9987, ",99.87"},
      {10000, ",100.00"},  {-10000, ",-100.00"}, {18000, ",180.00"}, {-17999, ",-179.99"}, {99999, ",999.99"},
      {100000, ",1000.00"}, {INT64_MAX, ",92233720368547758.07"}, {INT64_MIN, ",-92233720368547758.08"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hundredths(c.hundredths), c.text) << c.hundredths;
  // Everything else: the integer part as "%lld" writes it, the point, two digits.
  for (int64_t v : Int64Values()) {
    const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    char expect[40];
    std::snprintf(expect, sizeof expect, ",%s%llu.%02llu", v < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    ASSERT_EQ(Hundredths(v), expect) << v;
  }
}

TEST(RowFormat, SecondsWithoutTrailingZeros) {
  struct Case {
    uint64_t whole;
    uint32_t micro;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, ",0"},
      {0, 20000, ",0.02"},
      {1, 500000, ",1.5"},
      {0, 33333, ",0.033333"},
      {0, 1, ",0.000001"},
      {12, 100, ",12.0001"},
      {59, 999999, ",59.999999"},
      {60, 0, ",60"},
      {1000, 10, ",1000.00001"},
      {UINT64_MAX, 123450, ",18446744073709551615.12345"},
  };
  for (const Case& c : cases) {
    char buf[40];
    EXPECT_EQ(std::string(buf, rowformat::AppendSecondsField(buf, c.whole, rowformat::FractionOf(c.micro))), c.text)
        << c.text;
  }
}

}  // namespace
