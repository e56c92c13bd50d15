// Independent reference readings of text recordings, against which the fuzz
// targets check the project's readers.  They are written for clarity, not
// speed, from the rules of the formats:
//
// - A line ends at a line feed, which belongs to the line; CR LF counts as
//   LF; a last line without a line feed is a line too.
// - A data line begins with a decimal digit or "-"; under skipLeadingBlanks
//   the spaces and tabs that begin a line are taken off first, for the test
//   and for the reading.
// - A field is a maximal run of bytes other than the comma.
// - The first L fields (L = skipDataCount, at least 1) are leading columns,
//   column seqnoIndex of them the sequence number; the next six are
//   acceleration x, y, z and angular rate x, y, z.  Under noLeadingColumn
//   L is 0, and the sequence number is the sample's 0-based index among the
//   samples of the file (lines with too few fields not counted), modulo
//   65536.
// - Integers: white space, a sign, decimal digits, saturated to 32 bits.
//   Reals: the longest decimal number (sign, digits, point, exponent) that
//   leads the text, correctly rounded by the C library's strtod; no
//   hexadecimal, infinity or NaN spelling.
// - A value: in the integer form the integer cut to 16 bits, times the
//   factor, cut to 16 bits; in the real form the product with the factor,
//   in double, truncated, cut to 16 bits, or 0 when it is outside the
//   32-bit range or not a number.  Under fullRange nothing is cut: the
//   integer times the factor exactly, saturated to 32 bits; the truncated
//   real product (0 outside 32 bits or not a number).
// - Values cut: those whose uncut value (the integer, the exact product,
//   the truncated real product) lies outside -32768..32767, or a real
//   product that stores 0 for lying outside 32 bits; none under fullRange.
// - A plain number: white space, a sign, the digits of the form (integers:
//   digits; reals: digits with a point and an exponent, as above, finite),
//   white space; before the line's end (no comma after the field) a ';'
//   with white space after it may follow.  A blank field: only white space.
// - FEATURESET 1 counts the lines that gave a sample from a field that
//   moved (a field read that more than one comma, or a comma at the line's
//   start, comes before) or else from a blank field or a field read that
//   is no plain number.
// - FEATURESET 2: every comma separates two fields; a line with enough
//   fields gives no sample when a field up to the last value is blank, or
//   else when the sequence number's field or a value's is no plain number.
//   Reals are rounded to the nearest whole number, halves away from zero,
//   in place of the truncation.  The sequence number is the column's
//   integer, whole, or without one the sample's index in the file.  A
//   UTF-8 byte-order mark that begins the text is passed over; under
//   FEATURESET 1 it is counted when the rest of line 1 would be a data
//   line.
#ifndef BRELVIK_FUZZ_REFERENCE_H_
#define BRELVIK_FUZZ_REFERENCE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/options.h"
#include "recordings/sensor_sample.h"

namespace reference {

// v modulo 65536 as a signed 16-bit number.
int16_t Low16(int64_t v);

int32_t Integer(std::string_view text, bool* hasDigits = nullptr);
double Real(std::string_view text, bool* hasNumber = nullptr);
// A double narrowed to float by IEEE rounding to nearest, overflowing to
// infinity from halfway past the largest float.
float NarrowToFloat(double value);

// The fields of FEATURESET 1: maximal runs of bytes other than the comma.
std::vector<std::string_view> Fields(std::string_view line);
// The fields a line is split into under the options' feature set; under 2
// every comma ends one (an empty text has none).
std::vector<std::string_view> FieldsOf(const ConversionOptions& options, std::string_view line);

// The lines of a text, each with its line feed (CR LF given as LF).
std::vector<std::string> Lines(std::string_view text);
bool IsDataLine(std::string_view line);
// The line as it is tested and read: without its leading spaces and tabs
// under skipLeadingBlanks, else as it is.
std::string_view LineAsRead(const ConversionOptions& options, std::string_view line);
// Whether the line, as read, is a data line.
bool IsDataLine(const ConversionOptions& options, std::string_view line);

// The fields a data line needs: L + 6.
int64_t FieldsNeeded(const ConversionOptions& options);

// The sample of one data line in the integer or the real form; false when
// the line has fewer than L + 6 fields.  index is the number of samples
// read before it from the same file (the sequence number under
// noLeadingColumn); *cut, when given, receives the number of its values
// cut (0 for a short line).
bool ExpectedSample(const ConversionOptions& options, bool real, std::string_view line, SensorSample* sample,
                    int64_t index = 0, int* cut = nullptr);

// What one data line gives: a sample, or why none.
struct LineReading {
  enum Outcome { kSample, kShort, kEmptyField, kNotANumber };
  Outcome outcome = kShort;
  SensorSample sample{};
  int cut = 0;
  // A sample under FEATURESET 1 counted for a moved field (kEmptyField)
  // or a field that is no plain number (kNotANumber); else kSample.
  Outcome counted = kSample;
};
LineReading ReadLine(const ConversionOptions& options, bool real, std::string_view line, int64_t index = 0);

// What a reader of the whole text finds.
struct TextReading {
  std::vector<SensorSample> samples;  // of every data line that gave one, in file order
  int64_t dataLines = 0;
  int64_t shortLines = 0;    // data lines with too few fields
  int64_t cut = 0;           // values cut, in all samples
  int64_t firstCutLine = 0;  // 1-based line of the first sample with a value cut; 0 when none
  // Lines with an empty (moved) field, and with a field that is no plain
  // number: skipped under FEATURESET 2, counted samples under 1.
  int64_t emptyLines = 0, firstEmptyLine = 0;
  int64_t numberLines = 0, firstNumberLine = 0;
  bool byteOrderMark = false;  // FEATURESET 1: a mark kept line 1 from being a data line
};
TextReading ReadText(const ConversionOptions& options, bool real, std::string_view text);

// The samples of every data line with enough fields, in file order.
std::vector<SensorSample> ExpectedSamples(const ConversionOptions& options, bool real, std::string_view text);

bool SameSample(const SensorSample& a, const SensorSample& b);
std::string Describe(const SensorSample& s);

// A rate as the shortest decimal that reads back as the same double, found
// by printing it with 1, 2, ... 17 significant digits until the text reads
// back (the correctly rounded text of that many digits is the closest such
// decimal); for a value that is not 0.
// As the digits over a power of ten: *digits / 10^*decimals, for a rate
// from 1 to 2^31 (*decimals 0 for a whole one).
void ShortestDecimal(double rate, uint64_t* digits, int* decimals);
// As the configuration log shows a real rate: without an exponent ("102.4",
// "-3", "0.0001", "2147483647", "0"), except for a value nearer 0 than
// 0.0001 or beyond 10^17 in size ("1e-09", "-2.5e-07").
std::string RateText(double rate);

}  // namespace reference

#endif  // BRELVIK_FUZZ_REFERENCE_H_
