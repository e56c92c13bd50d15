// Number conversions of text fields, fed piece by piece so that a field of
// any length is converted with bounded memory.  They never depend on the
// locale and never overflow.
//
// IntegerField: leading white space, an optional sign, decimal digits up to
// the first other character; no digits gives 0; values beyond the signed
// 32-bit range saturate at the nearest limit.
//
// RealField: leading white space, an optional sign, decimal digits with an
// optional point and an optional exponent, as a C library reads a decimal
// real, correctly rounded to double (+-infinity or +-0 beyond its range).  No hexadecimal, no "inf", no "nan":
// text without a leading decimal number gives 0.
//
// Both say where the number stopped, so that a reader can judge what
// follows it in its field, and whether the field held nothing but white
// space.
#ifndef BRELVIK_RECORDINGS_NUMBER_FIELDS_H_
#define BRELVIK_RECORDINGS_NUMBER_FIELDS_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace numbers {

inline bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');  // \t \n \v \f \r
}
inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The value modulo 65536, taken as a signed 16-bit number.
inline int16_t Low16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

class IntegerField {
 public:
  void Reset() {
    state_ = kSpace;
    negative_ = false;
    magnitude_digits_ = false;
    magnitude_ = 0;
  }

  // Feeds the next characters of the field.  Returns the first character
  // that is not part of the number once the conversion has stopped (the
  // rest of the field cannot change the value), or null when every
  // character was taken and the number may go on.
  const char* Feed(const char* p, const char* end) {
    while (p < end) {
      const char c = *p;
      if (state_ == kDigits) {
        if (!IsDigit(c)) {
          state_ = kDone;
          return p;
        }
        // Saturate once past 2^31: nothing beyond it is representable.
        if (magnitude_ <= kLimit) magnitude_ = magnitude_ * 10 + (c - '0');
        ++p;
        continue;
      }
      if (state_ == kDone) return p;
      if (state_ == kSpace && IsSpace(c)) {
        ++p;
      } else if (state_ == kSpace && (c == '+' || c == '-')) {
        negative_ = c == '-';
        state_ = kSign;
        ++p;
      } else if (IsDigit(c)) {
        state_ = kDigits;
        magnitude_digits_ = true;
      } else {
        state_ = kDone;
        return p;
      }
    }
    return nullptr;
  }

  // Whether a digit led the field (else its value is 0).
  bool HasDigits() const { return state_ == kDigits || (state_ == kDone && magnitude_digits_); }
  // Whether everything fed so far was white space.
  bool Blank() const { return state_ == kSpace; }

  int32_t Value() const {
    if (negative_) return magnitude_ >= kLimit ? INT32_MIN : static_cast<int32_t>(-magnitude_);
    return magnitude_ >= kLimit ? INT32_MAX : static_cast<int32_t>(magnitude_);
  }

 private:
  static constexpr int64_t kLimit = int64_t{1} << 31;
  enum State : uint8_t { kSpace, kSign, kDigits, kDone };
  State state_ = kSpace;
  bool negative_ = false;
  bool magnitude_digits_ = false;
  int64_t magnitude_ = 0;
};

// The powers of ten that a double holds exactly.
inline constexpr double kExactPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

class RealField {
 public:
  void Reset();
  // As IntegerField::Feed.  An exponent mark, or a mark and a sign, that no
  // digit follows is not part of the number: the characters after the
  // number begin with it (PartialExponent).
  const char* Feed(const char* p, const char* end);
  // Whether a decimal number led the field (else its value is 0).
  bool HasNumber() const { return haveMantissa_; }
  // Whether everything fed so far was white space.
  bool Blank() const { return state_ == kSpace; }
  // Whether an exponent mark (and sign) without digits followed the number.
  bool PartialExponent() const { return partialExponent_ || state_ == kExpMark || state_ == kExpSign; }
  // The value, correctly rounded; beyond the double range +-infinity or +-0.
  double Value() const;

 private:
  // Decimal digits beyond this many significant ones cannot change the
  // rounding to double except through whether any of them is non-zero.
  static constexpr int kMaxDigits = 800;
  enum State : uint8_t { kSpace, kSign, kInteger, kFraction, kExpMark, kExpSign, kExpDigits, kDone };
  State state_ = kSpace;
  bool negative_ = false;
  bool haveMantissa_ = false;
  bool sticky_ = false;      // a non-zero digit was dropped
  bool expNegative_ = false;
  bool partialExponent_ = false;
  int digitCount_ = 0;
  int64_t pointExponent_ = 0;  // value = 0.DIGITS x 10^pointExponent_ x 10^exponent_
  int64_t exponent_ = 0;
  char digits_[kMaxDigits];
};

// Whole-text conveniences; *hasNumber, when given, tells whether a number
// led the text.
int32_t ParseInteger(std::string_view text, bool* hasNumber = nullptr);
double ParseReal(std::string_view text, bool* hasNumber = nullptr);

// The real conversion of the field at p, in a line held whole in memory
// whose line feed, at last, stops every loop; p is advanced to where the
// number stops.  The common short fields take one pass: at most 16
// significant digits (below 2^53) and a power of ten up to 10^22 give the
// correctly rounded value with one multiply or divide.  Anything else is
// handed to the exact conversion, *field, over the same characters.  The
// value is the one RealField gives.  The bits notANumber are set in *flags
// when no number led the field, or when it lies beyond the double range
// (+-infinity); *flags is left as it was otherwise.
inline double ConvertRealInMemory(const char*& p, const char* last, RealField* field, uint32_t* flags,
                                  uint32_t notANumber);

// A double narrowed to float with IEEE round-to-nearest; values beyond the
// float range become +-infinity (from halfway past the largest float on)
// without undefined behaviour.
float NarrowToFloat(double value);

// Adds the decimal digits at p to *mantissa (times ten for each, modulo
// 2^64), up to eight at a time; returns where they stop.  The 8 bytes from
// any p up to a line's end may be read.
inline const char* AccumulateDigits(const char* p, uint64_t* mantissa) {
  uint64_t m = *mantissa;
  if constexpr (std::endian::native == std::endian::little) {
    static constexpr uint64_t kScale[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    // The value of eight digits, one per byte (0 to 9), the first in the
    // lowest byte: pairs, then groups of four, then the whole.
    auto eight = [](uint64_t v) {
      v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
      v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
      return (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
    };
    for (;;) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      // A byte minus '0' is its digit; the top bit of that difference (bytes
      // below '0') or of the byte plus 0x46 (bytes above '9') marks the
      // first byte that is no digit.  No borrow or carry crosses out of a
      // digit, so the digits before it are exact.
      const uint64_t values = word - 0x3030303030303030u;
      const uint64_t stops = (values | (word + 0x4646464646464646u)) & 0x8080808080808080u;
      if (stops == 0) {
        m = m * 100000000u + eight(values);
        p += 8;
        continue;
      }
      const int count = std::countr_zero(stops) >> 3;
      if (count != 0) {
        // The digits to the top bytes, zeros before them.
        m = m * kScale[count] + eight(values << (64 - 8 * count));
        p += count;
      }
      *mantissa = m;
      return p;
    }
  }
  for (unsigned d; (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10; ++p) m = m * 10 + d;
  *mantissa = m;
  return p;
}

inline double ConvertRealInMemory(const char*& p, const char* last, RealField* field, uint32_t* flags,
                                  uint32_t notANumber) {
  const char* const start = p;  // the exact conversion reads from here
  while (p < last && IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  // The digits, accumulated as they come (more than 19 significant ones
  // wrap the sum, and then the count sends the field to the exact path).
  const char* const digitsStart = p;
  while (*p == '0') ++p;
  const char* significantStart = p;
  uint64_t mantissa = 0;
  for (unsigned d; (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10; ++p) {
    mantissa = mantissa * 10 + d;
  }
  int64_t significant = p - significantStart;
  int64_t exp10 = 0;
  bool digits = p > digitsStart;
  if (*p == '.') {
    ++p;
    const char* const fraction = p;
    if (significant == 0) {
      while (*p == '0') ++p;
      significantStart = p;
    }
    const char* const taken = p;
    for (unsigned d; (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10; ++p) {
      mantissa = mantissa * 10 + d;
    }
    significant += p - taken;
    exp10 = -(p - fraction);
    digits = digits || p > fraction;
  }
  if (!digits) {
    *flags |= notANumber;  // no number: "", "-", ".", "inf"
    return 0.0;
  }
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool expNegative = false;
    if (*q == '+' || *q == '-') {
      expNegative = *q == '-';
      ++q;
    }
    if (static_cast<unsigned char>(*q - '0') < 10) {
      int64_t exponent = 0;
      for (; static_cast<unsigned char>(*q - '0') < 10; ++q) {
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
      }
      exp10 += expNegative ? -exponent : exponent;
      p = q;
    }
  }
  if (significant == 0) return negative ? -0.0 : 0.0;
  if (significant <= 16 && mantissa < (uint64_t{1} << 53)) {
    // An exponent just out of reach may be brought into it exactly: by
    // trailing zeros of a small one, by a larger whole mantissa for a
    // large one.
    while (exp10 < -22 && mantissa % 10 == 0) {
      mantissa /= 10;
      ++exp10;
    }
    while (exp10 > 22 && mantissa * 10 < (uint64_t{1} << 53)) {
      mantissa *= 10;
      --exp10;
    }
    if (exp10 >= -22 && exp10 <= 22) {
      const double m = static_cast<double>(mantissa);
      const double value = exp10 >= 0 ? m * kExactPowersOfTen[exp10] : m / kExactPowersOfTen[-exp10];
      return negative ? -value : value;
    }
  }
  field->Reset();
  field->Feed(start, p);
  const double value = field->Value();
  // Only this exact path reaches beyond the double range.
  constexpr double kLargest = std::numeric_limits<double>::max();
  if (value > kLargest || value < -kLargest) *flags |= notANumber;
  return value;
}

}  // namespace numbers

#endif  // BRELVIK_RECORDINGS_NUMBER_FIELDS_H_
