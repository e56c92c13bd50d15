// Number conversions: C-library semantics without the locale, saturation,
// and the same result however a field is split into pieces.
#include "recordings/number_fields.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace numbers {
namespace {

struct IntCase {
  const char* text;
  int32_t value;
};

TEST(IntegerField, ConvertsLikeTheCLibraryAndSaturates) {
  const IntCase cases[] = {
      {"0", 0},           {"17", 17},         {"-200", -200},       {"+5", 5},
      {"  42", 42},       {"\t\v\f\r\n7", 7}, {"1.9", 1},           {"12.75", 12},
      {"", 0},            {"\n", 0},          {"abc", 0},           {"-", 0},
      {"- 5", 0},         {"+-5", 0},         {"0x1A", 0},          {"7\n", 7},
      {"2147483647", 2147483647},             {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},             {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX}, {"-99999999999999999999999", INT32_MIN},
      {"000000000000000000000000000012", 12}, {"40000", 40000},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(ParseInteger(c.text), c.value) << "text: \"" << c.text << "\"";
  }
}

struct RealCase {
  const char* text;
  double value;
};

TEST(RealField, ConvertsDecimalRealsOnly) {
  const RealCase cases[] = {
      {"2.5", 2.5},      {" 2.5", 2.5},   {"\n", 0.0},     {"-2.9", -2.9},   {"+2.9", 2.9},
      {".5", 0.5},       {"5.", 5.0},     {"1e3", 1000.0}, {"1E-2", 0.01},   {"1e", 1.0},
      {"1e+", 1.0},      {"1ex", 1.0},    {"2.5e1x", 25.0}, {".", 0.0},      {".e5", 0.0},
      {"0x1A", 0.0},     {"inf", 0.0},    {"nan", 0.0},    {"-inf", 0.0},    {"infinity", 0.0},
      {"12.75\n", 12.75}, {"1e10", 1e10}, {"0.1", 0.1},    {"abc", 0.0},     {"-", 0.0},
      {"1e400", std::numeric_limits<double>::infinity()}, {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},   {"0.0000000000000000000000000001", 1e-28},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(ParseReal(c.text), c.value) << "text: \"" << c.text << "\"";
  }
}

TEST(RealField, LongMantissasRoundCorrectly) {
  // 2^53 + 1, just above halfway between two doubles only by a 1 after 2000
  // zeros: the tail is beyond the digits kept, but must still count.
  std::string justAboveHalf = "9007199254740993." + std::string(2000, '0') + "1";
  EXPECT_EQ(ParseReal(justAboveHalf), 9007199254740994.0);
  // Exactly halfway between two doubles: ties to even.
  EXPECT_EQ(ParseReal("9007199254740993." + std::string(2000, '0')), 9007199254740992.0);
  // A long run of leading zeros in the fraction.
  EXPECT_EQ(ParseReal("0." + std::string(5000, '0') + "1e5001"), 1.0);
  // A long run of leading zeros before the integer part.
  EXPECT_EQ(ParseReal(std::string(5000, '0') + "2.5"), 2.5);
}

TEST(Fields, PiecewiseFeedingGivesTheSameValue) {
  const std::string texts[] = {"  -123456", "2147483650", "-17.25e-1", "3.14159265358979323846e2",
                               "1e", "0.000125", "12abc"};
  for (const std::string& text : texts) {
    for (size_t split = 0; split <= text.size(); ++split) {
      IntegerField i;
      i.Reset();
      i.Feed(text.data(), text.data() + split);
      i.Feed(text.data() + split, text.data() + text.size());
      EXPECT_EQ(i.Value(), ParseInteger(text)) << text << " split at " << split;
      RealField r;
      r.Reset();
      r.Feed(text.data(), text.data() + split);
      r.Feed(text.data() + split, text.data() + text.size());
      EXPECT_EQ(r.Value(), ParseReal(text)) << text << " split at " << split;
    }
  }
}

TEST(Fields, TellWhetherANumberLed) {
  bool has = true;
  EXPECT_EQ(ParseInteger("  x", &has), 0);
  EXPECT_FALSE(has);
  EXPECT_EQ(ParseInteger("-0", &has), 0);
  EXPECT_TRUE(has);
  EXPECT_EQ(ParseReal(".", &has), 0.0);
  EXPECT_FALSE(has);
  EXPECT_EQ(ParseReal("0.", &has), 0.0);
  EXPECT_TRUE(has);
  EXPECT_EQ(ParseReal("\n", &has), 0.0);
  EXPECT_FALSE(has);
}

TEST(NarrowToFloat, RoundsToNearestAndOverflowsToInfinity) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(NarrowToFloat(0.7), 0.7f);
  EXPECT_EQ(NarrowToFloat(3.4028235e38), std::numeric_limits<float>::max());
  EXPECT_EQ(NarrowToFloat(0x1.fffffefffffffp127), std::numeric_limits<float>::max());
  EXPECT_EQ(NarrowToFloat(0x1.ffffffp127), inf);
  EXPECT_EQ(NarrowToFloat(1e300), inf);
  EXPECT_EQ(NarrowToFloat(-1e300), -inf);
  EXPECT_TRUE(std::isnan(NarrowToFloat(std::nan(""))));
}

TEST(Low16, WrapsModulo65536) {
  EXPECT_EQ(Low16(40000), -25536);
  EXPECT_EQ(Low16(70000), 4464);
  EXPECT_EQ(Low16(static_cast<uint32_t>(-1)), -1);
  EXPECT_EQ(Low16(32768), -32768);
}

// The reader against the C library's strtod (in the "C" locale) on many
// random decimal texts: 1 to 25 significant digits, exponents from -330 to
// +310, with and without a point, signs, leading zeros, the shortest texts
// of random doubles and integers exactly halfway between two doubles.
// Every conversion, by the fast path or the exact one, must agree bit for
// bit, whole and fed in two pieces.
class RealTexts {
 public:
  explicit RealTexts(uint64_t seed) : random_(seed) {}

  std::string Next() {
    switch (random_() % 4) {
      case 0:
        return Decimal();
      case 1:
        return Shortest();
      case 2:
        return Halfway();
      default:
        return Short();
    }
  }

 private:
  std::string Digits(int n) {
    std::string d;
    for (int i = 0; i < n; ++i) {
      const int digit = static_cast<int>(random_() % 10);
      d += static_cast<char>('0' + (i == 0 && digit == 0 ? 1 : digit));
    }
    return d;
  }
  std::string Sign() {
    const int r = static_cast<int>(random_() % 4);
    return r == 0 ? "-" : r == 1 ? "+" : "";
  }
  std::string Zeros() { return std::string(random_() % 3, '0'); }
  // Significant digits with a point somewhere (or none) and an exponent.
  std::string Decimal() {
    const int n = 1 + static_cast<int>(random_() % 25);
    const std::string digits = Digits(n);
    const int point = static_cast<int>(random_() % static_cast<uint64_t>(n + 1));
    std::string text = Sign() + Zeros();
    if (random_() % 3 != 0) {
      text += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    } else {
      text += digits;
    }
    const int exponent = static_cast<int>(random_() % 641) - 330;
    if (random_() % 4 != 0) text += (random_() % 2 ? "e" : "E") + std::to_string(exponent);
    return text;
  }
  // Few digits and a small exponent: the fast path's own ground and its
  // edges (15, 16 and 17 digits; 10^22 and 10^23).
  std::string Short() {
    const int n = 1 + static_cast<int>(random_() % 17);
    std::string text = Digits(n);
    const size_t where = static_cast<size_t>(random_() % static_cast<uint64_t>(n + 1));
    if (random_() % 2) text.insert(text.size() - where, ".");
    if (random_() % 4 == 0) text += "000";
    return Sign() + text + "e" + std::to_string(static_cast<int>(random_() % 51) - 25);
  }
  // A random double written with as few digits as give it back.
  std::string Shortest() {
    double d;
    do {
      const uint64_t bits = random_();
      std::memcpy(&d, &bits, sizeof d);
    } while (!std::isfinite(d));
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, d).ptr;
    return std::string(text, end);
  }
  // Decimal arithmetic on digit strings, for integers beyond 64 bits.
  static std::string Doubled(const std::string& digits) {
    std::string out(digits.size(), '0');
    int carry = 0;
    for (size_t i = digits.size(); i-- > 0;) {
      const int d = (digits[i] - '0') * 2 + carry;
      out[i] = static_cast<char>('0' + d % 10);
      carry = d / 10;
    }
    return carry ? "1" + out : out;
  }
  static std::string PlusOne(std::string digits, int step) {  // step is +1 or -1
    for (size_t i = digits.size(); i-- > 0;) {
      const int d = digits[i] - '0' + step;
      if (d >= 0 && d <= 9) {
        digits[i] = static_cast<char>('0' + d);
        return digits;
      }
      digits[i] = step > 0 ? '0' : '9';
    }
    return step > 0 ? "1" + digits : digits;
  }
  // An integer exactly halfway between two neighbouring doubles, (2m + 1) x
  // 2^(shift - 1) for a 53-bit m, or one unit beside that; written whole or
  // as d.ddd...e<n>.
  std::string Halfway() {
    const int shift = 1 + static_cast<int>(random_() % 30);  // the doubles lie 2^shift apart
    const uint64_t mantissa = (random_() & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    std::string digits = std::to_string(2 * mantissa + 1);
    for (int i = 1; i < shift; ++i) digits = Doubled(digits);
    const int nudge = static_cast<int>(random_() % 3);
    if (nudge == 1) digits = PlusOne(digits, -1);
    if (nudge == 2) digits = PlusOne(digits, +1);
    if (random_() % 2 == 0) return digits;
    return digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(digits.size() - 1);
  }

  std::mt19937_64 random_;
};

TEST(RealField, AgreesWithStrtodOnRandomDecimalTexts) {
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  RealTexts texts(20261211);
  int mismatches = 0;
  for (int i = 0; i < 400000 && mismatches < 20; ++i) {
    const std::string text = texts.Next();
    const double want = std::strtod(text.c_str(), nullptr);
    bool hasNumber = false;
    const double whole = ParseReal(text, &hasNumber);
    EXPECT_TRUE(hasNumber) << text;
    RealField field;
    field.Reset();
    const size_t split = text.size() * static_cast<size_t>(i % 7) / 6;
    field.Feed(text.data(), text.data() + split);
    field.Feed(text.data() + split, text.data() + text.size());
    const double pieces = field.Value();
    // The one-pass form for a line held in memory, as the last field.
    const std::string line = text + "\n" + std::string(8, '\0');
    const char* at = line.data();
    RealField fallback;
    uint32_t flags = 0;
    const double inMemory = ConvertRealInMemory(at, line.data() + text.size(), &fallback, &flags, 1);
    const bool notANumber = flags != 0;
    uint64_t a, b, c, d;
    std::memcpy(&a, &want, sizeof a);
    std::memcpy(&b, &whole, sizeof b);
    std::memcpy(&c, &pieces, sizeof c);
    std::memcpy(&d, &inMemory, sizeof d);
    if (a != b || a != c || a != d || *at != '\n' || notANumber != (want - want != 0.0)) {
      ++mismatches;
      ADD_FAILURE() << text << ": strtod " << want << ", reader " << whole << ", in pieces split at " << split
                    << " " << pieces << ", in memory " << inMemory << " stopping before \"" << at << "\"";
    }
  }
}

}  // namespace
}  // namespace numbers
