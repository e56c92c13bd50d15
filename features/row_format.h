// Decimal formatting of the integers of a feature-file row, written straight
// into the output buffer (the same digits as printf's "%d").
//
// AppendInt may write up to kMaxIntChars bytes at out whatever the value:
// the bytes past the end it returns are scratch, overwritten by what comes
// next.
#ifndef BRELVIK_FEATURES_ROW_FORMAT_H_
#define BRELVIK_FEATURES_ROW_FORMAT_H_

#include <cstdint>
#include <cstring>

namespace rowformat {

// The longest text AppendInt writes: "-2147483648".
inline constexpr int kMaxIntChars = 11;

namespace detail {

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two digits, 00 to 99, copied as one unit.
inline void PutPair(char* out, uint32_t pair) { std::memcpy(out, kPairs + pair * 2, 2); }

// 0 to 999 as a field: a comma, the digits, and the field's length in the
// last of eight bytes, so that one eight-byte copy writes any of them.
struct SmallNumbers {
  char text[1000][8];
};

constexpr SmallNumbers MakeSmallNumbers() {
  SmallNumbers t{};
  for (int v = 0; v < 1000; ++v) {
    const int count = v < 10 ? 1 : v < 100 ? 2 : 3;
    t.text[v][0] = ',';
    for (int i = count, rest = v; i >= 1; --i, rest /= 10) t.text[v][i] = static_cast<char>('0' + rest % 10);
    t.text[v][7] = static_cast<char>(1 + count);
  }
  return t;
}

inline constexpr SmallNumbers kSmallNumbers = MakeSmallNumbers();

}  // namespace detail

// The digits of v, without a sign.  Most values of a row (differences,
// angles, counters, magnitudes in hundredths of a g) have one to four digits:
// those are written without counting or dividing in a loop, up to 999 with
// one copy from a table.
inline char* AppendDigits(char* out, uint32_t v) {
  using detail::PutPair;
  if (v < 1000) {
    const char* entry = detail::kSmallNumbers.text[v];
    std::memcpy(out, entry + 1, 4);
    return out + (entry[7] - 1);
  }
  if (v < 10000) {
    PutPair(out, v / 100);
    PutPair(out + 2, v % 100);
    return out + 4;
  }
  // Five digits or more: count them, then write pairs from the last digit
  // backwards.
  int digits = 5;
  for (uint32_t limit = 100000; digits < 10 && v >= limit; limit *= 10) ++digits;
  char* const end = out + digits;
  char* d = end;
  while (v >= 100) {
    d -= 2;
    PutPair(d, v % 100);
    v /= 100;
  }
  if (v >= 10) {
    PutPair(d - 2, v);
  } else {
    d[-1] = static_cast<char>('0' + v);
  }
  return end;
}

inline char* AppendInt(char* out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    v = 0u - v;
  }
  return AppendDigits(out, v);
}

// ",<value>"; may write up to 1 + kMaxIntChars bytes at out, like AppendInt.
inline char* AppendField(char* out, int32_t value) {
  if (value >= 0 && value < 1000) {
    const char* entry = detail::kSmallNumbers.text[value];
    std::memcpy(out, entry, 8);
    return out + entry[7];
  }
  *out++ = ',';
  return AppendInt(out, value);
}

}  // namespace rowformat

#endif  // BRELVIK_FEATURES_ROW_FORMAT_H_
