// Turns one data line of a text recording into a SensorSample.
//
// The first L fields (L = skipDataCount, at least 1) are leading columns, one
// of which may hold the sequence number; the next six are acceleration x, y,
// z and angular rate x, y, z.  Later fields are not read.  Without a leading
// column (NOLEADINGCOLUMN) the six values are the first six fields.  Values
// are cut to 16 bits, or kept at 32 (FULLRANGE).  The line feed that ends a
// line belongs to its last field.
//
// Under FEATURESET 1 a line is split into fields at commas, consecutive
// commas counting as one separator; a field is read as the number it begins
// with, or 0; real values are truncated toward zero; the sequence number is
// wrapped to 16 bits, and without a leading column it counts the samples.
//
// Under FEATURESET 2 every comma separates two fields, and a line is taken
// only when each field it needs holds something: an empty field (nothing or
// only white space) among the leading columns and the six values, or a
// sequence number or value that is no number (no digits, "nan", a real
// beyond the double range) or has anything after its number but white
// space or a ';' that ends the line, makes it a skipped line.  Real values
// are rounded to the nearest count, halves away from zero.  The sequence
// number is the column's whole value, or, without one, the sample's 0-based
// index among the samples of the file.
//
// Under FEATURESET 1 the lines that FEATURESET 2 would skip are read as
// always, but counted: lines whose consecutive commas moved a field that is
// read, and lines with a field that is no number or has characters after
// its number.
//
// The parser is fed the line in pieces, so a line of any length is handled
// with bounded memory: only the fields it needs are converted, and it says
// when it needs nothing more of the line.
#ifndef BRELVIK_RECORDINGS_LINE_PARSER_H_
#define BRELVIK_RECORDINGS_LINE_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "features/options.h"
#include "recordings/number_fields.h"
#include "recordings/sensor_sample.h"

class LineParser {
 public:
  // Why a finished line gave no sample.
  enum Fault : uint8_t {
    kShort,       // fewer fields than it needs
    kEmptyField,  // FEATURESET 2: an empty field among those it needs
    kNotANumber,  // FEATURESET 2: a field that is no number, or has characters after it
  };
  // The kinds of line that are counted, as bits of seen().
  enum Seen : uint32_t {
    kSeenCut = 1,          // a sample with a value cut to 16 bits
    kSeenEmptyField = 2,   // FEATURESET 1: a sample read with fields moved; 2: a line skipped for an empty field
    kSeenNotANumber = 4,   // FEATURESET 1: a sample read from such a field; 2: a line skipped for one
  };

  // realValues selects the real form (FILETYPE 2) or the integer form;
  // options.featureSet the rules above.
  LineParser(const ConversionOptions& options, bool realValues);

  void BeginLine();
  // Feeds the next piece of the line.  Returns true when the rest of the
  // line cannot change the sample.
  bool Feed(const char* p, const char* end);
  // Finishes the line.  Returns true and fills *sample when the line gave a
  // sample; false, with fault() telling why, when it did not.
  bool EndLine(SensorSample* sample);

  // The integer form of a whole line held in memory, in one pass, under
  // FEATURESET 1: the same result as BeginLine, Feed and EndLine.  The
  // line's last character, and its only line feed, must be the LF that ends
  // it, and kInMemoryPadding bytes after end must be readable (digits are
  // read eight at a time; what those bytes hold changes nothing).
  static constexpr size_t kInMemoryPadding = 8;
  bool ParseIntegerLineInMemory(const char* p, const char* end, SensorSample* sample) {
    return fullRange_ ? ParseIntegerLine<true>(p, end, sample) : ParseIntegerLine<false>(p, end, sample);
  }
  // The real form of the same, under FEATURESET 1.
  bool ParseRealLineInMemory(const char* p, const char* end, SensorSample* sample);
  // Either form under FEATURESET 2, with the same padding.
  bool ParseStrictLineInMemory(const char* p, const char* end, SensorSample* sample);
  // Whichever the parser's form and feature set say.
  bool ParseLineInMemory(const char* p, const char* end, SensorSample* sample) {
    if (strict_) return ParseStrictLineInMemory(p, end, sample);
    return real_ ? ParseRealLineInMemory(p, end, sample) : ParseIntegerLineInMemory(p, end, sample);
  }

  // Why the last finished line gave no sample.
  Fault fault() const { return fault_; }
  // The fields the last finished line was found to hold: all of them for a
  // line too short, at least fieldsNeeded() for any other.
  int64_t fieldsSeen() const { return field_; }
  // The kinds of line counted so far (Seen bits): a reader that notes when
  // this changes learns the first line of each kind.
  uint32_t seen() const { return seen_; }

  // Sensor values of the samples that lay outside -32768..32767 before
  // they were cut to 16 bits (none at full range).
  int64_t valuesOutOfRange() const { return outOfRange_; }
  // Lines of each kind of seen(): under FEATURESET 1 samples read anyway,
  // under 2 lines skipped.
  int64_t emptyFieldLines() const { return emptyFieldLines_; }
  int64_t notANumberLines() const { return notANumberLines_; }
  // Samples given so far.
  int64_t samples() const { return samples_; }
  // Number of fields a data line needs.
  int64_t fieldsNeeded() const { return valueEnd_; }
  bool strict() const { return strict_; }

 private:
  enum Role : uint8_t { kIgnored, kSeqno, kValue, kBeyond };
  // What a line held, beside the count of its values cut (the low bits).
  static constexpr uint32_t kCutMask = 0xff;
  static constexpr uint32_t kLineEmptyField = 1u << 8;  // an empty field (2), or fields moved (1)
  static constexpr uint32_t kLineNotANumber = 1u << 9;

  void StartField();
  void FeedField(const char* p, const char* stop);
  void FeedRest(const char* p, const char* stop);
  void FinishField(bool atComma);
  template <bool fullRange>
  void StoreInteger(int index, int32_t value);
  template <bool rounded>
  void StoreReal(int index, double value);
  template <bool fullRange>
  bool ParseIntegerLine(const char* p, const char* end, SensorSample* sample);
  template <bool real, bool fullRange>
  bool ParseStrictLine(const char* p, const char* end, SensorSample* sample);
  bool SkipLeadingInMemory(const char*& p, const char* last);
  const char* ReadSeqnoInMemory(const char* p, const char* last);
  bool TakeSample(SensorSample* sample);
  bool TakeStrictSample(SensorSample* sample);
  void NoteLine();
  template <typename Store, int index>
  int ParseValues(const char* p, const char* last, Store store);
  Role RoleOf(int64_t field) const;

  bool real_;
  bool fullRange_;      // values kept at 32 bits
  bool counted_;        // no leading column: the sequence number counts samples
  bool strict_;         // FEATURESET 2
  int64_t samples_ = 0;  // samples given so far
  int64_t leading_;     // L
  int64_t seqnoField_;  // 1-based field of the sequence number, or 0
  int64_t valueEnd_;    // L + 6: the last field that is read
  int32_t accFactor_, gyroFactor_;
  double accFactorReal_, gyroFactorReal_;

  int64_t field_ = 0;  // fields started on this line
  bool inField_ = false;
  bool fieldDone_ = false;    // nothing more of the current field matters
  bool numberDone_ = false;   // the current field's conversion has stopped
  bool restSemicolon_ = false;  // a ';' followed the current field's number
  bool restJunk_ = false;     // something else did
  bool fieldBlank_ = true;    // the current (unconverted) field is white space so far
  Role role_ = kIgnored;
  numbers::IntegerField integer_;
  numbers::RealField realValue_;
  int32_t seqno_ = 0;
  int32_t values_[6] = {};
  uint32_t line_ = 0;  // values cut on this line, and what else it held
  Fault fault_ = kShort;
  uint32_t seen_ = 0;
  int64_t outOfRange_ = 0;
  int64_t emptyFieldLines_ = 0;
  int64_t notANumberLines_ = 0;
};

// Whole-line forms, as used for one line held in memory.  They return 0 and
// fill every field of *sample, or -1 when the line gives no sample.
int ParseIntegerLine(const ConversionOptions& options, std::string_view line, SensorSample* sample);
int ParseRealLine(const ConversionOptions& options, std::string_view line, SensorSample* sample);

#endif  // BRELVIK_RECORDINGS_LINE_PARSER_H_
