// Tests of the fuzz targets' reference readings: the number conversions,
// fields, lines and samples of text recordings, and configuration files.
#include "fuzz/reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/config_reference.h"
#include "fuzz/fuzz_options.h"

namespace {

using reference::ExpectedSample;

// Each case gives a text, the integer Integer makes of it, and whether digits were found.
// "2147483648" saturates to 2147483647, "1.9" stops at the point and gives 1, and "- 5" has a
// blank between sign and digit, so it gives 0 with no digits.
TEST(ReferenceNumbers, Integer) {
  struct Case {
    const char* text;
    int32_t value;
    bool digits;
  };
  const Case cases[] = {
      {"17", 17, true},
      {"  -42x", -42, true},
      {"+7", 7, true},
      {"\t\n\v\f\r 5", 5, true},
      {"1.9", 1, true},
      {"", 0, false},
      {"abc", 0, false},
      {"- 5", 0, false},
      {"2147483647", 2147483647, true},
      {"2147483648", 2147483647, true},
      {"-2147483648", -2147483647 - 1, true},
      {"-2147483649", -2147483647 - 1, true},
      {"000000000000000000000000012", 12, true},
      {"99999999999999999999999999", 2147483647, true},
  };
  for (const Case& c : cases) {
    // The flag starts as the opposite of the expected answer, so the check passes only if Integer
    // really writes *hasDigits on both outcomes.
    bool digits = !c.digits;
    EXPECT_EQ(reference::Integer(c.text, &digits), c.value) << c.text;
    EXPECT_EQ(digits, c.digits) << c.text;
  }
}

// Low16 keeps v modulo 65536 as a signed number. For example, 40000 − 65536 = −25536, 70000 −
// 65536 = 4464, and −32769 + 65536 = 32767.
TEST(ReferenceNumbers, Low16) {
  EXPECT_EQ(reference::Low16(40000), -25536);
  EXPECT_EQ(reference::Low16(70000), 4464);
  EXPECT_EQ(reference::Low16(-1), -1);
  EXPECT_EQ(reference::Low16(-32769), 32767);
  // The product 20000 × 2 = 40000 is formed in 64 bits before the cut. The Factors test below
  // takes this same path with an acceleration factor of 2.
  EXPECT_EQ(reference::Low16(int64_t{20000} * 2), -25536);
}

// Real takes the longest decimal number that leads the text. "1e" and "1e+" keep only "1", since
// the exponent has no digits. ".e5" and "." have no digits and give 0. "0x10" stops after its "0".
// "inf" and "nan" give 0. Out-of-range values round as strtod rounds them: 1e400 to infinity and
// 1e-400 to 0.
TEST(ReferenceNumbers, Real) {
  struct Case {
    const char* text;
    double value;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"2.9", 2.9},     {"-.5", -0.5},  {"  3.5\n", 3.5}, {"1e10", 1e10}, {"5.e3", 5000.0},
      {"1e", 1.0},      {"1e+", 1.0},   {"2E-1x", 0.2},   {".e5", 0.0},   {".", 0.0},
      {"0x10", 0.0},    {"inf", 0.0},   {"nan", 0.0},     {"-", 0.0},     {"1e400", inf},
      {"-1e400", -inf}, {"1e-400", 0.0}, {"12.75,", 12.75},
  };
  // The doubles are compared exactly. This works because each expected literal is the correctly
  // rounded double of the same decimal text that Real hands to strtod.
  for (const Case& c : cases) EXPECT_EQ(reference::Real(c.text), c.value) << c.text;
}

// Float's largest value × (1 + 2^-25) is a little less than that value plus half a float step
// (2^103). It therefore rounds down to the largest float. 1e39 is past the halfway point and
// overflows to infinity of its sign.
TEST(ReferenceNumbers, NarrowToFloat) {
  const float largest = std::numeric_limits<float>::max();
  EXPECT_EQ(reference::NarrowToFloat(0.7), 0.7f);
  EXPECT_EQ(reference::NarrowToFloat(-2.5), -2.5f);
  EXPECT_EQ(reference::NarrowToFloat(static_cast<double>(largest) * (1 + std::ldexp(1.0, -25))), largest);
  EXPECT_EQ(reference::NarrowToFloat(1e39), std::numeric_limits<float>::infinity());
  EXPECT_EQ(reference::NarrowToFloat(-1e39), -std::numeric_limits<float>::infinity());
}

// Under FEATURESET 1, empty runs between commas are no fields. A line feed after the last comma is
// a field of its own, and a text made only of commas has none.
TEST(ReferenceText, FieldsAreMaximalRunsOfNonCommas) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(reference::Fields("1,,2"), (V{"1", "2"}));
  EXPECT_EQ(reference::Fields(",a,\n"), (V{"a", "\n"}));
  EXPECT_EQ(reference::Fields(",,,"), V{});
  EXPECT_EQ(reference::Fields(""), V{});
}

TEST(ReferenceText, LinesKeepTheirLineFeedAndTakeCrLfAsLf) {
  using V = std::vector<std::string>;
  EXPECT_EQ(reference::Lines("a\r\nb\n\nc"), (V{"a\n", "b\n", "\n", "c"}));
  EXPECT_EQ(reference::Lines("x\r\r\n\r"), (V{"x\r\n", "\r"}));
  EXPECT_EQ(reference::Lines(""), V{});
  // The option-free IsDataLine tests only the first byte: a digit or '-' passes, while '+' or a
  // blank fails.
  EXPECT_TRUE(reference::IsDataLine("-1"));
  EXPECT_TRUE(reference::IsDataLine("7"));
  EXPECT_FALSE(reference::IsDataLine("+1"));
  EXPECT_FALSE(reference::IsDataLine(" 1"));
}

// Every test starts from InitOptions's values in o_. Sample reads one line at index 0, giving
// Describe's text of the sample, or "short" when ExpectedSample refuses the line.
class ReferenceSample : public ::testing::Test {
 protected:
  void SetUp() override { InitOptions(&o_); }
  std::string Sample(bool real, const char* line) {
    SensorSample s;
    if (!ExpectedSample(o_, real, line, &s)) return "short";
    return reference::Describe(s);
  }
  ConversionOptions o_;
};

TEST_F(ReferenceSample, Defaults) {
  // With the options as InitOptions sets them, the first field is a leading column and no column
  // becomes the sequence number, so it reads 0.
  EXPECT_EQ(Sample(false, "17,100,-200,8192,5,6,7\n"), "0,100,-200,8192,5,6,7");
  // The empty run between the first two commas is no field, so "2" becomes acceleration x.
  EXPECT_EQ(Sample(false, "1,,2,3,4,5,6,7"), "0,2,3,4,5,6,7");
  // Here 40000 cuts to −25536, "1.9" reads as the integer 1, and the "extra" field after the six
  // values is never read.
  EXPECT_EQ(Sample(false, "1,40000,1.9,3,4,5,6,extra"), "0,-25536,1,3,4,5,6");
  // Six fields are one short of L + 6 = 7.
  EXPECT_EQ(Sample(false, "1,2,3,4,5,6"), "short");
  // The line feed is a field of its own after a final comma.
  EXPECT_EQ(Sample(false, "1,2,3,4,5,6,\n"), "0,2,3,4,5,6,0");
}

TEST_F(ReferenceSample, LeadingColumnsAndSequenceNumber) {
  // seqnoIndex numbers the leading columns from 1, so column 1 ("17") becomes the sequence number.
  o_.seqnoIndex = 1;
  EXPECT_EQ(Sample(false, "17,100,-200,8192,5,6,7"), "17,100,-200,8192,5,6,7");
  o_.skipDataCount = 3;
  o_.seqnoIndex = 2;
  // With three leading columns, column 2 ("42") is the sequence number, and "0" is passed over
  // with the first column.
  EXPECT_EQ(Sample(false, "1000,42,0,1,2,3,4,5,6"), "42,1,2,3,4,5,6");
  o_.skipDataCount = 1;
  // Back to one leading column, column 2 now lies outside the leading columns, so the sequence
  // number is 0 and "42" is acceleration x.
  EXPECT_EQ(Sample(false, "1000,42,0,1,2,3,4,5,6"), "0,42,0,1,2,3,4");
  // A negative skipDataCount acts as 1, since L is at least 1.
  o_.skipDataCount = -5;
  o_.seqnoIndex = 1;
  EXPECT_EQ(Sample(false, "9,1,2,3,4,5,6"), "9,1,2,3,4,5,6");
  o_.skipDataCount = 2147483647;
  // FieldsNeeded returns int64_t, so 2147483647 + 6 is counted without overflow, and the line is
  // short.
  EXPECT_EQ(Sample(false, "9,1,2,3,4,5,6"), "short");
}

TEST_F(ReferenceSample, Factors) {
  o_.accScalingFactor = 2;
  // In the integer form, 20000 × 2 = 40000 cuts to −25536. The gyro values keep their own factor.
  EXPECT_EQ(Sample(false, "0,20000,1,1,1,1,1"), "0,-25536,2,2,1,1,1");
  o_.gyroScalingFactor = 65537;
  // The gyro value is cut first: 70000 becomes 4464. Then 4464 × 65537 = 4464 × 65536 + 4464,
  // which cuts back to 4464. Likewise −3 × 65537 cuts to −3.
  EXPECT_EQ(Sample(false, "0,0,0,0,-3,70000,1"), "0,0,0,0,-3,4464,1");
  o_.accScalingFactorReal = 0.7f;
  // The float 0.7 is a little under 0.7, so 10 × 0.7f = 6.99999… truncates to 6. 2.9 × 0.7 ≈ 2.03
  // gives 2, −0.5 × 0.7 = −0.35 gives 0, and 1e10 × 0.7 lies outside 32 bits, so it stores 0.
  EXPECT_EQ(Sample(true, "0,10,2.9,-2.9,-0.5,1e10,-1e10"), "0,6,2,-2,0,0,0");
  o_.gyroScalingFactorReal = std::numeric_limits<float>::quiet_NaN();
  // A NaN gyro factor makes every gyro product not a number, and each of those stores 0.
  EXPECT_EQ(Sample(true, "0,0,0,0,1,2,3"), "0,0,0,0,0,0,0");
  o_.seqnoIndex = 1;
  // In the real form, the sequence number column "12.75" is truncated to 12.
  EXPECT_EQ(Sample(true, "12.75,0,0,0,0,0,0"), "12,0,0,0,0,0,0");
}

TEST_F(ReferenceSample, FullRangeKeepsThirtyTwoBits) {
  o_.fullRange = 1;
  // Under fullRange, values beyond 16 bits are kept as they are.
  EXPECT_EQ(Sample(false, "0,40000,70000,-40000,0,0,0"), "0,40000,70000,-40000,0,0,0");
  // The integer read saturates to 32 bits first, then the exact product does.
  EXPECT_EQ(Sample(false, "0,99999999999,-99999999999,2147483648,1,1,1"),
            "0,2147483647,-2147483648,2147483647,1,1,1");
  o_.accScalingFactor = 32;
  o_.gyroScalingFactor = -2;
  // Each product here is exact and then saturated. 32 × −3532 = −113024, and 32 × 4096 = 131072.
  // With the gyro factor −2, 2000000000 gives −4e9, saturated to −2147483648. −2000000000 gives
  // 4e9, saturated to 2147483647. −1073741824 gives 2147483648, one past the top, saturated to
  // 2147483647.
  EXPECT_EQ(Sample(false, "0,-3532,4096,1,2000000000,-2000000000,-1073741824"),
            "0,-113024,131072,32,-2147483648,2147483647,2147483647");
  // The sequence number keeps its 16-bit rule.
  o_.seqnoIndex = 1;
  // Under fullRange the sequence number is still cut: 70000 gives 4464.
  EXPECT_EQ(Sample(false, "70000,0,0,0,0,0,0"), "4464,0,0,0,0,0,0");
  o_.seqnoIndex = 0;
  // Reals: truncated, uncut; outside 32 bits or not a number, 0.
  o_.accScalingFactorReal = 8192.0f;
  // 13.8 × 8192 = 113049.6 truncates to 113049, and −4.5 × 8192 = −36864. The gyro fields sit at
  // the 32-bit edge: the truncated −2147483648.9 still fits, while −2147483649 does not and stores
  // 0.
  EXPECT_EQ(Sample(true, "1,13.8,-4.5,1,2147483647.9,-2147483648.9,-2147483649"),
            "0,113049,-36864,8192,2147483647,-2147483648,0");
  o_.gyroScalingFactorReal = std::numeric_limits<float>::infinity();
  // An infinite factor makes 0 × inf not a number and 1 × inf infinite, so every gyro value stores
  // 0.
  EXPECT_EQ(Sample(true, "1,0,0,0,0,1,-1"), "0,0,0,0,0,0,0");
  o_.fullRange = -1;  // any value but 0 turns it on
  // A fullRange of −1 also turns it on. The acceleration factor is still 32 from above, so 40000 ×
  // 32 = 1280000.
  EXPECT_EQ(Sample(false, "0,40000,0,0,0,0,0"), "0,1280000,0,0,0,0,0");
}

// Each case counts cut values at one acceleration factor. 16383 × 2 = 32766 fits, but 16384 × 2 =
// 32768 does not. Factor 65536 turns 1 into 0 and still counts. The real 32767.9 truncates to a
// value that fits. "nan" reads as 0, so it is not counted, while 1e10 stores 0 and is counted.
TEST_F(ReferenceSample, ValuesCut) {
  struct Case {
    bool real;
    int32_t factor;
    const char* line;
    int cut;
  };
  const Case cases[] = {
      {false, 1, "0,32767,-32768,0,0,0,0", 0},
      {false, 1, "0,32768,-32769,0,0,0,0", 2},
      {false, 1, "0,99999999999,0,0,0,0,0", 1},
      {false, 2, "0,16383,16384,0,0,0,0", 1},     // the product does not fit
      {false, 2, "0,0,0,0,0,0,16384", 0},         // the gyro factor is 1
      {false, 65536, "0,1,0,0,0,0,0", 1},         // 65536 cuts to 0
      {true, 1, "0,32767.9,-32768.9,32768,0,0,0", 1},
      {true, 1, "0,1e10,nan,0,0,0,0", 1},         // 1e10 stores 0, and counts
      {true, 1, "0,1,2,3,4,5\n", 0},             // too short: nothing counted
  };
  for (const Case& c : cases) {
    o_.accScalingFactor = c.factor;
    SensorSample s;
    // cut starts at −1, so a call that never writes it cannot pass for 0.
    int cut = -1;
    ExpectedSample(o_, c.real, c.line, &s, 0, &cut);
    EXPECT_EQ(cut, c.cut) << c.line;
    // The same line is read again under fullRange, where nothing may be counted. fullRange is then
    // reset so that the next case starts in the cutting mode.
    o_.fullRange = 1;
    ExpectedSample(o_, c.real, c.line, &s, 0, &cut);
    EXPECT_EQ(cut, 0) << c.line << " at full range";
    o_.fullRange = 0;
  }
}

TEST_F(ReferenceSample, NoLeadingColumnNumbersTheSamples) {
  // With noLeadingColumn set, L is 0, whatever skipDataCount and seqnoIndex say.
  o_.noLeadingColumn = 1;
  o_.skipDataCount = 3;  // does not apply
  o_.seqnoIndex = 2;     // nor does this
  EXPECT_EQ(reference::FieldsNeeded(o_), 6);
  SensorSample s;
  // Index 7 becomes the sequence number. ExpectedSample does not test for a data line, and the
  // integer read passes over the blanks before "-9". The last field "-120;\n" stops at the ';'.
  ASSERT_TRUE(ExpectedSample(o_, false, "  -9,-257, -25,  84, 247,  27,-120;\n", &s, 7));
  EXPECT_EQ(reference::Describe(s), "7,-9,-257,-25,84,247,27");
  // The index 65536 + 5 wraps to 5, and the real "1.5" truncates to 1.
  ASSERT_TRUE(ExpectedSample(o_, true, "1.5,2,3,4,5,6", &s, 65536 + 5));
  EXPECT_EQ(reference::Describe(s), "5,1,2,3,4,5,6");
  // Index 32768 is −32768 as a signed 16-bit number.
  ASSERT_TRUE(ExpectedSample(o_, false, "1,2,3,4,5,6", &s, 32768));
  EXPECT_EQ(s.seqno, -32768);
  EXPECT_FALSE(ExpectedSample(o_, false, "1,2,3,4,5", &s, 0));
  o_.noLeadingColumn = 0;
  // With the leading column back, L is 3 from above, so 3 + 6 = 9 fields are needed. A negative
  // count of −3 acts as 1, which gives 7.
  EXPECT_EQ(reference::FieldsNeeded(o_), 9);
  o_.skipDataCount = -3;
  EXPECT_EQ(reference::FieldsNeeded(o_), 7);
}

TEST_F(ReferenceSample, TextCountsOnlyTheSamplesRead) {
  o_.noLeadingColumn = 1;
  // The lines are: a header that starts with 'a'; a sample; a short data line "1,2,3"; an empty
  // line; a CR LF line; and a last line without a line feed. Only samples advance the index, so
  // the CR LF line is numbered 1, not 2.
  const reference::TextReading r =
      reference::ReadText(o_, false, "a,b,c,d,e,f\n1,2,3,4,5,6\n1,2,3\n\n7,8,9,10,11,12\r\n-1,0,0,0,0,0");
  ASSERT_EQ(r.samples.size(), 3u);
  EXPECT_EQ(reference::Describe(r.samples[0]), "0,1,2,3,4,5,6");
  EXPECT_EQ(reference::Describe(r.samples[1]), "1,7,8,9,10,11,12");
  EXPECT_EQ(reference::Describe(r.samples[2]), "2,-1,0,0,0,0,0");
  // There are four data lines: three gave samples and one was too short.
  EXPECT_EQ(r.dataLines, 4);
  EXPECT_EQ(r.shortLines, 1);
}

TEST_F(ReferenceSample, LeadingBlanksArePassedOverWhenAsked) {
  // Only leading spaces and tabs are taken off. The " \v1" line stays a non-data line, as do the
  // line of blanks and the '#' line.
  const char* text = "  \t 1,0,0,8192,0,0,7\r\n   \r\n\t\n \t-1,2,3,4,5,6,7\n \v1,2,3,4,5,6,7\n#1,2,3,4,5,6,7\n";
  EXPECT_FALSE(reference::IsDataLine(o_, "  1,2,3,4,5,6,7"));
  // Without the option, no line's first byte is a digit or '-', so there are no data lines at all.
  EXPECT_TRUE(reference::ReadText(o_, false, text).samples.empty());
  EXPECT_EQ(reference::ReadText(o_, false, text).dataLines, 0);
  o_.skipLeadingBlanks = 1;
  EXPECT_TRUE(reference::IsDataLine(o_, "  1,2,3,4,5,6,7"));
  // Only the first byte after the blanks is tested, so "\t-" is a data line although it holds no
  // digits.
  EXPECT_TRUE(reference::IsDataLine(o_, "\t-"));
  // Blanks alone strip to nothing, and an empty line is no data line.
  EXPECT_FALSE(reference::IsDataLine(o_, " \t "));
  EXPECT_FALSE(reference::IsDataLine(o_, " \v1"));  // only spaces and tabs
  EXPECT_EQ(reference::LineAsRead(o_, " \t 12, 3"), "12, 3");
  o_.seqnoIndex = 1;
  // With seqnoIndex 1, the samples from the first and fourth text lines carry 1 and −1.
  const reference::TextReading r = reference::ReadText(o_, false, text);
  ASSERT_EQ(r.samples.size(), 2u);
  EXPECT_EQ(reference::Describe(r.samples[0]), "1,0,0,8192,0,0,7");
  EXPECT_EQ(reference::Describe(r.samples[1]), "-1,2,3,4,5,6,7");
  EXPECT_EQ(r.dataLines, 2);
}

TEST_F(ReferenceSample, FirstLineWithAValueCut) {
  o_.seqnoIndex = 1;
  // The text lines are: a header, a zero sample, an empty line, the short "2,0,40000", a line with
  // one value cut (40000), and a line with two (−40000 and 70000), making 3 cuts in all.
  const char* text = "seqno,ax\n1,0,0,0,0,0,0\n\n2,0,40000\n3,0,40000,0,0,0,0\n4,-40000,0,0,0,0,70000\n";
  const reference::TextReading r = reference::ReadText(o_, false, text);
  EXPECT_EQ(r.cut, 3);
  // Line numbers count every line of the text, the header and the empty line included.
  EXPECT_EQ(r.firstCutLine, 5);  // line 4 is too short: it counts for nothing
  EXPECT_EQ(r.shortLines, 1);
  o_.fullRange = 1;
  const reference::TextReading full = reference::ReadText(o_, false, text);
  // Under fullRange no value is cut, and 40000 is kept as it is.
  EXPECT_EQ(full.cut, 0);
  EXPECT_EQ(full.firstCutLine, 0);
  ASSERT_EQ(full.samples.size(), 3u);
  EXPECT_EQ(reference::Describe(full.samples[1]), "3,0,40000,0,0,0,0");
}

// The feature sets' readings of a line: how fields are split, what gives
// no sample under 2 and what is counted under 1, rounding, sequence numbers.
TEST_F(ReferenceSample, FeatureSets) {
  using L = reference::LineReading;
  o_.featureSet = 2;
  // Under 2, every comma ends a field, so "1,,2," splits into "1", "", "2", "".
  EXPECT_EQ(reference::FieldsOf(o_, "1,,2,").size(), 4u);
  EXPECT_EQ(reference::FieldsOf(o_, "").size(), 0u);
  o_.featureSet = 1;
  // Under 1, only the non-empty runs "1" and "2" are fields.
  EXPECT_EQ(reference::FieldsOf(o_, "1,,2,").size(), 2u);
  struct Case {
    bool real;
    const char* line;
    L::Outcome one;  // what FEATURESET 1 counts the sample for
    L::Outcome two;  // what FEATURESET 2 makes of the line
  };
  // In the second case the "3" is read after two commas, so it is a moved field. Under 1 a blank
  // field that is read falls under kNotANumber, while under 2 it is kEmptyField. Fields after the
  // last value are never checked. A ';' is allowed only at the line's end, so ";,8" spoils the
  // number.
  const Case cases[] = {
      {false, "1,2,3,4,5,6,7\n", L::kSample, L::kSample},
      {false, "1,2,,3,4,5,6,7\n", L::kEmptyField, L::kEmptyField},
      {false, "1,2, ,4,5,6,7\n", L::kNotANumber, L::kEmptyField},
      {false, "1,2,3,4,5,6,\n", L::kNotANumber, L::kEmptyField},
      {false, "1,2,3,4,5,6,7,,x\n", L::kSample, L::kSample},
      {false, "1,2.5,3,4,5,6,7\n", L::kNotANumber, L::kNotANumber},
      {true, "1,2.5,3,4,5,6,7\n", L::kSample, L::kSample},
      {true, "1,1e400,3,4,5,6,7\n", L::kNotANumber, L::kNotANumber},
      {true, "1,1e,3,4,5,6,7\n", L::kNotANumber, L::kNotANumber},
      {false, "1,2,3,4,5,6,7 ; \n", L::kSample, L::kSample},
      {false, "1,2,3,4,5,6,7;,8\n", L::kNotANumber, L::kNotANumber},
      {false, "x,2,3,4,5,6,7\n", L::kSample, L::kSample},  // a leading column is not read
      {false, "1,2\n", L::kShort, L::kShort},
  };
  for (const Case& c : cases) {
    o_.featureSet = 1;
    const L one = reference::ReadLine(o_, c.real, c.line);
    // Under FEATURESET 1 a line with enough fields still gives a sample, so its kind is found in
    // counted. Otherwise the outcome is kShort.
    EXPECT_EQ(one.outcome == L::kSample ? one.counted : one.outcome, c.one) << c.line;
    o_.featureSet = 2;
    EXPECT_EQ(reference::ReadLine(o_, c.real, c.line).outcome, c.two) << c.line;
  }
  // Rounding halves away from zero, and whole sequence numbers.
  o_.featureSet = 2;
  o_.seqnoIndex = 1;
  // Under 2, 2.5 rounds to 3, −2.5 to −3 and 0.49 to 0. The sequence number column keeps 70000
  // whole, without the 16-bit cut.
  EXPECT_EQ(reference::Describe(reference::ReadLine(o_, true, "70000,2.5,-2.5,0.49,1,1,1\n").sample),
            "70000,3,-3,0,1,1,1");
  o_.seqnoIndex = 0;
  // With no sequence number column, FEATURESET 2 uses the index whole: 70000.
  EXPECT_EQ(reference::ReadLine(o_, true, "9,2.5,-2.5,0.49,1,1,1\n", 70000).sample.seqno, 70000);
  o_.featureSet = 1;
  // Under 1, the same line truncates to 2 and −2, and seqnoIndex 0 gives the sequence number 0.
  EXPECT_EQ(reference::Describe(reference::ReadLine(o_, true, "9,2.5,-2.5,0.49,1,1,1\n", 70000).sample),
            "0,2,-2,0,1,1,1");
}

TEST_F(ReferenceSample, TextUnderFeatureSets) {
  const std::string text = "\xEF\xBB\xBF" "1,0,0,1,0,0,0\n2,0,,1,0,0,0,9\n3,x,0,1,0,0,0\n4,0,0,1,0,0,0\n";
  const reference::TextReading one = reference::ReadText(o_, false, text);
  EXPECT_TRUE(one.byteOrderMark);
  EXPECT_EQ(one.samples.size(), 3u);
  EXPECT_EQ(one.emptyLines, 1);
  EXPECT_EQ(one.firstEmptyLine, 2);
  EXPECT_EQ(one.numberLines, 1);
  EXPECT_EQ(one.firstNumberLine, 3);
  o_.featureSet = 2;
  const reference::TextReading two = reference::ReadText(o_, false, text);
  EXPECT_FALSE(two.byteOrderMark);
  ASSERT_EQ(two.samples.size(), 2u);
  EXPECT_EQ(two.samples[1].seqno, 1);
  EXPECT_EQ(two.dataLines, 4);
  EXPECT_EQ(two.emptyLines, 1);
  EXPECT_EQ(two.numberLines, 1);
}

TEST(ReferenceConfig, StoresAndLogsAsDocumented) {
  ConversionOptions start;
  InitOptions(&start);
  // Keys are matched without regard to case, and words after the value are ignored.
  // "SAMPLINGFREQUENCY=100" and "FALLSTARTTHRESHOLD\t7" change nothing, nor do " #SEQNOINDEX 3" or
  // "RESAMPLECOUNT" without a value. "CUTOFFFREQUENCY " has an empty value, which logs and stores
  // 0.
  const reference::ConfigOutcome out = reference::ExpectedConfig(
      "filetype 2\r\nACCSCALINGFACTOR 0.7 remark\n #SEQNOINDEX 3\nSAMPLINGFREQUENCY=100\n"
      "FALLSTARTTHRESHOLD\t7\nRESAMPLECOUNT\nCUTOFFFREQUENCY \n# comment\n\t\n",
      "p.cnf", start);
  EXPECT_EQ(out.log,
            "LoadConfigFile : p.cnf\n\n  +FileType : 2\n  +AccScalingFactor : 0.700\n"
            "  +CutOffFrequency : 0\n\nLoadConfigFile : Complete.\n\n");
  EXPECT_EQ(out.options.fileType, 2);
  // Under FILETYPE 2, the factor is read as a real number into the float field and logged with
  // three decimals. The integer factor keeps its value of 1.
  EXPECT_EQ(out.options.accScalingFactorReal, 0.7f);
  EXPECT_EQ(out.options.accScalingFactor, 1);
  EXPECT_EQ(out.options.cutOffFrequency, 0);
  EXPECT_EQ(out.options.seqnoIndex, 0);
  EXPECT_EQ(out.options.samplingFrequency, 50);
  EXPECT_EQ(out.options.fallStartThreshold, 60);
  EXPECT_EQ(reference::CheckLogShape(out.log, "p.cnf"), "");
}

TEST(ReferenceConfig, FactorReadByTheFileTypeInForce) {
  ConversionOptions start;
  InitOptions(&start);
  const reference::ConfigOutcome out =
      reference::ExpectedConfig("GYROSCALINGFACTOR 2.5\nFILETYPE 2\nGYROSCALINGFACTOR 1e39", "c", start);
  EXPECT_EQ(out.options.gyroScalingFactor, 2);
  EXPECT_EQ(out.options.gyroScalingFactorReal, std::numeric_limits<float>::infinity());
  EXPECT_EQ(reference::CheckLogShape(out.log, "c"), "");
}

TEST(ReferenceConfig, OptInKeys) {
  ConversionOptions start;
  InitOptions(&start);
  const reference::ConfigOutcome out = reference::ExpectedConfig(
      "FULLRANGE 1\nattitudefrequency 200\nSkipLeadingBlanks -1\nNOLEADINGCOLUMN 2\nTXTRECORDINGS 1\n", "k", start);
  EXPECT_EQ(out.log,
            "LoadConfigFile : k\n\n  +FullRange : 1\n  +AttitudeFrequency : 200\n  +SkipLeadingBlanks : -1\n"
            "  +NoLeadingColumn : 2\n  +TxtRecordings : 1\n\nLoadConfigFile : Complete.\n\n");
  EXPECT_EQ(out.warnings, "");
  EXPECT_EQ(out.options.fullRange, 1);
  EXPECT_EQ(out.options.attitudeFrequency, 200);
  EXPECT_TRUE(out.options.attitudeFrequencySet);
  EXPECT_EQ(out.options.skipLeadingBlanks, -1);
  EXPECT_EQ(out.options.noLeadingColumn, 2);
  EXPECT_EQ(out.options.txtRecordings, 1);
  EXPECT_EQ(reference::CheckLogShape(out.log, "k"), "");
  // Under FILETYPE 2 they stay integers.
  start.fileType = 2;
  // Under FILETYPE 2 the rate stays an integer, so 7.9 gives 7.
  EXPECT_EQ(reference::ExpectedConfig("ATTITUDEFREQUENCY 7.9\n", "k", start).options.attitudeFrequency, 7);
  // Only the ATTITUDEFREQUENCY key sets attitudeFrequencySet.
  EXPECT_FALSE(reference::ExpectedConfig("FILETYPE 2\n", "k", start).options.attitudeFrequencySet);
}

TEST(ReferenceConfig, AttitudeFrequencyNotAboveZeroIsWarnedAbout) {
  ConversionOptions start;
  InitOptions(&start);
  const reference::ConfigOutcome out =
      reference::ExpectedConfig("ATTITUDEFREQUENCY 0\nATTITUDEFREQUENCY -5\nATTITUDEFREQUENCY abc\n", "a.cnf", start);
  EXPECT_EQ(out.warnings,
            "brelvik: warning: a.cnf:1: key \"ATTITUDEFREQUENCY\" is 0, not a rate; roll, pitch and yaw assume 50 rows "
            "per second\n"
            "brelvik: warning: a.cnf:2: key \"ATTITUDEFREQUENCY\" is -5, not a rate; roll, pitch and yaw assume 50 rows "
            "per second\n"
            "brelvik: warning: a.cnf:3: key \"ATTITUDEFREQUENCY\" is 0, not a rate; roll, pitch and yaw assume 50 rows "
            "per second\n"
            "brelvik: warning: a.cnf:3: value \"abc\" of key \"ATTITUDEFREQUENCY\" is not a number; 0 is used\n");
  EXPECT_EQ(out.options.attitudeFrequency, 0);
  EXPECT_TRUE(out.options.attitudeFrequencySet);
}

// The rates: whole numbers under FEATURESET 1, real ones under 2, and a
// line read under the other set than the one in force at the end settled.
TEST(ReferenceConfig, RatesFollowTheFeatureSet) {
  ConversionOptions start;
  InitOptions(&start);
  // Under FEATURESET 1, "102.4" gives the whole number 102 with a warning. The real form keeps
  // 102.4, and since the feature set never changes, nothing is settled afterwards.
  const reference::ConfigOutcome first = reference::ExpectedConfig("SAMPLINGFREQUENCY 102.4\n", "r", start);
  EXPECT_EQ(first.log, "LoadConfigFile : r\n\n  +SamplingFrequency : 102\n\nLoadConfigFile : Complete.\n\n");
  EXPECT_EQ(first.warnings,
            "brelvik: warning: r:1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" has characters after its number; 102 "
            "is used\n");
  EXPECT_EQ(first.options.samplingFrequency, 102);
  EXPECT_EQ(first.options.samplingFrequencyReal, 102.4);
  EXPECT_EQ(first.settledLog + first.settledWarnings, "");

  const reference::ConfigOutcome second =
      reference::ExpectedConfig("FEATURESET 2\nSAMPLINGFREQUENCY 25.6\nATTITUDEFREQUENCY 0.5\n", "r", start);
  EXPECT_EQ(second.log,
            "LoadConfigFile : r\n\n  +FeatureSet : 2\n  +SamplingFrequency : 25.6\n  +AttitudeFrequency : 0.5\n"
            "\nLoadConfigFile : Complete.\n\n");
  EXPECT_EQ(second.warnings,
            "brelvik: warning: r:3: key \"ATTITUDEFREQUENCY\" is 0.5, not a rate; roll, pitch and yaw assume 50 rows "
            "per second\n");
  EXPECT_EQ(reference::CheckLogShape(second.log, "r"), "");

  const reference::ConfigOutcome later =
      reference::ExpectedConfig("SAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 50\nFEATURESET 2\n", "r", start);
  EXPECT_EQ(later.settledLog, "  +SamplingFrequency : 102.4\n\n");
  EXPECT_EQ(later.settledWarnings,
            "brelvik: warning: r:1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" is read as a real number under "
            "FEATURESET 2; 102.4 is used\n");
  const reference::ConfigOutcome back =
      reference::ExpectedConfig("FEATURESET 2\nATTITUDEFREQUENCY 0.5\nFEATURESET 1\n", "r", start);
  EXPECT_EQ(back.settledLog, "  +AttitudeFrequency : 0\n\n");  // no rate either way, but another value
  EXPECT_EQ(back.settledWarnings,
            "brelvik: warning: r:2: value \"0.5\" of key \"ATTITUDEFREQUENCY\" is read as a whole number under "
            "FEATURESET 1; 0 is used\n"
            "brelvik: warning: r:2: key \"ATTITUDEFREQUENCY\" is 0, not a rate; roll, pitch and yaw assume 50 rows per "
            "second\n");
  // 1.5 as a whole number is 1, which is logged with no not-a-rate warning.
  EXPECT_EQ(reference::ExpectedConfig("FEATURESET 2\nATTITUDEFREQUENCY 1.5\nFEATURESET 1\n", "r", start).settledLog,
            "  +AttitudeFrequency : 1\n\n");
}

// The reference's text of a rate is the program's.
TEST(ReferenceConfig, RateTextAsTheProgramWritesIt) {
  // Both the reference and the program's RateText must give each text. 1e17 is still written
  // without an exponent, but 1e18 is past 10^17 and gets one.
  const struct {
    double value;
    const char* text;
  } cases[] = {{102.4, "102.4"}, {25.6, "25.6"}, {50.0, "50"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {0.0, "0"},
               {2147483647.0, "2147483647"}, {-2147483648.0, "-2147483648"}, {1.0000000000000002, "1.0000000000000002"},
               {0.0001, "0.0001"}, {1e-9, "1e-09"}, {-2.5e-7, "-2.5e-07"}, {1e18, "1e+18"}, {1e17, "100000000000000000"},
               {33.333333, "33.333333"}, {1e-300, "1e-300"}};
  for (const auto& c : cases) {
    EXPECT_EQ(reference::RateText(c.value), c.text) << c.text;
    EXPECT_EQ(RateText(c.value), c.text) << c.text;
  }
  uint64_t digits = 0;
  int decimals = 0;
  // 102.4 reads back from "102.4", which gives 1024 over 10^1.
  reference::ShortestDecimal(102.4, &digits, &decimals);
  EXPECT_EQ(digits, 1024u);
  EXPECT_EQ(decimals, 1);
  reference::ShortestDecimal(2147483647.0, &digits, &decimals);
  EXPECT_EQ(digits, 2147483647u);
  EXPECT_EQ(decimals, 0);
  // 1.0000000000000002 needs all 17 significant digits, so the value is 10000000000000002 over
  // 10^16.
  reference::ShortestDecimal(1.0000000000000002, &digits, &decimals);
  EXPECT_EQ(digits, 10000000000000002u);
  EXPECT_EQ(decimals, 16);
}

TEST(ReferenceConfig, Axes) {
  struct Case {
    const char* value;
    const char* canonical;  // null: refused
  };
  // A missing sign counts as '+', and capital letters are taken as small ones. Mirror images such
  // as "-x-y-z" or the plain swap "+y+x+z" are refused, as are repeated letters, two terms, stray
  // signs, other letters, and any byte after the third term, be it \v, ',' or ';'.
  const Case cases[] = {
      {"+x+y+z", "+x+y+z"}, {"xyz", "+x+y+z"},      {"+x-z+y", "+x-z+y"}, {"+X-Z+Y", "+x-z+y"},
      {"-x-y+z", "-x-y+z"}, {"yzx", "+y+z+x"},      {"-y+x+z", "-y+x+z"}, {"z-yX", "+z-y+x"},
      {"-x-y-z", nullptr},  {"+y+x+z", nullptr},    {"+x+x+z", nullptr},  {"+x+y", nullptr},
      {"+x+y+z+", nullptr}, {"+x+y+w", nullptr},    {"++x+y+z", nullptr}, {"1", nullptr},
      {"+x+y+z\v", nullptr}, {"+x,+y,+z", nullptr}, {"+x+y+z;", nullptr}, {"\t", nullptr},
  };
  ConversionOptions start;
  InitOptions(&start);
  for (const Case& c : cases) {
    // Each value follows a valid "AXES -y+x+z", so a refused line shows as the earlier axes
    // surviving in both the options and the log.
    const std::string text = "AXES -y+x+z\naxes " + std::string(c.value) + " remark\n";
    const reference::ConfigOutcome out = reference::ExpectedConfig(text, "x.cnf", start);
    std::string log = "LoadConfigFile : x.cnf\n\n  +Axes : -y+x+z\n";
    if (c.canonical) log += "  +Axes : " + std::string(c.canonical) + "\n";
    EXPECT_EQ(out.log, log + "\nLoadConfigFile : Complete.\n\n") << c.value;
    EXPECT_EQ(fuzz::AxesText(out.options.axes), c.canonical ? c.canonical : "-y+x+z") << c.value;
    EXPECT_EQ(reference::CheckLogShape(out.log, "x.cnf"), "") << c.value;
    if (c.canonical) {
      EXPECT_EQ(out.warnings, "") << c.value;
    } else {
      EXPECT_NE(out.warnings.find("brelvik: warning: x.cnf:2: value \""), std::string::npos) << c.value;
      EXPECT_NE(out.warnings.find("\" of key \"axes\" is not a rotation of the axes (three terms such as +x-z+y: a "
                                  "sign and x, y or z, each letter once, no mirror image); line ignored\n"),
                std::string::npos)
          << out.warnings;
    }
  }
  EXPECT_EQ(reference::ExpectedConfig("AXES +x+y+z\r\n", "x", start).warnings, "");  // CR LF is LF
  // A lone CR ends a line, and a byte-order mark at the start is no part of the first key.
  const reference::ConfigOutcome cr = reference::ExpectedConfig("\xEF\xBB\xBF" "AXES +x-z+y\rCUTOFFFREQUENCY 7\r", "x", start);
  EXPECT_EQ(cr.warnings, "");
  EXPECT_EQ(cr.log, "LoadConfigFile : x\n\n  +Axes : +x-z+y\n  +CutOffFrequency : 7\n\nLoadConfigFile : Complete.\n\n");
  // A tab before the line feed is part of the value, and it is quoted as \t in the warning.
  EXPECT_EQ(reference::ExpectedConfig("AXES +x+y+z\t\n", "x", start).warnings,
            "brelvik: warning: x:1: value \"+x+y+z\\t\" of key \"AXES\" is not a rotation of the axes (three terms "
            "such as +x-z+y: a sign and x, y or z, each letter once, no mirror image); line ignored\n");
  EXPECT_EQ(reference::ExpectedConfig("AXES\n", "x", start).warnings,
            "brelvik: warning: x:1: key \"AXES\" without a value (a key and its value are separated by spaces); line "
            "ignored\n");

  // Of the 48 signed permutations, the 24 rotations are taken: those the
  // fuzz settings pick.
  int taken = 0;
  // 6 letter orders × 8 sign patterns make 48 candidates. Exactly 24 of them must be taken, and
  // each one must be among Rotation(0) to Rotation(23).
  const char* letters[] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
  for (const char* perm : letters) {
    for (int signs = 0; signs < 8; ++signs) {
      std::string value;
      for (int i = 0; i < 3; ++i) {
        value += (signs >> i) & 1 ? '-' : '+';
        value += perm[i];
      }
      const reference::ConfigOutcome out = reference::ExpectedConfig("AXES " + value + "\n", "x", start);
      if (out.warnings.empty()) {
        ++taken;
        bool picked = false;
        for (int r = 0; r < 24; ++r) picked = picked || fuzz::AxesText(fuzz::Rotation(r)) == value;
        EXPECT_TRUE(picked) << value;
      }
    }
  }
  EXPECT_EQ(taken, 24);
}

TEST(ReferenceConfig, Warnings) {
  ConversionOptions start;
  InitOptions(&start);
  // The input lines cover each warning in turn. A value with spaces or a tab only is empty. A
  // quote, a backslash and control bytes are escaped. "#FILETYPE x" and a lone tab pass silently.
  // A tab before a key makes it unknown, with a suggestion. ".e1" is no number under FILETYPE 2.
  // "FULLRANGE 1 2" takes 1 without a warning.
  const reference::ConfigOutcome out = reference::ExpectedConfig(
      "NOSUCHKEY 1\nFILETYPE\nSEQNOINDEX   \nRESAMPLECOUNT \t\nCUTOFFFREQUENCY x\"\\\x01\x7f\n#FILETYPE x\n\t\n"
      "\tFILETYPE 2\nFILETYPE 2\nACCSCALINGFACTOR .e1\nFULLRANGE 1 2\n",
      "w.cnf", start);
  EXPECT_EQ(out.warnings,
            "brelvik: warning: w.cnf:1: unknown key \"NOSUCHKEY\"; line ignored\n"
            "brelvik: warning: w.cnf:2: key \"FILETYPE\" without a value (a key and its value are separated by "
            "spaces); line ignored\n"
            "brelvik: warning: w.cnf:3: key \"SEQNOINDEX\" has an empty value; 0 is used\n"
            "brelvik: warning: w.cnf:4: key \"RESAMPLECOUNT\" has an empty value; 0 is used\n"
            "brelvik: warning: w.cnf:5: value \"x\\\"\\\\\\x01\\x7f\" of key \"CUTOFFFREQUENCY\" is not a number; 0 is "
            "used\n"
            "brelvik: warning: w.cnf:8: unknown key \"\\tFILETYPE\" (did you mean FILETYPE?); line ignored\n"
            "brelvik: warning: w.cnf:10: value \".e1\" of key \"ACCSCALINGFACTOR\" is not a number; 0 is used\n");
  EXPECT_EQ(out.options.seqnoIndex, 0);
  EXPECT_EQ(out.options.resampleCount, 0);
  EXPECT_EQ(out.options.cutOffFrequency, 0);
  // The real factor that failed to parse is stored as 0.
  EXPECT_EQ(out.options.accScalingFactorReal, 0.0f);
  EXPECT_EQ(out.options.fullRange, 1);
}

TEST(ReferenceConfig, TableKeys) {
  struct Case {
    const char* line;
    const char* log;    // null: refused
    const char* takes;  // what the warning says the key takes
  };
  const char* kColumns = "three different column numbers (1 and up) for x, y and z, such as 3,4,5";
  const char* kSeconds = "a time in seconds (0 or more; 0 for five row periods)";
  const char* kTags = "a list of columns and the values they hold, such as 6=0,7=2";
  const char* kPartner =
      "a part of the recording's path and what replaces it for the angular rate's file, such as _acc_=_gyro_";
  // Each case is a single line: the log line it must give, or else what the refusal says the key
  // takes. Some cases to note: "000009" is taken, but "0000001" and "00" are refused. GAPLIMIT
  // above 1e9, or −0, is refused. Tags are limited to eight, and a repeated column, even written
  // as "06", is refused.
  const Case cases[] = {
      {"SEPARATOR ;", "Separator : ;", nullptr},
      {"separator SemiColon", "Separator : ;", nullptr},
      {"SEPARATOR TAB", "Separator : tab", nullptr},
      {"SEPARATOR blanks", "Separator : blanks", nullptr},
      {"SEPARATOR Bar", "Separator : |", nullptr},
      {"SEPARATOR comma", "Separator : ,", nullptr},
      {"SEPARATOR ;;", nullptr, "a separator (\",\", \";\", \"|\", tab or blanks)"},
      {"SEPARATOR space", nullptr, "a separator (\",\", \";\", \"|\", tab or blanks)"},
      {"ACCCOLUMNS 3,4,5", "AccColumns : 3,4,5", nullptr},
      {"GYROCOLUMNS 000009,8,100000", "GyroColumns : 9,8,100000", nullptr},
      {"ACCCOLUMNS 0000001,2,3", nullptr, kColumns},
      {"ACCCOLUMNS 1,2,100001", nullptr, kColumns},
      {"ACCCOLUMNS 1,2,2", nullptr, kColumns},
      {"ACCCOLUMNS 1,2,3,4", nullptr, kColumns},
      {"ACCCOLUMNS 1,+2,3", nullptr, kColumns},
      {"TIMECOLUMN 0", "TimeColumn : 0", nullptr},
      {"TIMECOLUMN 07", "TimeColumn : 7", nullptr},
      {"TIMECOLUMN 00", nullptr, "a column number (1 and up, or 0 for none)"},
      {"TIMEUNIT Us", "TimeUnit : us", nullptr},
      {"TIMEUNIT sec", nullptr, "a unit of time (s, ms, us or ns)"},
      {"GAPLIMIT 0.25", "GapLimit : 0.25", nullptr},
      {"GAPLIMIT 100", "GapLimit : 1e+02", nullptr},
      {"GAPLIMIT 1e-3", "GapLimit : 0.001", nullptr},
      {"GAPLIMIT 1e9", "GapLimit : 1e+09", nullptr},
      {"GAPLIMIT 1e-400", "GapLimit : 0", nullptr},
      {"GAPLIMIT .5", "GapLimit : 0.5", nullptr},
      {"GAPLIMIT 1.0000000001e9", nullptr, kSeconds},
      {"GAPLIMIT -0", nullptr, kSeconds},
      {"GAPLIMIT 1.2.3", nullptr, kSeconds},
      {"GAPLIMIT 1e", nullptr, kSeconds},
      {"GAPLIMIT inf", nullptr, kSeconds},
      {"GYROFILE _acc_=_gyro_", "GyroFile : _acc_=_gyro_", nullptr},
      {"GYROFILE a\x01=b", "GyroFile : a\\x01=b", nullptr},
      {"GYROFILE a=b=c", nullptr, kPartner},
      {"GYROFILE a=a", nullptr, kPartner},
      {"GYROFILE =a", nullptr, kPartner},
      {"ACCROWS 6=0,07=a=b", "AccRows : 6=0,7=a=b", nullptr},
      {"GYROROWS 1=gyro", "GyroRows : 1=gyro", nullptr},
      {"ACCROWS 1=a,2=b,3=c,4=d,5=e,6=f,7=g,8=h", "AccRows : 1=a,2=b,3=c,4=d,5=e,6=f,7=g,8=h", nullptr},
      {"ACCROWS 1=a,2=b,3=c,4=d,5=e,6=f,7=g,8=h,9=i", nullptr, kTags},
      {"ACCROWS 6=0,06=1", nullptr, kTags},
      {"ACCROWS 6=0,", nullptr, kTags},
      {"ACCROWS 6=", nullptr, kTags},
      {"ACCROWS =0", nullptr, kTags},
      {"DATRECORDINGS 1", "DatRecordings : 1", nullptr},
  };
  ConversionOptions start;
  InitOptions(&start);
  for (const Case& c : cases) {
    const std::string line = c.line;
    // A refused line logs nothing, must leave the options equal to start, and its warning splits
    // the line at the first space into key and value.
    const reference::ConfigOutcome out = reference::ExpectedConfig(line + "\n", "t", start);
    const std::string log = c.log ? "  +" + std::string(c.log) + "\n" : "";
    EXPECT_EQ(out.log, "LoadConfigFile : t\n\n" + log + "\nLoadConfigFile : Complete.\n\n") << c.line;
    EXPECT_EQ(reference::CheckLogShape(out.log, "t"), "") << c.line;
    const size_t space = line.find(' ');
    EXPECT_EQ(out.warnings, c.log ? "" : "brelvik: warning: t:1: value \"" + line.substr(space + 1) + "\" of key \"" +
                                            line.substr(0, space) + "\" is not " + c.takes + "; line ignored\n")
        << c.line;
    if (!c.log) EXPECT_TRUE(fuzz::SameOptions(out.options, start)) << c.line;
  }
  // What the keys store.
  const reference::ConfigOutcome out = reference::ExpectedConfig(
      "SEPARATOR tab\nACCCOLUMNS 3,4,5\nGYROCOLUMNS 6,7,8\nTIMECOLUMN 1\nTIMEUNIT ns\nGAPLIMIT 0.25\n"
      "GYROFILE _A=_G\nACCROWS 6=0,7=2\nGYROROWS 6=1\nDATRECORDINGS 1\n",
      "t", start);
  // want is start plus the stored form of each key, such as tab for "tab", 1e-9 for "ns", and the
  // tag lists in the order given.
  ConversionOptions want = start;
  want.separator = '\t';
  want.accColumns[0] = 3, want.accColumns[1] = 4, want.accColumns[2] = 5;
  want.gyroColumns[0] = 6, want.gyroColumns[1] = 7, want.gyroColumns[2] = 8;
  want.timeColumn = 1;
  want.timeUnit = 1e-9;
  want.timeUnitName = "ns";
  want.gapLimit = 0.25;
  want.gyroFileFrom = "_A";
  want.gyroFileTo = "_G";
  want.accRows = {{6, "0"}, {7, "2"}};
  want.gyroRows = {{6, "1"}};
  want.datRecordings = 1;
  EXPECT_TRUE(fuzz::SameOptions(out.options, want)) << fuzz::Describe(out.options);
  EXPECT_EQ(out.warnings, "");
  // A value is quoted as every other is.
  EXPECT_EQ(reference::ExpectedConfig("SEPARATOR \"\t\\\n", "t", start).warnings,
            "brelvik: warning: t:1: value \"\\\"\\t\\\\\" of key \"SEPARATOR\" is not a separator (\",\", \";\", "
            "\"|\", tab or blanks); line ignored\n");
}

TEST(ReferenceConfig, LogShapeFaults) {
  // Each log differs from an acceptable one in one way. The ways are: another file name; a missing
  // final blank line; an unknown key; an ill-formed value; a factor with other than three
  // decimals; a one-space indent; bad axes; a rate not in RateText's form; an unknown separator or
  // unit; or an ill-formed table value.
  const char* bad[] = {
      "LoadConfigFile : other\n\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n\nLoadConfigFile : Complete.\n",
      "LoadConfigFile : c\n\n  +Nonsense : 1\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +FileType : x\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +AccScalingFactor : 0.70\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n +FileType : 1\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +Axes : 1\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +Axes : +x+Y+z\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +Axes : +x+y\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +FullRange : +x+y+z\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +FileType : 1.5\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +SamplingFrequency : 102.40\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +SamplingFrequency : 1e9\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +AttitudeFrequency : .5\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +Separator : :\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +AccColumns : 1,2\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +TimeUnit : min\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +GapLimit : -1\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +GyroFile : _acc_\n\nLoadConfigFile : Complete.\n\n",
      "LoadConfigFile : c\n\n  +AccRows : x=1\n\nLoadConfigFile : Complete.\n\n",
  };
  for (const char* log : bad) EXPECT_NE(reference::CheckLogShape(log, "c"), "") << log;
  // −inf and a negative file type still have an acceptable shape.
  EXPECT_EQ(reference::CheckLogShape("LoadConfigFile : c\n\n  +AccScalingFactor : -inf\n  +FileType : -3\n\n"
                                     "LoadConfigFile : Complete.\n\n",
                                     "c"),
            "");
  // A rate nearer 0 than 0.0001 is acceptable in its exponent form.
  EXPECT_EQ(reference::CheckLogShape("LoadConfigFile : c\n\n  +SamplingFrequency : 102.4\n"
                                     "  +AttitudeFrequency : -1.5e-07\n\nLoadConfigFile : Complete.\n\n",
                                     "c"),
            "");
}

// The settings bytes: inputs of the first layout read as they always did.
TEST(FuzzOptions, FirstLayoutReadsAsBefore) {
  // The first byte lacks bit 7, so no extension bytes are read. The two 0xff bytes and 'x' after
  // the option bytes are left over as the rest.
  const uint8_t input[] = {0x01, 0x02, 0x02, 0x02, 0x82, 0x8a, 0x80, 0x83, 0x0f, 0x21, 0x03, 0xff, 0xff, 'x'};
  fuzz::ByteReader bytes(input, sizeof input);
  const ConversionOptions o = fuzz::OptionsFromBytes(&bytes);
  EXPECT_EQ(bytes.used(), static_cast<size_t>(fuzz::kOptionBytes));
  EXPECT_EQ(bytes.Rest().size(), 3u);
  EXPECT_EQ(o.fileType, 2);
  EXPECT_EQ(o.skipDataCount, 3);
  EXPECT_EQ(o.seqnoIndex, 2);
  EXPECT_EQ(o.resampleCount, 3);
  EXPECT_EQ(o.accScalingFactor, 2);
  EXPECT_EQ(o.gyroScalingFactor, 65536);
  EXPECT_EQ(o.accScalingFactorReal, 0.7f);
  EXPECT_EQ(o.gyroScalingFactorReal, 2.5f);
  EXPECT_EQ(o.fallCounterOut, 0);
  EXPECT_EQ(o.postureDiffOut, 0);
  EXPECT_EQ(o.samplingFrequency, 0);
  EXPECT_EQ(o.cutOffFrequency, -1);
  EXPECT_EQ(o.fallStartThreshold, 100);
  // The opt-in fields keep their defaults.
  ConversionOptions defaults;
  InitOptions(&defaults);
  // The first layout never touches the opt-in fields, so each one must equal its InitOptions
  // value.
  EXPECT_EQ(o.fullRange, defaults.fullRange);
  EXPECT_EQ(o.attitudeFrequency, defaults.attitudeFrequency);
  EXPECT_EQ(o.attitudeFrequencySet, defaults.attitudeFrequencySet);
  EXPECT_EQ(o.skipLeadingBlanks, defaults.skipLeadingBlanks);
  EXPECT_EQ(o.noLeadingColumn, defaults.noLeadingColumn);
  EXPECT_EQ(o.txtRecordings, defaults.txtRecordings);
  EXPECT_EQ(fuzz::AxesText(o.axes), "+x+y+z");
  // An empty input is the defaults.
  fuzz::ByteReader none(nullptr, 0);
  // A reader with no bytes gives exactly the InitOptions values.
  EXPECT_TRUE(fuzz::SameOptions(fuzz::OptionsFromBytes(&none), defaults));
}

TEST(FuzzOptions, FeatureSetTwoOnlyWithTheExtension) {
  // Bit 3 selects FEATURESET 2 only when bit 7 also brings the extension bytes. 0x08 alone and
  // 0x80 alone stay at 1.
  for (const uint8_t first : {uint8_t{0x08}, uint8_t{0x88}, uint8_t{0x80}}) {
    const uint8_t input[] = {first, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    fuzz::ByteReader bytes(input, sizeof input);
    EXPECT_EQ(fuzz::OptionsFromBytes(&bytes).featureSet, first == 0x88 ? 2 : 1) << int{first};
  }
}

TEST(FuzzOptions, ExtensionBytesFollowWhenBitSevenIsSet) {
  const uint8_t input[] = {0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x97, 0x02, 'x'};
  fuzz::ByteReader bytes(input, sizeof input);
  const ConversionOptions o = fuzz::OptionsFromBytes(&bytes);
  // With bit 7 set, both blocks are consumed and only 'x' is left.
  EXPECT_EQ(bytes.used(), static_cast<size_t>(fuzz::kOptionBytes + fuzz::kExtensionBytes));
  EXPECT_EQ(bytes.Rest(), "x");
  EXPECT_EQ(o.fileType, 2);  // bits 0 to 2 as ever
  EXPECT_EQ(o.fullRange, -1);
  EXPECT_EQ(o.skipLeadingBlanks, -1);
  EXPECT_EQ(o.noLeadingColumn, -1);
  EXPECT_EQ(o.txtRecordings, 0);
  EXPECT_EQ(o.attitudeFrequency, 0);
  EXPECT_TRUE(o.attitudeFrequencySet);
  EXPECT_EQ(fuzz::AxesText(o.axes), fuzz::AxesText(fuzz::Rotation(2)));
  // Zero extension bytes are the defaults.
  const uint8_t zeros[] = {0x80};
  // A first byte with bit 7 and no further bytes still gives the defaults.
  fuzz::ByteReader z(zeros, sizeof zeros);
  ConversionOptions defaults;
  InitOptions(&defaults);
  EXPECT_TRUE(fuzz::SameOptions(fuzz::OptionsFromBytes(&z), defaults));
  // The table of rates.
  std::vector<int32_t> rates;
  // Bits 4 to 6 of the extension byte pick one of eight rates. Pick 0 leaves the rate unset, and
  // every other pick sets it, even to 0 or a negative value.
  for (int i = 0; i < 8; ++i) {
    const uint8_t pick[] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(i << 4)};
    fuzz::ByteReader r(pick, sizeof pick);
    const ConversionOptions p = fuzz::OptionsFromBytes(&r);
    rates.push_back(p.attitudeFrequency);
    EXPECT_EQ(p.attitudeFrequencySet, i != 0);
  }
  EXPECT_EQ(rates, (std::vector<int32_t>{50, 0, -1, 200, 2147483647, 1, 100, -2147483647 - 1}));
}

// Bit 4 of the first byte gives the rates real forms from their own
// tables; without it each real form is its whole number.
TEST(FuzzOptions, BitFourGivesTheRatesRealForms) {
  // Without bit 4 of the first byte, each real form equals its whole number, 100.
  const uint8_t plain[] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0x60};
  fuzz::ByteReader p(plain, sizeof plain);
  const ConversionOptions whole = fuzz::OptionsFromBytes(&p);
  EXPECT_EQ(whole.samplingFrequency, 100);
  EXPECT_EQ(whole.samplingFrequencyReal, 100.0);
  EXPECT_EQ(whole.attitudeFrequency, 100);
  EXPECT_EQ(whole.attitudeFrequencyReal, 100.0);
  // With bit 4, both real forms come from their own tables and differ from the whole numbers. Bit
  // 4 alone leaves the feature set at 1.
  const uint8_t real[] = {0x90, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0x60};
  fuzz::ByteReader r(real, sizeof real);
  const ConversionOptions o = fuzz::OptionsFromBytes(&r);
  EXPECT_EQ(o.samplingFrequency, 50);
  EXPECT_EQ(o.samplingFrequencyReal, 102.4);
  EXPECT_EQ(o.attitudeFrequency, 100);
  EXPECT_EQ(o.attitudeFrequencyReal, 102.4);
  EXPECT_EQ(o.featureSet, 1);
}

TEST(FuzzOptions, BitSixSelectsTheResearchFeatureSet) {
  // Bit 6 gives FEATURESET 2 whether or not bit 7 is set. Bit 7 only decides how many bytes are
  // consumed.
  for (const uint8_t first : {uint8_t{0x41}, uint8_t{0xc1}}) {
    const uint8_t input[] = {first, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x'};
    fuzz::ByteReader bytes(input, sizeof input);
    const ConversionOptions o = fuzz::OptionsFromBytes(&bytes);
    EXPECT_EQ(o.featureSet, 2) << static_cast<int>(first);
    EXPECT_EQ(o.fileType, 2) << static_cast<int>(first);  // bits 0 to 2 as ever
    const size_t used = fuzz::kOptionBytes + ((first & fuzz::kExtensionBit) != 0 ? fuzz::kExtensionBytes : 0);
    EXPECT_EQ(bytes.used(), used) << static_cast<int>(first);
  }
  // A first byte without bit 6, and with no extension, stays at FEATURESET 1.
  const uint8_t without[] = {0x01};
  fuzz::ByteReader bytes(without, sizeof without);
  EXPECT_EQ(fuzz::OptionsFromBytes(&bytes).featureSet, 1);
}

TEST(FuzzOptions, TheTwentyFourRotations) {
  EXPECT_EQ(fuzz::AxesText(fuzz::Rotation(0)), "+x+y+z");
  // Rotation(24) gives the same text as Rotation(0).
  EXPECT_EQ(fuzz::AxesText(fuzz::Rotation(24)), "+x+y+z");
  std::vector<std::string> seen;
  ConversionOptions start;
  InitOptions(&start);
  // The 24 texts must be pairwise different, and each must be accepted by AXES without a warning
  // and read back unchanged.
  for (int i = 0; i < 24; ++i) {
    const std::string text = fuzz::AxesText(fuzz::Rotation(i));
    for (const std::string& s : seen) EXPECT_NE(s, text);
    seen.push_back(text);
    // Each one a mounting that the configuration takes as it is.
    const reference::ConfigOutcome out = reference::ExpectedConfig("AXES " + text + "\n", "r", start);
    EXPECT_EQ(out.warnings, "") << text;
    EXPECT_EQ(fuzz::AxesText(out.options.axes), text);
  }
}

TEST(FuzzOptions, SameOptionsSeesEveryField) {
  ConversionOptions a;
  InitOptions(&a);
  EXPECT_TRUE(fuzz::SameOptions(a, a));
  // Each lambda changes one field from a copy of the defaults, and SameOptions must see every one.
  // −0.0 counts as a change because reals are compared bit for bit, as checked below.
  std::vector<void (*)(ConversionOptions*)> changes = {
      [](ConversionOptions* o) { o->fileType = 2; },
      [](ConversionOptions* o) { o->seqnoIndex = 2; },
      [](ConversionOptions* o) { o->resampleCount = 2; },
      [](ConversionOptions* o) { o->accScalingFactor = 2; },
      [](ConversionOptions* o) { o->gyroScalingFactor = 2; },
      [](ConversionOptions* o) { o->accScalingFactorReal = -o->accScalingFactorReal; },
      [](ConversionOptions* o) { o->gyroScalingFactorReal = 2; },
      [](ConversionOptions* o) { o->skipDataCount = 2; },
      [](ConversionOptions* o) { o->samplingFrequency = 2; },
      [](ConversionOptions* o) { o->samplingFrequencyReal = 50.5; },
      [](ConversionOptions* o) { o->attitudeFrequencyReal = -0.0; },
      [](ConversionOptions* o) { o->cutOffFrequency = 2; },
      [](ConversionOptions* o) { o->fallStartThreshold = 2; },
      [](ConversionOptions* o) { o->fallCounterOut = 2; },
      [](ConversionOptions* o) { o->postureOut = 2; },
      [](ConversionOptions* o) { o->rmsDiffOut = 2; },
      [](ConversionOptions* o) { o->postureDiffOut = 2; },
      [](ConversionOptions* o) { o->rollPitchCompensation = 2; },
      [](ConversionOptions* o) { o->fullRange = 2; },
      [](ConversionOptions* o) { o->attitudeFrequency = 2; },
      [](ConversionOptions* o) { o->attitudeFrequencySet = true; },
      [](ConversionOptions* o) { o->skipLeadingBlanks = 2; },
      [](ConversionOptions* o) { o->noLeadingColumn = 2; },
      [](ConversionOptions* o) { o->txtRecordings = 2; },
      [](ConversionOptions* o) { o->axes.source[2] = 1; },
      [](ConversionOptions* o) { o->axes.sign[0] = -1; },
      [](ConversionOptions* o) { o->featureSet = 2; },
      [](ConversionOptions* o) { o->separator = ';'; },
      [](ConversionOptions* o) { o->accColumns[1] = 4; },
      [](ConversionOptions* o) { o->gyroColumns[2] = 4; },
      [](ConversionOptions* o) { o->timeColumn = 1; },
      [](ConversionOptions* o) { o->timeUnit = 1e-3; },
      [](ConversionOptions* o) { o->timeUnitName = "ms"; },
      [](ConversionOptions* o) { o->gapLimit = 0.5; },
      [](ConversionOptions* o) { o->gyroFileFrom = "_a"; },
      [](ConversionOptions* o) { o->gyroFileTo = "_g"; },
      [](ConversionOptions* o) { o->accRows = {{6, "0"}}; },
      [](ConversionOptions* o) { o->gyroRows = {{6, "1"}}; },
      [](ConversionOptions* o) { o->datRecordings = 1; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    ConversionOptions b = a;
    changes[i](&b);
    EXPECT_FALSE(fuzz::SameOptions(a, b)) << "change " << i;
  }
  // Reals bit for bit: a NaN is itself, and -0 is not 0.
  ConversionOptions n = a;
  // Compared bit for bit, a NaN equals itself, though == would say it does not.
  n.accScalingFactorReal = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(fuzz::SameOptions(n, n));
  ConversionOptions z = a, minusZero = a;
  z.gyroScalingFactorReal = 0.0f;
  minusZero.gyroScalingFactorReal = -0.0f;
  // 0 and −0 are equal under == but differ bit for bit.
  EXPECT_FALSE(fuzz::SameOptions(z, minusZero));
  // Tags compared by column and text.
  ConversionOptions tagged = a, retagged = a;
  tagged.accRows = {{6, "0"}, {7, "2"}};
  retagged.accRows = {{6, "0"}, {7, "3"}};
  EXPECT_TRUE(fuzz::SameOptions(tagged, tagged));
  // Tags with the same columns but another text are not the same.
  EXPECT_FALSE(fuzz::SameOptions(tagged, retagged));
}

}  // namespace
