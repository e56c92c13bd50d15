// Decimal formatting of the integers of a feature-file row, written straight
// into the output buffer (the same digits as printf's "%d"), and of the
// research feature set's fixed-point values: whole numbers of hundredths
// written with two decimals, and seconds with up to six.  Every text comes
// from integer arithmetic alone.
//
// AppendInt may write up to kMaxIntChars bytes at out whatever the value:
// the bytes past the end it returns are scratch, overwritten by what comes
// next.  The same holds for every other Append function and its own
// longest text.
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

// 0 to 999 hundredths as "d.dd", four bytes each.
struct SmallHundredths {
  char text[1000][4];
};

constexpr SmallHundredths MakeSmallHundredths() {
  SmallHundredths t{};
  for (int v = 0; v < 1000; ++v) {
    t.text[v][0] = static_cast<char>('0' + v / 100);
    t.text[v][1] = '.';
    t.text[v][2] = static_cast<char>('0' + v / 10 % 10);
    t.text[v][3] = static_cast<char>('0' + v % 10);
  }
  return t;
}

inline constexpr SmallHundredths kSmallHundredths = MakeSmallHundredths();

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

// The longest text AppendInt64 writes: "-9223372036854775808".
inline constexpr int kMaxInt64Chars = 20;

// The digits of a 64-bit v, without a sign.
inline char* AppendDigits64(char* out, uint64_t v) {
  if (v <= UINT32_MAX) return AppendDigits(out, static_cast<uint32_t>(v));
  char digits[20];
  int count = 0;
  while (v != 0) {
    digits[19 - count] = static_cast<char>('0' + v % 10);
    v /= 10;
    ++count;
  }
  std::memcpy(out, digits + 20 - count, static_cast<size_t>(count));
  return out + count;
}

inline char* AppendInt64(char* out, int64_t value) {
  uint64_t v = static_cast<uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    v = 0u - v;
  }
  return AppendDigits64(out, v);
}

// The longest text AppendHundredthsField writes: a comma, a sign, 17
// digits, the point and two decimals.
inline constexpr int kMaxHundredthsFieldChars = 22;

// ",<hundredths / 100>" with exactly two decimals: 9987 as ",99.87", -50 as
// ",-0.50", 0 as ",0.00".  Most values of a row lie within +-9.99 (the
// differences, small angles and rates): those are copied whole from a
// table; most others within +-999.99: their whole part is copied from the
// table of small numbers, with its comma, or after the comma and the sign.
inline char* AppendHundredthsField(char* out, int64_t hundredths) {
  const bool negative = hundredths < 0;
  uint64_t v = static_cast<uint64_t>(hundredths);
  if (negative) v = 0u - v;
  if (v < 1000) {
    out[0] = ',';
    out[1] = '-';
    char* const digits = out + 1 + (negative ? 1 : 0);
    std::memcpy(digits, detail::kSmallHundredths.text[v], 4);
    return digits + 4;
  }
  if (v < 100000) {
    const uint32_t small = static_cast<uint32_t>(v);
    const char* entry = detail::kSmallNumbers.text[small / 100];
    if (negative) {
      out[0] = ',';
      out[1] = '-';
      std::memcpy(out + 2, entry + 1, 4);
      out += entry[7] + 1;
    } else {
      std::memcpy(out, entry, 8);
      out += entry[7];
    }
    *out = '.';
    detail::PutPair(out + 1, small % 100);
    return out + 3;
  }
  *out++ = ',';
  if (negative) *out++ = '-';
  out = AppendDigits64(out, v / 100);
  *out++ = '.';
  detail::PutPair(out, static_cast<uint32_t>(v % 100));
  return out + 2;
}

// The decimals of a time: the point and up to six digits, without their
// trailing zeros, or nothing for a whole second; the length in the last of
// eight bytes, so that one eight-byte copy writes any of them.
struct Fraction {
  char text[8];
};

// The decimals of micro millionths (0 to 999999).
inline Fraction FractionOf(uint32_t micro) {
  Fraction f{};
  if (micro == 0) return f;
  f.text[0] = '.';
  detail::PutPair(f.text + 1, micro / 10000);
  detail::PutPair(f.text + 3, micro / 100 % 100);
  detail::PutPair(f.text + 5, micro % 100);
  int length = 7;
  while (f.text[length - 1] == '0') --length;  // stops at a digit: micro is not 0
  f.text[7] = static_cast<char>(length);
  return f;
}

// The longest text AppendSecondsField writes: a comma, a sign, 20 digits
// and the eight bytes of the decimals.
inline constexpr int kMaxSecondsFieldChars = 30;

// ",<whole><decimals>": "0", "0.02", "1.5", "0.033333"; with a "-" before
// the whole seconds when negative.
inline char* AppendSecondsField(char* out, uint64_t whole, const Fraction& decimals, bool negative = false) {
  *out++ = ',';
  if (negative) *out++ = '-';
  out = AppendDigits64(out, whole);
  std::memcpy(out, decimals.text, 8);
  return out + decimals.text[7];
}

}  // namespace rowformat

#endif  // BRELVIK_FEATURES_ROW_FORMAT_H_
