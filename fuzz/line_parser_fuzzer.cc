// Fuzz target: the text-line parsers, whole and fed in pieces.
//
// Input: the settings bytes (fuzz_options.h), two bytes that choose where
// to split the line, then the line itself.  For both the integer and the
// real form, under the feature set the settings choose:
// - the whole-line parser succeeds exactly when an independent reading of
//   the line (reference.h) gives a sample: the line has at least
//   max(skipDataCount, 1) + 6 fields (under FEATURESET 1 maximal runs of
//   non-comma bytes, under 2 split at every comma), 6 without a leading
//   column, and, under 2, none of them is blank and every one read is a
//   plain number; LineParser says it needs that many fields;
// - the sample it gives equals the independent one: saturated integer
//   conversion cut to 16 bits and scaled, or the correctly rounded real
//   scaled and truncated (rounded under 2); under full range the exact
//   product saturated to 32 bits, or the real product, uncut; the
//   sequence number as the feature set has it;
// - a line that gives no sample gives none for the reference's reason, and
//   each line is counted as the reference counts it (a moved field, a field
//   that is no plain number);
// - LineParser fed the whole line counts as many values out of range as
//   the reference reading cuts (none under full range);
// - LineParser fed the line in two pieces at the split, fed it one byte at
//   a time, and reused after another line, gives the same result, sample,
//   reason and counts, stopping each time as the converter does once Feed
//   says the rest of the line cannot matter; where the sequence number
//   counts samples it is the count of samples the parser finished before;
// - feeding the rest anyway changes neither result nor sample.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "features/options.h"
#include "fuzz/check.h"
#include "fuzz/fuzz_options.h"
#include "fuzz/reference.h"
#include "recordings/line_parser.h"

namespace {

// A parser and the number of samples it has finished, which is the
// sequence number of the next one under noLeadingColumn.
struct Counted {
  Counted(const ConversionOptions& o, bool real) : parser(o, real) {}
  LineParser parser;
  int64_t samples = 0;
};

struct Parsed {
  bool complete = false;
  SensorSample sample{};
  LineParser::Fault fault = LineParser::kShort;
  int64_t outOfRange = 0;
  int64_t emptyLines = 0;   // lines the parser counted for an empty (moved) field
  int64_t numberLines = 0;  // and for a field that is no plain number
  int64_t index = 0;        // samples the parser had finished before this line
};

// Feeds the pieces in order, stopping once Feed returns true unless
// feedAll is set.
Parsed Feed(Counted* counted, std::string_view line, size_t pieceSize, size_t firstPiece, bool feedAll) {
  LineParser* parser = &counted->parser;
  const int64_t before = parser->valuesOutOfRange();
  const int64_t emptyBefore = parser->emptyFieldLines();
  const int64_t numberBefore = parser->notANumberLines();
  parser->BeginLine();
  const char* p = line.data();
  const char* const end = p + line.size();
  size_t size = firstPiece;
  bool done = false;
  while (p < end && (!done || feedAll)) {
    const size_t n = size < static_cast<size_t>(end - p) ? size : static_cast<size_t>(end - p);
    done = parser->Feed(p, p + n) || done;
    p += n;
    size = pieceSize;
  }
  Parsed parsed;
  parsed.index = counted->samples;
  parsed.complete = parser->EndLine(&parsed.sample);
  if (!parsed.complete) parsed.fault = parser->fault();
  parsed.outOfRange = parser->valuesOutOfRange() - before;
  parsed.emptyLines = parser->emptyFieldLines() - emptyBefore;
  parsed.numberLines = parser->notANumberLines() - numberBefore;
  if (parsed.complete) ++counted->samples;
  return parsed;
}

// The reference's reason for a line without a sample, as the parser names it.
LineParser::Fault FaultOf(reference::LineReading::Outcome outcome) {
  switch (outcome) {
    case reference::LineReading::kEmptyField:
      return LineParser::kEmptyField;
    case reference::LineReading::kNotANumber:
      return LineParser::kNotANumber;
    default:
      return LineParser::kShort;
  }
}

// A parse against the reference's reading of the line with the samples the
// parser finished before it.
void Compare(const ConversionOptions& o, bool real, std::string_view line, const Parsed& got, const char* how) {
  const reference::LineReading want = reference::ReadLine(o, real, line, got.index);
  const bool complete = want.outcome == reference::LineReading::kSample;
  FUZZ_REQUIRE(got.complete == complete, std::string(how) + ": the line gives " + (got.complete ? "a" : "no") +
                                             " sample; " + fuzz::Describe(o));
  const reference::LineReading::Outcome counted = complete ? want.counted : want.outcome;
  FUZZ_REQUIRE(got.emptyLines == (counted == reference::LineReading::kEmptyField ? 1 : 0) &&
                   got.numberLines == (counted == reference::LineReading::kNotANumber ? 1 : 0),
               std::string(how) + ": counted " + std::to_string(got.emptyLines) + " for an empty field and " +
                   std::to_string(got.numberLines) + " for no number; " + fuzz::Describe(o));
  if (!complete) {
    FUZZ_REQUIRE(got.fault == FaultOf(want.outcome), std::string(how) + ": another reason for no sample");
    return;
  }
  FUZZ_REQUIRE(reference::SameSample(got.sample, want.sample),
               std::string(how) + ": sample " + reference::Describe(got.sample) + " where " +
                   reference::Describe(want.sample) + " is due (" + std::to_string(got.index) +
                   " samples before it); " + fuzz::Describe(o));
  FUZZ_REQUIRE(got.outOfRange == want.cut, std::string(how) + ": counts " + std::to_string(got.outOfRange) +
                                               " values out of range where " + std::to_string(want.cut) +
                                               " were cut; " + fuzz::Describe(o));
}

void CheckForm(const ConversionOptions& o, bool real, std::string_view line, size_t split) {
  SensorSample whole{};
  const int result = real ? ParseRealLine(o, line, &whole) : ParseIntegerLine(o, line, &whole);
  const reference::LineReading want = reference::ReadLine(o, real, line, 0);
  FUZZ_REQUIRE(result == (want.outcome == reference::LineReading::kSample ? 0 : -1),
               "result " + std::to_string(result) + " where the reference reads " +
                   std::to_string(static_cast<int>(want.outcome)) + "; " + fuzz::Describe(o));
  if (result == 0) {
    FUZZ_REQUIRE(reference::SameSample(whole, want.sample),
                 std::string(real ? "real" : "integer") + " form gives " + reference::Describe(whole) +
                     ", expected " + reference::Describe(want.sample) + "; " + fuzz::Describe(o));
  }

  const int64_t needed = reference::FieldsNeeded(o);
  Counted parser(o, real);
  FUZZ_REQUIRE(parser.parser.fieldsNeeded() == needed,
               "LineParser needs " + std::to_string(parser.parser.fieldsNeeded()) + " fields, not " +
                   std::to_string(needed) + "; " + fuzz::Describe(o));
  Compare(o, real, line, Feed(&parser, line, line.size() + 1, line.size() + 1, false), "LineParser, whole line");
  Compare(o, real, line, Feed(&parser, line, line.size() + 1, split, false), "two pieces");
  Compare(o, real, line, Feed(&parser, line, 1, 1, false), "one byte at a time");
  Compare(o, real, line, Feed(&parser, line, line.size() + 1, split, true), "two pieces, all fed");

  // A fresh parser after an unrelated line (the second piece alone).
  Counted reused(o, real);
  Feed(&reused, line.substr(split), line.size() + 1, line.size() + 1, false);
  Compare(o, real, line, Feed(&reused, line, line.size() + 1, line.size() + 1, false), "after another line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader bytes(data, size);
  const ConversionOptions o = fuzz::OptionsFromBytes(&bytes);
  const unsigned splitLow = bytes.Next();
  const unsigned splitHigh = bytes.Next();
  const std::string_view line = bytes.Rest();
  const size_t split = (splitLow | (splitHigh << 8)) % (line.size() + 1);
  CheckForm(o, false, line, split);
  CheckForm(o, true, line, split);
  return 0;
}
