// The reference readings of text recordings.
#include "fuzz/reference.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace reference {
namespace {

// The cast keeps bytes above 127 from reaching isspace as negative values, which the C library
// does not accept.
bool Space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Skips white space, then an optional sign; *negative tells which sign.
size_t SkipSpaceAndSign(std::string_view text, bool* negative) {
  size_t i = 0;
  while (i < text.size() && Space(text[i])) ++i;
  *negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    *negative = text[i] == '-';
    ++i;
  }
  return i;
}

// The shortest "%e" text of a value that is not 0 which reads back as it.
std::string ShortestScientific(double value) {
  char text[64];
  // Tries one significant digit more each round until strtod gives the value back, so 0.1 stops at
  // "1e-01"; 17 significant digits always read back a finite double, so the loop ends by then.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// The significant digits of a "%e" text ("-1.024e+02": "1024") and the
// power of ten of the first (2).
void DigitsAndExponent(const std::string& scientific, std::string* digits, int* exponent) {
  const size_t e = scientific.find('e');
  digits->clear();
  for (size_t i = 0; i < e; ++i) {
    if (Digit(scientific[i])) *digits += scientific[i];
  }
  *exponent = std::atoi(scientific.c_str() + e + 1);
}

}  // namespace

// Gives the rate's magnitude as an integer and a count of decimals, value = digits / 10^decimals,
// from its shortest round-trip text; the sign is dropped with the rest of the non-digits.
void ShortestDecimal(double rate, uint64_t* digits, int* decimals) {
  std::string text;
  int exponent = 0;
  DigitsAndExponent(ShortestScientific(rate), &text, &exponent);
  uint64_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
  // 102.4 reads "1.024e+02": text "1024", exponent 2, after = 4 - 1 - 2 = 1, so 1024 with 1
  // decimal; 1500 reads "1.5e+03": after = -2, so 15 is scaled twice to 1500 with 0 decimals.
  int after = static_cast<int>(text.size()) - 1 - exponent;
  for (; after < 0; ++after) value *= 10;
  *digits = value;
  *decimals = after;
}

// Writes the shortest round-trip text in plain decimal between 0.0001 and 1e17 and in "%e" form
// outside: 0.5 gives "0.5", 0.00025 gives "0.00025" (three zeros after the point), 1500 gives
// "1500", 102.4 gives "102.4".
std::string RateText(double rate) {
  // Zero has no significant digits to place, so it is written directly, keeping its sign.
  if (rate == 0.0) return std::signbit(rate) ? "-0" : "0";
  const std::string scientific = ShortestScientific(rate);
  const double size = std::fabs(rate);
  if (size < 0.0001 || size > 1e17) return scientific;
  std::string digits;
  int exponent = 0;
  DigitsAndExponent(scientific, &digits, &exponent);
  std::string text = rate < 0.0 ? "-" : "";
  if (exponent < 0) {
    text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<int>(digits.size()) <= exponent + 1) {
    text += digits + std::string(static_cast<size_t>(exponent + 1) - digits.size(), '0');
  } else {
    text += digits.substr(0, static_cast<size_t>(exponent + 1)) + "." + digits.substr(static_cast<size_t>(exponent + 1));
  }
  return text;
}

// Keeps the low 16 bits as two's complement: 40000 gives -25536, -1 stays -1; the remainder of a
// negative v is negative in C++, so it is lifted into 0 to 65535 first.
int16_t Low16(int64_t v) {
  int64_t r = v % 65536;
  if (r < 0) r += 65536;
  return static_cast<int16_t>(r >= 32768 ? r - 65536 : r);
}

// Reads blanks, a sign and the leading digits, ignoring whatever follows, and saturates at the
// int32 limits: "-99999999999" gives INT32_MIN; "+" or "x" give 0 with *hasDigits false.
int32_t Integer(std::string_view text, bool* hasDigits) {
  bool negative;
  size_t i = SkipSpaceAndSign(text, &negative);
  const size_t first = i;
  int64_t magnitude = 0;
  for (; i < text.size() && Digit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Holding the magnitude at 2^32 keeps the int64 from overflowing on long digit runs without
    // changing the clamped result.
    if (magnitude > 4294967296) magnitude = 4294967296;  // far enough past either limit
  }
  if (hasDigits) *hasDigits = i > first;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Measures the longest prefix shaped as digits, an optional fraction and an exponent, and hands
// only that to strtod, so "0x10" reads 0 and "inf" reads as no number, where strtod on the whole
// text would take them.
double Real(std::string_view text, bool* hasNumber) {
  size_t start = 0;
  while (start < text.size() && Space(text[start])) ++start;
  bool negative;
  size_t i = SkipSpaceAndSign(text, &negative);
  size_t mantissaDigits = 0;
  for (; i < text.size() && Digit(text[i]); ++i) ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && Digit(text[i]); ++i) ++mantissaDigits;
  }
  if (hasNumber) *hasNumber = mantissaDigits > 0;
  // A field of only a sign or a point has no number.
  if (mantissaDigits == 0) return 0.0;
  // An exponent counts only with at least one digit.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && Digit(text[j])) {
      while (j < text.size() && Digit(text[j])) ++j;
      i = j;
    }
  }
  // strtod needs a terminated string, which a string_view does not give.
  const std::string number(text.substr(start, i - start));
  return std::strtod(number.c_str(), nullptr);
}

// Rounds to float as round-to-nearest would, but goes to infinity only from the halfway point to
// 2^128; magnitudes between the largest float and that point become the largest float.
float NarrowToFloat(double value) {
  const double largest = static_cast<double>(std::numeric_limits<float>::max());
  // Halfway between the largest float and 2^128.
  const double halfway = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
  const double magnitude = std::fabs(value);
  float narrowed;
  if (magnitude >= halfway) {
    narrowed = std::numeric_limits<float>::infinity();
  } else if (magnitude > largest) {
    narrowed = std::numeric_limits<float>::max();
  } else {
    narrowed = static_cast<float>(magnitude);
  }
  // The sign is put back last, so -0.0 stays negative.
  return std::signbit(value) ? -narrowed : narrowed;
}

// FEATURESET 1 fields: runs of commas separate, so empty fields never appear: "1,,2," gives "1"
// and "2". The fields are views into line, which Moved relies on.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ',') {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < line.size() && line[i] != ',') ++i;
    fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// FEATURESET 2 splits at every comma and keeps empty fields: "1,,2," gives "1", "", "2", ""; an
// empty line gives no field at all.
std::vector<std::string_view> FieldsOf(const ConversionOptions& o, std::string_view line) {
  if (o.featureSet != 2) return Fields(line);
  std::vector<std::string_view> fields;
  if (line.empty()) return fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, comma - start));
    start = comma + 1;
  }
}

namespace {

// An empty field is blank too.
bool Blank(std::string_view field) {
  return std::all_of(field.begin(), field.end(), [](char c) { return Space(c); });
}

// Whether the field is a plain number of the form; lineEnd: no comma
// follows it in the line, so that a ';' may end it.
bool PlainNumber(std::string_view field, bool real, bool lineEnd) {
  size_t i = 0;
  while (i < field.size() && Space(field[i])) ++i;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  size_t digits = 0;
  while (i < field.size() && Digit(field[i])) ++i, ++digits;
  if (real) {
    if (i < field.size() && field[i] == '.') {
      ++i;
      while (i < field.size() && Digit(field[i])) ++i, ++digits;
    }
    // An exponent is taken only after a mantissa digit and only with digits of its own; otherwise
    // the 'e' stays unread and the field is no plain number.
    if (digits > 0 && i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
      size_t j = i + 1;
      if (j < field.size() && (field[j] == '+' || field[j] == '-')) ++j;
      if (j < field.size() && Digit(field[j])) {
        while (j < field.size() && Digit(field[j])) ++j;
        i = j;
      }
    }
  }
  if (digits == 0) return false;
  while (i < field.size() && Space(field[i])) ++i;
  // Only the line's last field may end in one ';'.
  if (lineEnd && i < field.size() && field[i] == ';') {
    ++i;
    while (i < field.size() && Space(field[i])) ++i;
  }
  if (i != field.size()) return false;
  // A real that overflows, such as "1e999", is no plain number.
  return !real || std::isfinite(Real(field));
}

// Whether a field of FEATURESET 1 moved: more than one comma, or a comma
// at the line's start, before it.  fields are the line's, in order.
bool Moved(std::string_view line, const std::vector<std::string_view>& fields, size_t k) {
  // Counts the commas between the end of the previous field and this one from their offsets in
  // line: in "1,,2" field "2" starts at 3, the previous ends at 1, so two commas mean it moved.
  const size_t start = static_cast<size_t>(fields[k].data() - line.data());
  const size_t previousEnd = k == 0 ? 0 : static_cast<size_t>(fields[k - 1].data() - line.data()) + fields[k - 1].size();
  const size_t commas = start - previousEnd;
  return k == 0 ? commas > 0 : commas > 1;
}

}  // namespace

LineReading ReadLine(const ConversionOptions& o, bool real, std::string_view line, int64_t index) {
  LineReading r;
  const bool two = o.featureSet == 2;
  const std::vector<std::string_view> fields = FieldsOf(o, line);
  // The columns before the six values: none without a leading column, else max(skipDataCount, 1).
  const int64_t leading = FieldsNeeded(o) - 6;
  // Too few fields: r goes back as constructed, with no sample.
  if (static_cast<int64_t>(fields.size()) < leading + 6) return r;
  const size_t used = static_cast<size_t>(leading + 6);
  // seqnoIndex counts from 1 and names a leading column; outside them there is no sequence-number
  // column.
  const bool seqnoColumn = o.noLeadingColumn == 0 && o.seqnoIndex >= 1 && o.seqnoIndex <= leading;

  // What the fields up to the last value hold.
  bool empty = false, notNumber = false;
  for (size_t k = 0; k < used; ++k) {
    // Only the sequence-number column and the six values are read; other leading columns are
    // checked for blanks or moves only.
    const bool read = (seqnoColumn && k + 1 == static_cast<size_t>(o.seqnoIndex)) || static_cast<int64_t>(k) >= leading;
    const std::string_view field = fields[k];
    // Whether a comma follows the field in the line.
    const size_t end = static_cast<size_t>(field.data() - line.data()) + field.size();
    const bool lineEnd = line.find(',', end) == std::string_view::npos;
    // Under FEATURESET 2 a blank field is not also checked as a number, and further down a blank
    // anywhere wins over a non-number.
    if (two) {
      if (Blank(field)) empty = true;
      else if (read && !PlainNumber(field, real && static_cast<int64_t>(k) >= leading, lineEnd)) notNumber = true;
    } else {
      // Fields of FEATURESET 1 are never empty, so a moved field stands for an empty one.
      if (Moved(line, fields, k)) empty = true;
      if (read && !PlainNumber(field, real && static_cast<int64_t>(k) >= leading, lineEnd)) notNumber = true;
    }
  }
  if (two && empty) {
    r.outcome = LineReading::kEmptyField;
    return r;
  }
  if (two && notNumber) {
    r.outcome = LineReading::kNotANumber;
    return r;
  }
  r.outcome = LineReading::kSample;
  // FEATURESET 1 still gives the sample, but records why the line would be counted, an empty field
  // before a non-number.
  if (!two) r.counted = empty ? LineReading::kEmptyField : notNumber ? LineReading::kNotANumber : LineReading::kSample;

  // FEATURESET 2 keeps the column's int32 or the count of earlier samples unwrapped; FEATURESET 1
  // wraps either to 16 bits (index 70000 gives 4464); with no column the number stays 0.
  int64_t seqno = 0;
  if (two) {
    seqno = seqnoColumn ? Integer(fields[static_cast<size_t>(o.seqnoIndex - 1)]) : index;
  } else if (o.noLeadingColumn != 0) {
    seqno = Low16(index);
  } else if (seqnoColumn) {
    seqno = Low16(Integer(fields[static_cast<size_t>(o.seqnoIndex - 1)]));
  }

  const bool full = o.fullRange != 0;
  int32_t values[6];
  for (int k = 0; k < 6; ++k) {
    const std::string_view field = fields[static_cast<size_t>(leading + k)];
    const bool acc = k < 3;
    int64_t whole;
    bool fits;
    if (real) {
      const double product = Real(field) * static_cast<double>(acc ? o.accScalingFactorReal : o.gyroScalingFactorReal);
      // FEATURESET 2 rounds halves away from zero; FEATURESET 1 truncates, so 40000.7 gives 40000,
      // which wraps to -25536 and is counted as cut.
      const double made = two ? std::round(product) : std::trunc(product);
      // NaN, infinities and products outside int32 give 0; they count as cut only outside full
      // range.
      fits = !std::isnan(made) && made >= -2147483648.0 && made <= 2147483647.0;
      whole = fits ? static_cast<int64_t>(made) : 0;
      values[k] = fits ? (full ? static_cast<int32_t>(whole) : Low16(whole)) : 0;
      if (!full && (!fits || whole < -32768 || whole > 32767)) ++r.cut;
    } else {
      const int64_t read = Integer(field);
      const int64_t factor = acc ? o.accScalingFactor : o.gyroScalingFactor;
      if (full) {
        const int64_t product = read * factor;  // at most 2^62 in magnitude
        values[k] = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(product, INT32_MIN), INT32_MAX));
      } else {
        // Wraps twice, the read value and then its product: 70000 wraps to 4464 and is cut; 20000
        // with factor 2 gives 40000, which wraps to -25536 and is cut.
        const int64_t first = Low16(read);
        values[k] = Low16(first * factor);
        // Cut when the value read, or its product with the factor, does
        // not fit in 16 bits.
        if (read != first || first * factor != values[k]) ++r.cut;
      }
    }
  }
  r.sample = SensorSample{seqno, values[0], values[1], values[2], values[3], values[4], values[5]};
  return r;
}

// Splits at LF, drops one CR before it and puts back a lone '\n'; a last piece without LF is kept
// as it is, and text ending in LF gives no empty last line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    std::string line(text.substr(start, lf - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.push_back('\n');
    lines.push_back(std::move(line));
    start = lf + 1;
  }
  return lines;
}

// A line starting with '+', a blank or anything else but a digit or '-' is not data.
bool IsDataLine(std::string_view line) { return !line.empty() && (Digit(line[0]) || line[0] == '-'); }

// Only spaces and tabs are stripped, and only when skipLeadingBlanks is set.
std::string_view LineAsRead(const ConversionOptions& o, std::string_view line) {
  if (o.skipLeadingBlanks == 0) return line;
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

bool IsDataLine(const ConversionOptions& o, std::string_view line) { return IsDataLine(LineAsRead(o, line)); }

// skipDataCount below 1 counts as 1: 0 needs 7 fields, 3 needs 9.
int64_t FieldsNeeded(const ConversionOptions& o) {
  if (o.noLeadingColumn != 0) return 6;
  return (o.skipDataCount < 1 ? 1 : int64_t{o.skipDataCount}) + 6;
}

bool ExpectedSample(const ConversionOptions& o, bool real, std::string_view line, SensorSample* sample, int64_t index,
                    int* cut) {
  const LineReading r = ReadLine(o, real, line, index);
  // The cut count is written even for a line without a sample.
  if (cut) *cut = r.cut;
  if (r.outcome != LineReading::kSample) return false;
  *sample = r.sample;
  return true;
}

TextReading ReadText(const ConversionOptions& o, bool real, std::string_view text) {
  TextReading r;
  const std::string_view mark = "\xEF\xBB\xBF";
  if (text.substr(0, 3) == mark) {
    if (o.featureSet == 2) {
      text.remove_prefix(3);
    } else {
      // The rest of line 1 would have been a data line.
      r.byteOrderMark = IsDataLine(o, text.substr(3));
    }
  }
  // Counts every line from 1, data or not, so the first-line fields are positions in the text and
  // 0 means none.
  int64_t lineNumber = 0;
  for (const std::string& line : Lines(text)) {
    ++lineNumber;
    const std::string_view read = LineAsRead(o, line);
    if (!IsDataLine(read)) continue;
    ++r.dataLines;
    // The sequence number of a line without a column is the count of samples before it.
    const LineReading l = ReadLine(o, real, read, static_cast<int64_t>(r.samples.size()));
    // A line that gives a sample is classed by what it was counted for, so FEATURESET 1 lines with
    // moved or non-number fields are still tallied.
    const LineReading::Outcome kind = l.outcome == LineReading::kSample ? l.counted : l.outcome;
    if (kind == LineReading::kShort) ++r.shortLines;
    // The post-increment records the line number for the first such line only.
    if (kind == LineReading::kEmptyField && r.emptyLines++ == 0) r.firstEmptyLine = lineNumber;
    if (kind == LineReading::kNotANumber && r.numberLines++ == 0) r.firstNumberLine = lineNumber;
    if (l.outcome != LineReading::kSample) continue;
    r.samples.push_back(l.sample);
    r.cut += l.cut;
    if (l.cut > 0 && r.firstCutLine == 0) r.firstCutLine = lineNumber;
  }
  return r;
}

std::vector<SensorSample> ExpectedSamples(const ConversionOptions& options, bool real, std::string_view text) {
  return ReadText(options, real, text).samples;
}

bool SameSample(const SensorSample& a, const SensorSample& b) {
  return a.seqno == b.seqno && a.accX == b.accX && a.accY == b.accY && a.accZ == b.accZ && a.gyroX == b.gyroX &&
         a.gyroY == b.gyroY && a.gyroZ == b.gyroZ;
}

// Seqno, then the three acc and three gyro values, comma-separated as a data line reads.
std::string Describe(const SensorSample& s) {
  return std::to_string(s.seqno) + "," + std::to_string(s.accX) + "," + std::to_string(s.accY) + "," +
         std::to_string(s.accZ) + "," + std::to_string(s.gyroX) + "," + std::to_string(s.gyroY) + "," +
         std::to_string(s.gyroZ);
}

}  // namespace reference
