// Data lines of both forms: field splitting, leading columns, the sequence
// number, 16-bit wrapping of integers, truncation and range checks of reals;
// and under each feature set, empty fields, fields that are no number,
// rounding of reals and whole sequence numbers.
#include "recordings/line_parser.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Every test starts from the options that InitOptions sets and then overrides only the fields it
// exercises, so each case differs from the defaults just where it says.
ConversionOptions Defaults() {
  ConversionOptions o;
  InitOptions(&o);
  return o;
}

// The sequence number and six values a parsed sample must hold; ExpectSample compares them one by
// one.
struct Expect {
  int64_t seqno;
  int32_t ax, ay, az, gx, gy, gz;
};

// EXPECT_EQ rather than ASSERT_EQ, so one call reports every mismatching field of a sample and not
// just the first; `what` labels each report with the case.
void ExpectSample(const SensorSample& s, const Expect& e, const std::string& what) {
  EXPECT_EQ(s.seqno, e.seqno) << what;
  EXPECT_EQ(s.accX, e.ax) << what;
  EXPECT_EQ(s.accY, e.ay) << what;
  EXPECT_EQ(s.accZ, e.az) << what;
  EXPECT_EQ(s.gyroX, e.gx) << what;
  EXPECT_EQ(s.gyroY, e.gy) << what;
  EXPECT_EQ(s.gyroZ, e.gz) << what;
}

// The line followed by the bytes that the in-memory parse may read past its
// end: digits, so that a parse that heeded them would show it.
std::string Padded(const std::string& line) { return line + std::string(LineParser::kInMemoryPadding, '7'); }

// The one-pass parse of a whole line (ending in its line feed) against the
// piece-by-piece one: the same result, sample and count of cut values.
void ExpectOnePassAgrees(const ConversionOptions& o, bool real, const std::string& line) {
  // Two parsers built from the same options keep separate counters, so the counts each one reports
  // after parsing the same line can be compared directly.
  LineParser whole(o, real), pieces(o, real);
  SensorSample a{}, b{};
  // The in-memory parse gets an end pointer at the line feed but may read into the padding after
  // it, so the padding must be part of the same buffer.
  const std::string padded = Padded(line);
  const bool wholeDone = whole.ParseLineInMemory(padded.data(), padded.data() + line.size(), &a);
  pieces.BeginLine();
  pieces.Feed(line.data(), line.data() + line.size());
  const bool piecesDone = pieces.EndLine(&b);
  ASSERT_EQ(wholeDone, piecesDone) << line << " under FEATURESET " << o.featureSet;
  ASSERT_EQ(whole.emptyFieldLines(), pieces.emptyFieldLines()) << line << " under FEATURESET " << o.featureSet;
  ASSERT_EQ(whole.notANumberLines(), pieces.notANumberLines()) << line << " under FEATURESET " << o.featureSet;
  ASSERT_EQ(whole.seen(), pieces.seen()) << line;
  // Without a sample there is nothing to compare field by field, so the reason and the count of
  // fields reached must match instead.
  if (!wholeDone) {
    ASSERT_EQ(whole.fault(), pieces.fault()) << line << " under FEATURESET " << o.featureSet;
    ASSERT_EQ(whole.fieldsSeen(), pieces.fieldsSeen()) << line;
    return;
  }
  // The piece-by-piece sample serves as the reference; its values are copied into an Expect so
  // ExpectSample can report each differing field.
  ExpectSample(a, {b.seqno, b.accX, b.accY, b.accZ, b.gyroX, b.gyroY, b.gyroZ}, line);
  ASSERT_EQ(whole.valuesOutOfRange(), pieces.valuesOutOfRange()) << line;
}

using namespace std::string_literals;

struct LineCase {
  const char* name;
  int32_t skipDataCount, seqnoIndex, accFactor, gyroFactor;
  std::string line;
  Expect expect;
};

// Most cases here depend on the 16-bit cut. "seqno wraps": 70000 - 65536 = 4464. "value wraps":
// 40000 becomes -25536 and -40000 becomes 25536. "factor then wrap": 20000 * 3 = 60000, which
// becomes -5536. "product modulo 2^32": 32767 * INT32_MAX has the low 16 bits of -32767.
// "saturation before the cut": 99999999999 is clamped to INT32_MAX first, and its low 16 bits read
// -1.
TEST(ParseIntegerLine, FieldsLeadingColumnsAndWrapping) {
  const LineCase cases[] = {
      {"plain", 1, 0, 1, 1, "17,100,-200,8192,5,6,7\n", {0, 100, -200, 8192, 5, 6, 7}},
      {"seqno in column 1", 1, 1, 1, 1, "17,100,-200,8192,5,6,7\n", {17, 100, -200, 8192, 5, 6, 7}},
      {"empty field not counted", 1, 0, 1, 1, "1,,2,3,4,5,6,7\n", {0, 2, 3, 4, 5, 6, 7}},
      {"extra fields ignored", 1, 1, 1, 1, "9,1,2,3,4,5,6,777,888\n", {9, 1, 2, 3, 4, 5, 6}},
      {"skip 0 acts as 1", 0, 1, 1, 1, "9,1,2,3,4,5,6\n", {9, 1, 2, 3, 4, 5, 6}},
      {"skip negative acts as 1", -4, 1, 1, 1, "9,1,2,3,4,5,6\n", {9, 1, 2, 3, 4, 5, 6}},
      {"three leading, seqno 2", 3, 2, 1, 1, "1000,42,0,1,2,3,4,5,6\n", {42, 1, 2, 3, 4, 5, 6}},
      {"seqno past the leading columns", 1, 2, 1, 1, "17,100,-200,8192,5,6,7\n", {0, 100, -200, 8192, 5, 6, 7}},
      {"seqno wraps", 1, 1, 1, 1, "70000,0,0,0,0,0,0\n", {4464, 0, 0, 0, 0, 0, 0}},
      {"value wraps", 1, 0, 1, 1, "0,40000,70000,-40000,0,0,0\n", {0, -25536, 4464, 25536, 0, 0, 0}},
      {"integer stops at the point", 1, 0, 1, 1, "0,1.9,-1.9,0,0,0,0\n", {0, 1, -1, 0, 0, 0, 0}},
      {"factor then wrap", 1, 0, 2, 3, "0,20000,-100,5,20000,1,-1\n", {0, -25536, -200, 10, -5536, 3, -3}},
      {"product modulo 2^32", 1, 0, INT32_MAX, INT32_MIN, "0,32767,-32768,1,32767,-32768,1\n",
       {0, -32767, -32768, -1, 0, 0, 0}},
      {"trailing comma: LF alone is a field", 1, 0, 1, 1, "1,2,3,4,5,6,\n", {0, 2, 3, 4, 5, 6, 0}},
      {"not a number converts to 0", 1, 1, 1, 1, "x,a,2,b3,4,5,6\n", {0, 0, 2, 0, 4, 5, 6}},
      {"white space before a value", 1, 0, 1, 1, "1, 2,\t3, 4,5,6,7\n", {0, 2, 3, 4, 5, 6, 7}},
      {"NUL and 0x1A are ordinary", 1, 0, 1, 1, "1,2\x1a,3\0,4,5,6,7\n"s, {0, 2, 3, 4, 5, 6, 7}},
      {"NUL is no field separator", 1, 0, 1, 1, "1\0,2,3,4,5,6,7\0\n"s, {0, 2, 3, 4, 5, 6, 7}},
      {"saturation before the cut", 1, 0, 1, 1, "0,99999999999,-99999999999,0,0,0,0\n", {0, -1, 0, 0, 0, 0, 0}},
  };
  // Options are rebuilt for each case, so a leading-column count or factor from one case never
  // carries into the next.
  for (const LineCase& c : cases) {
    ConversionOptions o = Defaults();
    o.skipDataCount = c.skipDataCount;
    o.seqnoIndex = c.seqnoIndex;
    o.accScalingFactor = c.accFactor;
    o.gyroScalingFactor = c.gyroFactor;
    SensorSample s{};
    // A return of 0 means a complete sample. Every case here must give one, including those with
    // empty or non-numeric fields.
    ASSERT_EQ(ParseIntegerLine(o, c.line, &s), 0) << c.name;
    ExpectSample(s, c.expect, c.name);
  }
}

// Reals are scaled by a float factor, truncated toward zero, and then cut to 16 bits. "wraps
// within 32 bits": 4.5 * 8192 = 36864, giving -28672, and 600 * 65.536 = 39321.6, which truncates
// to 39321 and gives -26215. "factor held in single precision": 0.7f is just under 0.7, so 10 *
// 0.7f truncates to 6.
TEST(ParseRealLine, TruncatesScalesAndChecksTheRange) {
  const float inf = std::numeric_limits<float>::infinity();
  struct RealCase {
    const char* name;
    float accFactor, gyroFactor;
    const char* line;
    Expect expect;
  };
  // In the last case 0x1A, inf and nan all store 0, while +7.5 gives 7 and -.5e1 gives -5.
  const RealCase cases[] = {
      {"truncation toward zero", 1.0f, 1.0f, "1,2.9,-2.9,-0.5,0.5,3,-3\n", {0, 2, -2, 0, 0, 3, -3}},
      {"factor held in single precision", 0.7f, 1.0f, "1,10,0,0,0,0,0\n", {0, 6, 0, 0, 0, 0, 0}},
      {"beyond 32 bits stores 0", 1.0f, 1.0f, "1,1e10,-1e10,2147483647.9,-2147483648.9,-2147483649,0\n",
       {0, 0, 0, -1, 0, 0, 0}},
      {"wraps within 32 bits", 8192.0f, 65.536f, "1,4.5,-4.5,1,100,-500,600\n",
       {0, -28672, 28672, 8192, 6553, -32768, -26215}},
      {"infinite factor stores 0", inf, -inf, "1,1,0,-1,1,0,-1\n", {0, 0, 0, 0, 0, 0, 0}},
      {"no hex, inf or nan", 1.0f, 1.0f, "1,0x1A,inf,nan,+7.5,.5,-.5e1\n", {0, 0, 0, 0, 7, 0, -5}},
  };
  for (const RealCase& c : cases) {
    ConversionOptions o = Defaults();
    o.fileType = 2;
    o.accScalingFactorReal = c.accFactor;
    o.gyroScalingFactorReal = c.gyroFactor;
    SensorSample s{};
    ASSERT_EQ(ParseRealLine(o, c.line, &s), 0) << c.name;
    ExpectSample(s, c.expect, c.name);
  }
}

// With fullRange set, no value is cut to 16 bits. Integer products saturate at the 32-bit limits,
// as in 2000000000 * 2, which gives INT32_MAX. The sequence number still wraps at 16 bits. "exact
// product": -3532 * 32 = -113024, and 32767 * 4 = 131068.
TEST(FullRange, KeepsValuesAtThirtyTwoBits) {
  struct FullCase {
    const char* name;
    bool real;
    int32_t accFactor, gyroFactor;
    float accFactorReal, gyroFactorReal;
    const char* line;
    Expect expect;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // In "real: no cut", 13.8 * 8192 = 113049.6 truncates to 113049, and 2000 * 65.536 = 131072. An
  // infinite factor times 0 is not a number and stores 0.
  const FullCase cases[] = {
      {"no cut", false, 1, 1, 1, 1, "0,40000,70000,-40000,0,0,0\n", {0, 40000, 70000, -40000, 0, 0, 0}},
      {"exact product", false, 32, 4, 1, 1, "0,-3532,4096,1,-8000,32767,0\n",
       {0, -113024, 131072, 32, -32000, 131068, 0}},
      {"product saturates", false, 2, -2, 1, 1, "0,2000000000,-2000000000,1,2000000000,-2000000000,0\n",
       {0, INT32_MAX, INT32_MIN, 2, INT32_MIN, INT32_MAX, 0}},
      {"field saturates first", false, 1, 1, 1, 1, "0,99999999999,-99999999999,2147483648,0,0,0\n",
       {0, INT32_MAX, INT32_MIN, INT32_MAX, 0, 0, 0}},
      {"seqno keeps its 16-bit rule", false, 1, 1, 1, 1, "70000,1,2,3,4,5,6\n", {4464, 1, 2, 3, 4, 5, 6}},
      {"real: no cut", true, 1, 1, 8192.0f, 65.536f, "1,13.8,-4.5,1,2000,-2000,0\n",
       {0, 113049, -36864, 8192, 131072, -131072, 0}},
      {"real: beyond 32 bits stores 0", true, 1, 1, 1.0f, 1.0f,
       "1,1e10,-1e10,2147483647.9,-2147483648.9,-2147483649,0\n", {0, 0, 0, INT32_MAX, INT32_MIN, 0, 0}},
      {"real: not a number stores 0", true, 1, 1, inf, 0.0f, "1,0,1,-1,1,0,-1\n", {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const FullCase& c : cases) {
    ConversionOptions o = Defaults();
    o.fullRange = 1;
    o.seqnoIndex = 1;
    o.fileType = c.real ? 2 : 1;
    o.accScalingFactor = c.accFactor;
    o.gyroScalingFactor = c.gyroFactor;
    o.accScalingFactorReal = c.accFactorReal;
    o.gyroScalingFactorReal = c.gyroFactorReal;
    // The real lines begin with "1", so taking no sequence column keeps that 1 out of the sample
    // and leaves seqno at 0, as every real expectation has it.
    if (c.real) o.seqnoIndex = 0;
    SensorSample s{};
    ASSERT_EQ(c.real ? ParseRealLine(o, c.line, &s) : ParseIntegerLine(o, c.line, &s), 0) << c.name;
    ExpectSample(s, c.expect, c.name);
    // Nothing is counted as cut, in either parse.
    LineParser parser(o, c.real);
    const std::string line = c.line;
    parser.BeginLine();
    parser.Feed(line.data(), line.data() + line.size());
    ASSERT_TRUE(parser.EndLine(&s));
    ExpectSample(s, c.expect, std::string(c.name) + " in pieces");
    EXPECT_EQ(parser.valuesOutOfRange(), 0) << c.name;
  }
}

// With noLeadingColumn set, the values start at the first field and only six fields are needed.
// The leading-column count and the sequence index are both ignored. The sequence number is the
// count of samples produced so far.
TEST(NoLeadingColumn, ValuesFromTheFirstFieldAndCountedSequenceNumbers) {
  ConversionOptions o = Defaults();
  o.noLeadingColumn = 1;
  o.skipDataCount = 3;  // does not apply
  o.seqnoIndex = 1;     // nor does this
  o.fullRange = 1;
  o.accScalingFactor = 32;
  o.gyroScalingFactor = 4;
  LineParser parser(o, false);
  EXPECT_EQ(parser.fieldsNeeded(), 6);
  // The dataset layout: padded fields, three more columns, ';' before CR LF
  // (the reader has turned CR LF into LF by now).
  const std::string lines[] = {
      "  -9,-257, -25,  84, 247,  27,-120,-987,  63;\n",
      "   1,   2,   3;\n",  // too short: no sample, and not counted
      "   0,-256,   0,   0,   0,   0,   0,   0,   0;\n",
  };
  // The first line gives -9 * 32 = -288, -257 * 32 = -8224 and 84 * 4 = 336. The short line gives
  // no sample and does not advance the count, so the third line's sequence number is 1 and not 2.
  const Expect want[] = {{0, -288, -8224, -800, 336, 988, 108}, {}, {1, 0, -8192, 0, 0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    SensorSample s{};
    const std::string padded = Padded(lines[i]);
    const bool complete = parser.ParseIntegerLineInMemory(padded.data(), padded.data() + lines[i].size(), &s);
    EXPECT_EQ(complete, i != 1) << lines[i];
    if (complete) ExpectSample(s, want[i], lines[i]);
  }
  // The sequence number wraps like a data set's record index.
  LineParser counter(o, false);
  SensorSample s{};
  const std::string line = "1,2,3,4,5,6\n";
  const std::string padded = Padded(line);
  for (int i = 0; i <= 32768; ++i) {
    ASSERT_TRUE(counter.ParseIntegerLineInMemory(padded.data(), padded.data() + line.size(), &s));
  }
  EXPECT_EQ(s.seqno, -32768);
}

// The sequence column is read as an integer even on a real line: 12.75 gives 12.
TEST(ParseRealLine, SequenceNumberIsAnInteger) {
  ConversionOptions o = Defaults();
  o.seqnoIndex = 1;
  SensorSample s{};
  ASSERT_EQ(ParseRealLine(o, "12.75,1,2,3,4,5,6\n", &s), 0);
  EXPECT_EQ(s.seqno, 12);
}

// Under the defaults a sample needs one leading field plus six values. Empty fields do not count
// toward that. A trailing empty field counts only when a line feed ends it, which is why
// "1,2,3,4,5,6," is short here. With skipDataCount 3, nine fields are needed. INT32_MAX must
// simply fail, without the count of needed fields overflowing.
TEST(LineParser, TooFewFieldsIsNoSample) {
  ConversionOptions o = Defaults();
  SensorSample s{};
  EXPECT_EQ(ParseIntegerLine(o, "1,2,3,4,5,6\n", &s), -1);
  EXPECT_EQ(ParseIntegerLine(o, "1,2,3,4,5,6,", &s), -1);
  EXPECT_EQ(ParseIntegerLine(o, "1,,,,,,,,2,3\n", &s), -1);
  EXPECT_EQ(ParseIntegerLine(o, "1,2,3,4,5,6,7", &s), 0);  // the last line may lack its LF
  o.skipDataCount = 3;
  EXPECT_EQ(ParseIntegerLine(o, "1,2,3,4,5,6,7,8\n", &s), -1);
  EXPECT_EQ(ParseIntegerLine(o, "1,2,3,4,5,6,7,8,9\n", &s), 0);
  o.skipDataCount = INT32_MAX;  // never enough fields, and no overflow
  EXPECT_EQ(ParseIntegerLine(o, "1,2,3,4,5,6,7,8,9\n", &s), -1);
}

// Every split of each line into three pieces, at every pair of cut points a <= b (including empty
// pieces), must give the sample that a single Feed gives. This covers both integer and real
// parsing, and lines with and without a final line feed.
TEST(LineParser, PiecewiseFeedingGivesTheSameSample) {
  const std::string lines[] = {"17,100,-200,8192,5,6,7\n", "1,,2,3,4,5,6,7\n", "3,1.5e1,-2.25,7,8,9,10,11\n",
                               "1,2,3,4,5,6,\n", "99,  -7,+8,,9,  10,11,12"};
  for (bool real : {false, true}) {
    ConversionOptions o = Defaults();
    o.seqnoIndex = 1;
    for (const std::string& line : lines) {
      SensorSample whole{};
      LineParser reference(o, real);
      reference.BeginLine();
      reference.Feed(line.data(), line.data() + line.size());
      ASSERT_TRUE(reference.EndLine(&whole));
      // The one-pass integer form is checked only on integer lines that end in their line feed.
      if (!real && line.back() == '\n') {
        // The one-pass form for lines held whole in memory, which end in
        // their line feed, agrees.
        SensorSample fast{};
        LineParser parser(o, false);
        const std::string padded = Padded(line);
        ASSERT_TRUE(parser.ParseIntegerLineInMemory(padded.data(), padded.data() + line.size(), &fast));
        ExpectSample(fast, {whole.seqno, whole.accX, whole.accY, whole.accZ, whole.gyroX, whole.gyroY, whole.gyroZ},
                     line + " in one pass");
      }
      for (size_t a = 0; a <= line.size(); ++a) {
        for (size_t b = a; b <= line.size(); ++b) {
          LineParser parser(o, real);
          parser.BeginLine();
          // Once the parser says it needs no more, the rest is skipped.
          if (!parser.Feed(line.data(), line.data() + a) && !parser.Feed(line.data() + a, line.data() + b)) {
            parser.Feed(line.data() + b, line.data() + line.size());
          }
          SensorSample s{};
          ASSERT_TRUE(parser.EndLine(&s));
          ExpectSample(s, {whole.seqno, whole.accX, whole.accY, whole.accZ, whole.gyroX, whole.gyroY, whole.gyroZ},
                       line + " split at " + std::to_string(a) + "," + std::to_string(b));
        }
      }
    }
  }
}

// Counts how many sensor values in a line were cut to 16 bits. 32768 and -32769 each count. A
// factor of 2 turns 20000 into 40000, which also counts. 99999 in the sequence column is not a
// sensor value and is never counted.
TEST(LineParser, CountsValuesCutTo16Bits) {
  struct CountCase {
    bool real;
    int32_t factor;
    const char* line;
    int64_t count;
  };
  const CountCase cases[] = {
      {false, 1, "0,32767,-32768,0,0,0,0\n", 0},
      {false, 1, "0,32768,-32769,0,0,0,0\n", 2},
      {false, 2, "0,20000,100,0,0,0,0\n", 1},   // the product wraps
      {false, 1, "99999,0,0,0,0,0,0\n", 0},     // the sequence number is not a sensor value
      {true, 1, "0,40000.5,-32768.9,32767.9,1e10,0,0\n", 2},
  };
  for (const CountCase& c : cases) {
    ConversionOptions o = Defaults();
    o.accScalingFactor = c.factor;
    LineParser parser(o, c.real);
    parser.BeginLine();
    parser.Feed(c.line, c.line + std::char_traits<char>::length(c.line));
    SensorSample s{};
    ASSERT_TRUE(parser.EndLine(&s));
    EXPECT_EQ(parser.valuesOutOfRange(), c.count) << c.line;
  }
}

// The one-pass real parse against the piece-by-piece one on random lines:
// short and long mantissas, exponents near and far, signs, blanks, junk
// after a number, empty fields and fields that are no number.
TEST(ParseRealLineInMemory, AgreesWithThePiecewiseParse) {
  // The fixed seed makes every run test the same lines, so a failure can be reproduced.
  std::mt19937_64 random(7);
  const char* const odd[] = {"", "-", "+", ".", "-.", ".e5", "1e", "1e+", "2.5e-", "inf", "nan", "0x1A",
                             "1.5x", " \t7", "1e400", "-1e-400", "9007199254740993", "4.9e-324",
                             "123456789012345678901234567890", "0.000000000000000000000000001",
                             "1.000000000000000000000000000000000001", " ", "\t", ";", "7;", "7 ; ", "7;x",
                             "2.5 ", "NaN", "-inf", "1e+", "5.", "1e5x", "2;;"};
  auto field = [&]() -> std::string {
    // One field in five is taken from the hand-picked edge cases; the rest are generated numbers.
    if (random() % 5 == 0) return odd[random() % std::size(odd)];
    std::string text = random() % 4 == 0 ? "-" : "";
    const int n = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
    // The point goes between digits or after the last one, never before the first. For "123", an
    // offset of 0 gives "123." and an offset of 2 gives "1.23".
    if (random() % 2) text.insert(text.size() - random() % static_cast<uint64_t>(n), ".");
    // The exponent ranges from -40 to 39.
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 80) - 40);
    return text;
  };
  // Each line gets random options: feature set, leading column, range, factors and sequence index.
  for (int i = 0; i < 100000; ++i) {
    ConversionOptions o = Defaults();
    o.fileType = 2;
    o.featureSet = random() % 2 ? 2 : 1;
    o.noLeadingColumn = random() % 5 == 0 ? 1 : 0;
    o.fullRange = static_cast<int32_t>(random() % 2);
    o.accScalingFactorReal = random() % 2 ? 8192.0f : 1.0f;
    o.gyroScalingFactorReal = random() % 2 ? 65.536f : 1.0f;
    o.seqnoIndex = static_cast<int32_t>(random() % 2);
    std::string line = field();
    const int fields = 4 + static_cast<int>(random() % 6);
    for (int k = 0; k < fields; ++k) line += (random() % 9 == 0 ? ",," : ",") + field();
    // A field could hold a line feed, and that would end the line early, so such lines are dropped
    // and the only line feed is the one added at the end.
    if (line.find('\n') != std::string::npos) continue;
    line += "\n";
    ExpectOnePassAgrees(o, true, line);
    // The test stops at the first disagreeing line, so one failure is not reported thousands of
    // times.
    if (HasFailure()) break;
  }
}

// The one-pass integer parse against the piece-by-piece one on random
// lines: every digit count from 0 to 25 (eight are read at a time), signs,
// blanks, junk and bytes above 127 after a number, empty fields, full range
// or not, with and without a leading column.
TEST(ParseIntegerLineInMemory, AgreesWithThePiecewiseParse) {
  // A different seed from the real test, fixed for reproducible runs.
  std::mt19937_64 random(11);
  const char* const odd[] = {"", "-", "+", " ", "\t-", " +7", "--1", "+-1", "2147483647", "2147483648",
                             "-2147483648", "-2147483649", "99999999", "100000000", "00000000000000000000001",
                             "18446744073709551616", "12x", "7\xb9", "3\xff\x34", "5:", "6/", "8\x80",
                             "7;", " 7 ;\t", "7;;", "7; 8", "2.5", "\v", "9 9"};
  auto field = [&]() -> std::string {
    if (random() % 5 == 0) return odd[random() % std::size(odd)];
    std::string text;
    if (random() % 6 == 0) text += random() % 2 ? " " : "\t";
    if (random() % 3 == 0) text += random() % 4 ? "-" : "+";
    const int n = static_cast<int>(random() % 26);
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + random() % 10);
    // A random byte after the digits can be junk, a byte above 127, a comma that adds a field, or
    // a line feed; the guard below drops lines where it is a line feed.
    if (random() % 8 == 0) text += static_cast<char>(random() % 256);
    return text;
  };
  for (int i = 0; i < 200000; ++i) {
    ConversionOptions o = Defaults();
    o.featureSet = random() % 2 ? 2 : 1;
    o.fullRange = static_cast<int32_t>(random() % 2);
    o.noLeadingColumn = random() % 4 == 0 ? 1 : 0;
    o.seqnoIndex = static_cast<int32_t>(random() % 2);
    o.accScalingFactor = random() % 2 ? 1 : 32;
    std::string line = field();
    const int fields = 4 + static_cast<int>(random() % 6);
    // Seven of the nine choices are a single comma, so most fields are separated normally and the
    // rest bring one or two empty fields.
    const char* const separators[] = {",", ",", ",", ",", ",", ",", ",", ",,", ",,,"};
    for (int k = 0; k < fields; ++k) line += separators[random() % std::size(separators)] + field();
    if (line.find('\n') != std::string::npos) continue;
    line += "\n";
    ExpectOnePassAgrees(o, false, line);
    if (HasFailure()) break;
  }
}

// What a line gives under one feature set: a sample, or the reason it gives
// none; and whether it was counted for an empty field or a field that is no
// number.
struct Outcome {
  // Whether the line yields a sample.
  bool sample;
  Expect expect;              // when sample
  LineParser::Fault fault;    // when not
  // Each line is counted at most once, under one reason.
  int counted;                // 0, LineParser::kSeenEmptyField or kSeenNotANumber
};

// Short aliases for the two count kinds used in the case tables.
constexpr int kEmpty = LineParser::kSeenEmptyField;
constexpr int kNumber = LineParser::kSeenNotANumber;

// A sample outcome sets fault to kShort only to fill the field; ExpectOutcomes reads fault only
// when there is no sample.
Outcome Sample(Expect e, int counted = 0) { return {true, e, LineParser::kShort, counted}; }
// A skipped line is counted under the same reason that skipped it. A short line is counted under
// neither.
Outcome Skipped(LineParser::Fault fault) {
  return {false, {}, fault, fault == LineParser::kEmptyField ? kEmpty : fault == LineParser::kNotANumber ? kNumber : 0};
}

struct SetsCase {
  const char* name;
  bool real;
  int32_t skipDataCount, seqnoIndex, noLeadingColumn;
  std::string line;
  // The outcome under feature set 1 and under feature set 2.
  Outcome one, two;  // under FEATURESET 1 and 2
};

// Parses the line under both feature sets, whole and in pieces, and checks
// the outcome, the counts and the sample.
void ExpectOutcomes(const SetsCase& c) {
  // Each case runs once per feature set, from fresh options and a fresh parser, so no count
  // carries over.
  for (int set : {1, 2}) {
    const Outcome& want = set == 1 ? c.one : c.two;
    ConversionOptions o = Defaults();
    o.featureSet = set;
    o.fileType = c.real ? 2 : 1;
    o.skipDataCount = c.skipDataCount;
    o.seqnoIndex = c.seqnoIndex;
    o.noLeadingColumn = c.noLeadingColumn;
    const std::string what = std::string(c.name) + " under FEATURESET " + std::to_string(set);
    LineParser parser(o, c.real);
    SensorSample s{};
    const std::string padded = Padded(c.line);
    // The one-pass parse first. Its counts are read right after this single line, so each must be
    // 0 or 1.
    const bool got = parser.ParseLineInMemory(padded.data(), padded.data() + c.line.size(), &s);
    ASSERT_EQ(got, want.sample) << what;
    if (got) {
      ExpectSample(s, want.expect, what);
    } else {
      EXPECT_EQ(parser.fault(), want.fault) << what;
    }
    EXPECT_EQ(parser.emptyFieldLines(), want.counted == kEmpty ? 1 : 0) << what;
    EXPECT_EQ(parser.notANumberLines(), want.counted == kNumber ? 1 : 0) << what;
    // Fresh parsers check that the piece-by-piece parse agrees on the same line.
    ExpectOnePassAgrees(o, c.real, c.line);
  }
}

// Under feature set 1, an empty field is dropped and the fields after it move up a place. Under
// set 2 the whole line is skipped with kEmptyField. A field of blanks counts as no number under
// set 1 but as empty under set 2. Fields after the last one needed are never examined, so an empty
// field there changes nothing. A line that is short is reported as short under both sets.
TEST(FeatureSets, EmptyFieldsMoveTheFieldsAfterThemOrSkipTheLine) {
  using P = LineParser;
  const SetsCase cases[] = {
      // A missing az and an extra column: under 1 az takes gx's 32000, almost
      // 4 g, and gz the extra column.
      {"missing az", false, 1, 0, 0, "7,0,0,,32000,0,0,5\n", Sample({0, 0, 0, 32000, 0, 0, 5}, kEmpty),
       Skipped(P::kEmptyField)},
      {"blank field", false, 1, 0, 0, "7,1,2, \t,4,5,6\n", Sample({0, 1, 2, 0, 4, 5, 6}, kNumber),
       Skipped(P::kEmptyField)},
      {"trailing comma: the last value empty", false, 1, 0, 0, "7,1,2,3,4,5,\n", Sample({0, 1, 2, 3, 4, 5, 0}, kNumber),
       Skipped(P::kEmptyField)},
      {"empty leading column", false, 2, 0, 0, "7,,1,2,3,4,5,6,7\n", Sample({0, 2, 3, 4, 5, 6, 7}, kEmpty),
       Skipped(P::kEmptyField)},
      {"empty leading column, too short under 1", false, 2, 0, 0, "7,,1,2,3,4,5,6\n", Skipped(P::kShort),
       Skipped(P::kEmptyField)},
      {"empty after the last value read", false, 1, 0, 0, "7,1,2,3,4,5,6,,9\n", Sample({0, 1, 2, 3, 4, 5, 6}),
       Sample({0, 1, 2, 3, 4, 5, 6})},
      {"trailing comma after the last value", true, 1, 0, 0, "7,1,2,3,4,5,6,\n", Sample({0, 1, 2, 3, 4, 5, 6}),
       Sample({0, 1, 2, 3, 4, 5, 6})},
      {"empty first field without a leading column", false, 1, 0, 1, ",1,2,3,4,5,6\n", Sample({0, 1, 2, 3, 4, 5, 6}, kEmpty),
       Skipped(P::kEmptyField)},
      {"a short line stays short", false, 1, 0, 0, "7,1,,3\n", Skipped(P::kShort), Skipped(P::kShort)},
      {"real form", true, 1, 0, 0, "0.02,0.5,,1.5,2,3,4,5\n", Sample({0, 0, 1, 2, 3, 4, 5}, kEmpty),
       Skipped(P::kEmptyField)},
      {"empty sequence number", false, 1, 1, 0, " ,1,2,3,4,5,6\n", Sample({0, 1, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kEmptyField)},
  };
  // Each case is checked under both feature sets, whole and in pieces.
  for (const SetsCase& c : cases) ExpectOutcomes(c);
}

// Under set 1, a field that is no number (or has junk after its number) still yields whatever
// number it begins with, or 0, and the line is counted. Under set 2 the line is skipped with
// kNotANumber. Blanks around a number and a ';' that ends the line are accepted. Leading columns,
// and fields past the last value needed, are never checked. 2.5 in a real field gives 2 under set
// 1 and 3 under set 2, because of rounding.
TEST(FeatureSets, FieldsThatAreNoNumberOrHaveCharactersAfterIt) {
  using P = LineParser;
  const SetsCase cases[] = {
      {"NaN", true, 1, 0, 0, "1,NaN,2,3,4,5,6\n", Sample({0, 0, 2, 3, 4, 5, 6}, kNumber), Skipped(P::kNotANumber)},
      {"inf", true, 1, 0, 0, "1,1,2,3,4,5,-inf\n", Sample({0, 1, 2, 3, 4, 5, 0}, kNumber), Skipped(P::kNotANumber)},
      {"letters", false, 1, 0, 0, "1,1,abc,3,4,5,6\n", Sample({0, 1, 0, 3, 4, 5, 6}, kNumber), Skipped(P::kNotANumber)},
      {"beyond the double range", true, 1, 0, 0, "1,1e400,2,3,4,5,6\n", Sample({0, 0, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"a sign alone", false, 1, 0, 0, "1,1,2,-,4,5,6\n", Sample({0, 1, 2, 0, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"a real in an integer field", false, 1, 0, 0, "1,2.5,2,3,4,5,6\n", Sample({0, 2, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"a real is a number in a real field", true, 1, 0, 0, "1,2.5,2,3,4,5,6\n", Sample({0, 2, 2, 3, 4, 5, 6}),
       Sample({0, 3, 2, 3, 4, 5, 6})},
      {"an exponent is junk to an integer", false, 1, 0, 0, "1,1e3,2,3,4,5,6\n", Sample({0, 1, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"an exponent mark without digits", true, 1, 0, 0, "1,1e,2,3,4,5,6\n", Sample({0, 1, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"a second number in the field", false, 1, 0, 0, "1,1,2 7,3,4,5,6\n", Sample({0, 1, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"junk after the last value", false, 1, 0, 0, "1,1,2,3,4,5,6x\n", Sample({0, 1, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"Ctrl-Z after a number", false, 1, 0, 0, "1,1\x1a,2,3,4,5,6\n", Sample({0, 1, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"blanks around numbers", false, 1, 0, 0, "1, 1 ,\t2\t, 3,4 ,5,6 \n", Sample({0, 1, 2, 3, 4, 5, 6}),
       Sample({0, 1, 2, 3, 4, 5, 6})},
      {"a ';' that ends the line", false, 0, 0, 1, "  -9,-257, -25,  84, 247,  27 ; \n",
       Sample({0, -9, -257, -25, 84, 247, 27}), Sample({0, -9, -257, -25, 84, 247, 27})},
      {"a ';' before another field", false, 0, 0, 1, "1,2,3,4,5,6;,7\n", Sample({0, 1, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"a ';' inside the line", false, 1, 0, 0, "1,2;3,4,5,6,7,8\n", Sample({0, 2, 4, 5, 6, 7, 8}, kNumber),
       Skipped(P::kNotANumber)},
      {"two ';'", true, 0, 0, 1, "1,2,3,4,5,6;;\n", Sample({0, 1, 2, 3, 4, 5, 6}, kNumber), Skipped(P::kNotANumber)},
      {"junk beyond the last value is not read", false, 1, 0, 0, "1,1,2,3,4,5,6,x;y\n", Sample({0, 1, 2, 3, 4, 5, 6}),
       Sample({0, 1, 2, 3, 4, 5, 6})},
      {"junk in a column that is not read", false, 2, 0, 0, "1,12:00:01,1,2,3,4,5,6\n", Sample({0, 1, 2, 3, 4, 5, 6}),
       Sample({0, 1, 2, 3, 4, 5, 6})},
      {"a sequence number with a point", false, 1, 1, 0, "12.75,1,2,3,4,5,6\n", Sample({12, 1, 2, 3, 4, 5, 6}, kNumber),
       Skipped(P::kNotANumber)},
      {"saturated integers are numbers", false, 1, 0, 0, "1,99999999999,2,3,4,5,6\n", Sample({0, -1, 2, 3, 4, 5, 6}),
       Sample({0, -1, 2, 3, 4, 5, 6})},
      {"an empty field counts before junk", false, 1, 0, 0, "1,x,,3,4,5,6,7\n", Sample({0, 0, 3, 4, 5, 6, 7}, kEmpty),
       Skipped(P::kEmptyField)},
  };
  // When a line has both an empty field and junk, it is counted only once, as empty.
  for (const SetsCase& c : cases) ExpectOutcomes(c);
}

// Under set 2, reals are rounded half away from zero: 2.5 gives 3 and -0.5 gives -1. Then the
// usual cut applies: 32767.5 rounds to 32768, which wraps to -32768 and counts as cut without
// fullRange. With fullRange, 2147483647.5 rounds past 32 bits and stores 0 without being counted.
// For 0.49999999999999994, adding 0.5 in double precision gives exactly 1.0, so the expected 0
// excludes add-and-truncate rounding.
TEST(FeatureSets, RealValuesAreTruncatedUnderOneAndRoundedUnderTwo) {
  struct RoundCase {
    const char* value;
    float factor;
    int32_t fullRange;
    int32_t one, two;  // accX under FEATURESET 1 and 2
    int64_t cutOne, cutTwo;
  };
  // The logger-100hz profile's factor for m/s^2: one g reads 8192 counts
  // only when rounded.
  const float logger = 835.35152f;
  // With the factor 835.35152, 9.80665 scales to just under 8192. Truncation gives 8191 and
  // rounding gives 8192.
  const RoundCase cases[] = {
      {"9.80665", logger, 0, 8191, 8192, 0, 0},
      {"-9.80665", logger, 0, -8191, -8192, 0, 0},
      {"2.5", 1.0f, 0, 2, 3, 0, 0},
      {"-2.5", 1.0f, 0, -2, -3, 0, 0},
      {"-0.5", 1.0f, 0, 0, -1, 0, 0},
      {"0.49999999999999994", 1.0f, 0, 0, 0, 0, 0},
      {"32767.5", 1.0f, 0, 32767, -32768, 0, 1},  // rounded, then cut
      {"32767.5", 1.0f, 1, 32767, 32768, 0, 0},
      {"2147483647.4", 1.0f, 1, 2147483647, 2147483647, 0, 0},
      {"2147483647.5", 1.0f, 1, 2147483647, 0, 0, 0},  // rounds past 32 bits
      {"-2147483648.4", 1.0f, 1, INT32_MIN, INT32_MIN, 0, 0},
      {"-2147483648.5", 1.0f, 1, INT32_MIN, 0, 0, 0},
  };
  for (const RoundCase& c : cases) {
    for (int set : {1, 2}) {
      ConversionOptions o = Defaults();
      o.fileType = 2;
      o.featureSet = set;
      o.fullRange = c.fullRange;
      o.accScalingFactorReal = c.factor;
      const std::string line = std::string("0,") + c.value + ",0,0,0,0,0\n";
      LineParser parser(o, true);
      SensorSample s{};
      const std::string padded = Padded(line);
      ASSERT_TRUE(parser.ParseLineInMemory(padded.data(), padded.data() + line.size(), &s)) << line;
      EXPECT_EQ(s.accX, set == 1 ? c.one : c.two) << c.value << " under FEATURESET " << set;
      EXPECT_EQ(parser.valuesOutOfRange(), set == 1 ? c.cutOne : c.cutTwo) << c.value << " under FEATURESET " << set;
      ExpectOnePassAgrees(o, true, line);
    }
  }
}

// Under set 2, a sequence column keeps its full 32-bit value, with saturation, instead of wrapping
// at 16 bits. With no usable column, the sequence number is the index of the sample among the
// samples produced: lines that were skipped for being short, empty or not a number do not advance
// it. Under set 1 that index is used only when there is no leading column.
TEST(FeatureSets, SequenceNumbersAreWholeUnderTwo) {
  struct SeqnoCase {
    const char* name;
    int32_t seqnoIndex, noLeadingColumn;
    std::vector<std::string> lines;
    std::vector<int64_t> one, two;  // the samples' sequence numbers
  };
  // In "no column", set 1 yields five samples all numbered 0. Only the short line fails; the empty
  // field and the x are tolerated. Set 2 skips three lines and numbers the rest 0, 1, 2.
  const SeqnoCase cases[] = {
      {"the column, beyond 16 bits", 1, 0, {"70000,1,2,3,4,5,6\n", "-70000,1,2,3,4,5,6\n"}, {4464, -4464}, {70000, -70000}},
      {"the column, saturated", 1, 0, {"99999999999,1,2,3,4,5,6\n"}, {-1}, {INT32_MAX}},
      {"no column: the index among the samples read", 0, 0,
       {"9,1,2,3,4,5,6\n", "9,1,2\n", "9,1,,3,4,5,6,7\n", "9,1,2,3,4,5,6\n", "9,x,2,3,4,5,6\n", "9,1,2,3,4,5,6\n"},
       {0, 0, 0, 0, 0}, {0, 1, 2}},
      {"a column past the leading ones", 3, 0, {"9,1,2,3,4,5,6\n", "9,1,2,3,4,5,6\n"}, {0, 0}, {0, 1}},
      {"no leading column", 0, 1, {"1,2,3,4,5,6\n", "1,2,3,,5,6\n", "1,2,3,4,5,6\n"}, {0, 1}, {0, 1}},
  };
  for (const SeqnoCase& c : cases) {
    for (int set : {1, 2}) {
      ConversionOptions o = Defaults();
      o.featureSet = set;
      o.seqnoIndex = c.seqnoIndex;
      o.noLeadingColumn = c.noLeadingColumn;
      LineParser whole(o, false), pieces(o, false);
      // Sequence numbers from the one-pass and piece-by-piece parsers, which must be the same
      // list.
      std::vector<int64_t> got, fed;
      for (const std::string& line : c.lines) {
        SensorSample s{};
        const std::string padded = Padded(line);
        if (whole.ParseLineInMemory(padded.data(), padded.data() + line.size(), &s)) got.push_back(s.seqno);
        pieces.BeginLine();
        pieces.Feed(line.data(), line.data() + line.size());
        if (pieces.EndLine(&s)) fed.push_back(s.seqno);
      }
      EXPECT_EQ(got, set == 1 ? c.one : c.two) << c.name << " under FEATURESET " << set;
      EXPECT_EQ(fed, got) << c.name << " in pieces under FEATURESET " << set;
    }
  }
  // The index goes past 16 bits without wrapping.
  ConversionOptions o = Defaults();
  o.featureSet = 2;
  o.noLeadingColumn = 1;
  LineParser counter(o, false);
  const std::string line = "1,2,3,4,5,6\n";
  const std::string padded = Padded(line);
  SensorSample s{};
  for (int i = 0; i <= 65536; ++i) {
    ASSERT_TRUE(counter.ParseLineInMemory(padded.data(), padded.data() + line.size(), &s));
  }
  EXPECT_EQ(s.seqno, 65536);
}

}  // namespace
