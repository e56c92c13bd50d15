// Field splitting and value conversion of text-recording data lines.
#include "recordings/line_parser.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "recordings/real_count.h"

LineParser::LineParser(const ConversionOptions& options, bool realValues)
    : real_(realValues),
      fullRange_(options.fullRange != 0),
      counted_(options.noLeadingColumn != 0),
      strict_(options.featureSet == 2),
      leading_(counted_ ? 0 : options.skipDataCount < 1 ? 1 : options.skipDataCount),
      seqnoField_(!counted_ && options.seqnoIndex >= 1 && options.seqnoIndex <= leading_ ? options.seqnoIndex : 0),
      valueEnd_(leading_ + 6),
      accFactor_(options.accScalingFactor),
      gyroFactor_(options.gyroScalingFactor),
      accFactorReal_(static_cast<double>(options.accScalingFactorReal)),
      gyroFactorReal_(static_cast<double>(options.gyroScalingFactorReal)) {}

void LineParser::BeginLine() {
  field_ = 0;
  inField_ = false;
  seqno_ = 0;
  line_ = 0;
}

LineParser::Role LineParser::RoleOf(int64_t field) const {
  if (field > valueEnd_) return kBeyond;
  if (field > leading_) return kValue;
  return field == seqnoField_ ? kSeqno : kIgnored;
}

void LineParser::StartField() {
  ++field_;
  inField_ = true;
  fieldDone_ = false;
  numberDone_ = false;
  restSemicolon_ = false;
  restJunk_ = false;
  fieldBlank_ = true;
  role_ = RoleOf(field_);
  if (role_ == kSeqno || (role_ == kValue && !real_)) {
    integer_.Reset();
  } else if (role_ == kValue) {
    realValue_.Reset();
  }
}

// The next characters of the current field, up to its comma or the end of
// the piece.
void LineParser::FeedField(const char* p, const char* stop) {
  if (fieldDone_) return;
  if (role_ != kSeqno && role_ != kValue) {
    // A column that is not read: under FEATURESET 2 only whether it holds
    // anything matters.
    if (!strict_) {
      fieldDone_ = true;
      return;
    }
    while (p < stop && numbers::IsSpace(*p)) ++p;
    if (p < stop) {
      fieldBlank_ = false;
      fieldDone_ = true;
    }
    return;
  }
  if (!numberDone_) {
    const bool integer = role_ == kSeqno || !real_;
    const char* rest = integer ? integer_.Feed(p, stop) : realValue_.Feed(p, stop);
    if (!rest) return;
    numberDone_ = true;
    // No number, or an exponent mark without digits after it: the field is
    // judged already.
    if (integer ? !integer_.HasDigits() : !realValue_.HasNumber() || realValue_.PartialExponent()) {
      fieldDone_ = true;
      return;
    }
    p = rest;
  }
  FeedRest(p, stop);
}

// What follows a field's number: white space, and one ';' that must end the
// line (judged when the field ends), are all that may.
void LineParser::FeedRest(const char* p, const char* stop) {
  for (; p < stop; ++p) {
    const char c = *p;
    if (numbers::IsSpace(c)) continue;
    if (c == ';' && !restSemicolon_) {
      restSemicolon_ = true;
      continue;
    }
    restJunk_ = true;
    fieldDone_ = true;
    return;
  }
}

template <bool rounded>
inline void LineParser::StoreReal(int index, double value) {
  bool inRange;
  values_[index] = RealCount<rounded>(value * (index < 3 ? accFactorReal_ : gyroFactorReal_), fullRange_, &inRange);
  if (!inRange) ++line_;
}

void LineParser::FinishField(bool atComma) {
  inField_ = false;
  if (role_ != kSeqno && role_ != kValue) {
    if (strict_ && fieldBlank_ && role_ == kIgnored) line_ |= kLineEmptyField;
    return;
  }
  const bool integer = role_ == kSeqno || !real_;
  const bool blank = integer ? integer_.Blank() : realValue_.Blank();
  const bool number = integer ? integer_.HasDigits() : realValue_.HasNumber() && !realValue_.PartialExponent();
  if (blank) {
    // Under FEATURESET 1 a field of white space reads as 0, like any field
    // that holds no number.
    line_ |= strict_ ? kLineEmptyField : kLineNotANumber;
  } else if (!number || restJunk_ || (restSemicolon_ && atComma)) {
    line_ |= kLineNotANumber;
  }
  if (role_ == kSeqno) {
    seqno_ = integer_.Value();
    return;
  }
  const int index = static_cast<int>(field_ - leading_ - 1);
  if (real_) {
    const double value = realValue_.Value();
    constexpr double kLargest = std::numeric_limits<double>::max();
    if (value > kLargest || value < -kLargest) line_ |= kLineNotANumber;
    if (strict_) {
      StoreReal<true>(index, value);
    } else {
      StoreReal<false>(index, value);
    }
  } else {
    if (fullRange_) {
      StoreInteger<true>(index, integer_.Value());
    } else {
      StoreInteger<false>(index, integer_.Value());
    }
  }
}

template <bool fullRange>
inline void LineParser::StoreInteger(int index, int32_t value) {
  const int32_t factor = index < 3 ? accFactor_ : gyroFactor_;
  if constexpr (fullRange) {
    // The exact product, saturated to 32 bits.
    const int64_t product = int64_t{value} * factor;
    values_[index] = product > INT32_MAX ? INT32_MAX : product < INT32_MIN ? INT32_MIN : static_cast<int32_t>(product);
    return;
  }
  // Cut to 16 bits, multiply modulo 2^32, cut again.
  const int16_t cut = numbers::Low16(static_cast<uint32_t>(value));
  const uint32_t product = static_cast<uint32_t>(int32_t{cut}) * static_cast<uint32_t>(factor);
  const int16_t stored = numbers::Low16(product);
  values_[index] = stored;
  if (value != cut || int64_t{cut} * factor != stored) ++line_;
}

namespace {

// The value of eight digits, one per byte (0 to 9), the first digit in the
// lowest byte: pairs, then groups of four, then the whole.
inline uint64_t EightDigits(uint64_t v) {
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
}

// The integer conversion at p, which it advances past the number.  last
// points at the line feed that ends the line, which stops every loop; the
// eight bytes from any p up to last can be read.  A field without digits
// reads 0 and sets notANumber in *line.
inline int32_t ConvertInteger(const char*& p, const char* last, uint32_t* line, uint32_t notANumber) {
  // White space, signs and the line feed all sort below '0': one test
  // passes a digit on.
  bool negative = false;
  if (*p == '-') {
    // The common case of a sign, with nothing before it.
    negative = true;
    ++p;
  } else if (*p < '0') {
    while (p < last && numbers::IsSpace(*p)) ++p;
    if (*p == '+' || *p == '-') {
      negative = *p == '-';
      ++p;
    }
  }
  const char* const digits = p;
  uint64_t magnitude = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at once.  A byte minus '0' is its digit; the first byte
    // that is no digit has its top bit set in that difference (bytes below
    // '0') or in the byte plus 0x46 (bytes above '9').  No borrow or carry
    // crosses from a digit byte, so the digits before it are exact.
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t values = word - 0x3030303030303030u;
    const uint64_t stops = (values | (word + 0x4646464646464646u)) & 0x8080808080808080u;
    if (stops != 0) {
      const int count = std::countr_zero(stops) >> 3;
      if (count == 0) {
        *line |= notANumber;  // no digit: 0, whatever the sign
        return 0;
      }
      p += count;
      // The digits to the top bytes, zeros before them.
      magnitude = EightDigits(values << (64 - 8 * count));
      return negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
    }
    magnitude = EightDigits(values);
    p += 8;
  }
  for (unsigned d; (d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) < 10; ++p) {
    magnitude = magnitude * 10 + d;
  }
  if (p == digits) *line |= notANumber;
  constexpr uint64_t kLimit = uint64_t{1} << 31;
  if (p - digits > 18) {
    // Too many digits for 64 bits: convert again, saturating as it goes.
    magnitude = 0;
    for (const char* q = digits; q < p && magnitude <= kLimit; ++q) magnitude = magnitude * 10 + (*q - '0');
  }
  if (negative) return magnitude >= kLimit ? INT32_MIN : -static_cast<int32_t>(magnitude);
  return magnitude >= kLimit ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// The rest of a field after its number, from p up to the comma or line feed
// that ends the field, whose place it returns.  Sets notANumber in *line when
// the rest holds anything but white space, or a ';' (with white space around
// it) that ends the line.  Seldom needed: kept out of the per-field code, and
// given p by value so that the callers' p can stay in a register.
[[gnu::noinline]] const char* PassRest(const char* p, const char* last, uint32_t* line, uint32_t notANumber) {
  while (p < last && numbers::IsSpace(*p)) ++p;
  if (*p == ',' || p == last) return p;
  if (*p == ';') {
    const char* q = p + 1;
    while (q < last && numbers::IsSpace(*q)) ++q;
    if (q == last) return q;
  }
  *line |= notANumber;
  while (*p != ',' && p != last) ++p;
  return p;
}

}  // namespace

bool LineParser::EndLine(SensorSample* sample) {
  if (inField_) FinishField(false);
  return strict_ ? TakeStrictSample(sample) : TakeSample(sample);
}

// The counts of a line that gave a sample and held more than plain values.
void LineParser::NoteLine() {
  const uint32_t cut = line_ & kCutMask;
  outOfRange_ += cut;
  if (cut != 0) seen_ |= kSeenCut;
  if (line_ & kLineEmptyField) {
    ++emptyFieldLines_;
    seen_ |= kSeenEmptyField;
  } else if (line_ & kLineNotANumber) {
    ++notANumberLines_;
    seen_ |= kSeenNotANumber;
  }
}

// The finished line's sample under FEATURESET 1, when it had every field it
// needs.
inline bool LineParser::TakeSample(SensorSample* sample) {
  if (field_ < valueEnd_) {
    fault_ = kShort;
    return false;
  }
  if (line_ != 0) NoteLine();
  sample->seqno = numbers::Low16(counted_ ? static_cast<uint32_t>(samples_) : static_cast<uint32_t>(seqno_));
  ++samples_;
  sample->accX = values_[0];
  sample->accY = values_[1];
  sample->accZ = values_[2];
  sample->gyroX = values_[3];
  sample->gyroY = values_[4];
  sample->gyroZ = values_[5];
  return true;
}

// The same under FEATURESET 2: a line with an empty field or a field that
// is no number gives none, and the sequence number is kept whole.
bool LineParser::TakeStrictSample(SensorSample* sample) {
  if (field_ < valueEnd_) {
    fault_ = kShort;
    return false;
  }
  if (line_ & kLineEmptyField) {
    fault_ = kEmptyField;
    ++emptyFieldLines_;
    seen_ |= kSeenEmptyField;
    return false;
  }
  if (line_ & kLineNotANumber) {
    fault_ = kNotANumber;
    ++notANumberLines_;
    seen_ |= kSeenNotANumber;
    return false;
  }
  if (line_ != 0) NoteLine();
  sample->seqno = seqnoField_ != 0 ? int64_t{seqno_} : samples_;
  ++samples_;
  sample->accX = values_[0];
  sample->accY = values_[1];
  sample->accZ = values_[2];
  sample->gyroX = values_[3];
  sample->gyroY = values_[4];
  sample->gyroZ = values_[5];
  return true;
}

// The sequence number's field of a line held in memory, from p, which is
// left where the field's number and what may follow it end.
const char* LineParser::ReadSeqnoInMemory(const char* p, const char* last) {
  seqno_ = ConvertInteger(p, last, &line_, kLineNotANumber);
  if (*p != ',' && *p != '\n') p = PassRest(p, last, &line_, kLineNotANumber);
  return p;
}

// The leading columns of a line held in memory, of which only the sequence
// number's is converted.  Returns false, with field_ set, when the line ends
// among them; otherwise p is left at the start of the first value's field,
// or at the commas before it.
inline bool LineParser::SkipLeadingInMemory(const char*& p, const char* last) {
  for (int64_t field = 1; field <= leading_; ++field) {
    if (*p == ',') {
      // Consecutive commas count as one separator: this field, and every
      // one after it, moves up.
      line_ |= kLineEmptyField;
      do ++p;
      while (*p == ',');
    }
    if (field == seqnoField_) p = ReadSeqnoInMemory(p, last);
    while (*p != ',' && *p != '\n') ++p;
    if (*p == '\n') {
      field_ = field;
      return false;
    }
    ++p;
  }
  return true;
}

// The six value fields from p on, each at a known index, so that its factor
// and its place are fixed when compiled.  Returns the number of value fields
// the line holds, at most 6: nothing after the last value's field is read.
template <typename Store, int index>
inline int LineParser::ParseValues(const char* p, const char* last, Store store) {
  if constexpr (index == 0) {
    if (*p == ',') {
      line_ |= kLineEmptyField;
      do ++p;
      while (*p == ',');
    }
  }
  store(index, p);
  if constexpr (index == 5) {
    if (*p != ',' && *p != '\n') PassRest(p, last, &line_, kLineNotANumber);
    return 6;
  } else {
    // Mostly the conversion stops at the comma.
    if (*p != ',') {
      p = PassRest(p, last, &line_, kLineNotANumber);
      if (*p == '\n') return index + 1;
    }
    ++p;
    if (*p == ',') {
      line_ |= kLineEmptyField;
      do ++p;
      while (*p == ',');
    }
    return ParseValues<Store, index + 1>(p, last, store);
  }
}

bool LineParser::ParseRealLineInMemory(const char* p, const char* end, SensorSample* sample) {
  // As ParseIntegerLineInMemory, with the real conversion for the values.
  BeginLine();
  const char* const last = end - 1;
  if (!SkipLeadingInMemory(p, last)) return TakeSample(sample);
  auto store = [this, last](int index, const char*& at) {
    StoreReal<false>(index, numbers::ConvertRealInMemory(at, last, &realValue_, &line_, kLineNotANumber));
  };
  field_ = leading_ + ParseValues<decltype(store), 0>(p, last, store);
  return TakeSample(sample);
}

template <bool fullRange>
bool LineParser::ParseIntegerLine(const char* p, const char* end, SensorSample* sample) {
  // One pass over the line: the same fields and conversions as Feed, without
  // the state kept for lines that arrive in pieces.  The line's only line
  // feed, its last character, ends every loop.
  BeginLine();
  const char* const last = end - 1;
  if (!SkipLeadingInMemory(p, last)) return TakeSample(sample);
  auto store = [this, last](int index, const char*& at) {
    StoreInteger<fullRange>(index, ConvertInteger(at, last, &line_, kLineNotANumber));
  };
  field_ = leading_ + ParseValues<decltype(store), 0>(p, last, store);
  return TakeSample(sample);
}

template bool LineParser::ParseIntegerLine<false>(const char* p, const char* end, SensorSample* sample);
template bool LineParser::ParseIntegerLine<true>(const char* p, const char* end, SensorSample* sample);

template <bool real, bool fullRange>
bool LineParser::ParseStrictLine(const char* p, const char* end, SensorSample* sample) {
  // Every comma ends a field.  Each field up to the last value is looked
  // at: is it empty, and, when it is read, is it a number with nothing
  // after it.  The line's only line feed, its last character, ends every
  // loop.
  BeginLine();
  const char* const last = end - 1;
  for (int64_t field = 1;; ++field) {
    const char* q = p;
    while (q < last && numbers::IsSpace(*q)) ++q;
    if (*q == ',' || q == last) {
      line_ |= kLineEmptyField;
      p = q;
    } else {
      const Role role = RoleOf(field);
      if (role == kIgnored) {
        p = q;
        while (*p != ',' && p != last) ++p;
      } else {
        const int index = static_cast<int>(field - leading_ - 1);
        if (role == kSeqno) {
          seqno_ = ConvertInteger(p, last, &line_, kLineNotANumber);
        } else if constexpr (real) {
          StoreReal<true>(index, numbers::ConvertRealInMemory(p, last, &realValue_, &line_, kLineNotANumber));
        } else {
          StoreInteger<fullRange>(index, ConvertInteger(p, last, &line_, kLineNotANumber));
        }
        if (*p != ',' && p != last) p = PassRest(p, last, &line_, kLineNotANumber);
        // A field that is no number may have stopped its conversion short
        // of its end.
        while (*p != ',' && p != last) ++p;
      }
    }
    if (field == valueEnd_) break;
    if (p == last) {
      field_ = field;
      return TakeStrictSample(sample);
    }
    ++p;
  }
  field_ = valueEnd_;
  return TakeStrictSample(sample);
}

bool LineParser::ParseStrictLineInMemory(const char* p, const char* end, SensorSample* sample) {
  if (real_) {
    return fullRange_ ? ParseStrictLine<true, true>(p, end, sample) : ParseStrictLine<true, false>(p, end, sample);
  }
  return fullRange_ ? ParseStrictLine<false, true>(p, end, sample) : ParseStrictLine<false, false>(p, end, sample);
}

bool LineParser::Feed(const char* p, const char* end) {
  while (p < end) {
    if (!inField_) {
      if (!strict_ && *p == ',') {
        // Commas after the one that ended a field (or at the line's start):
        // one separator, and the next field moves up when it is read.
        if (field_ < valueEnd_) line_ |= kLineEmptyField;
        do ++p;
        while (p < end && *p == ',');
        if (p == end) return false;
      }
      if (field_ == valueEnd_) {
        // A further field exists; nothing after the last value is read.
        return true;
      }
      StartField();
    }
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    const char* stop = comma ? comma : end;
    FeedField(p, stop);
    if (!comma) {
      // The last value's field is judged: the rest of the line cannot
      // change anything.
      return field_ == valueEnd_ && fieldDone_;
    }
    FinishField(true);
    p = comma + 1;
    // Under FEATURESET 2 a comma always begins a field, empty or not.
    if (strict_ && field_ < valueEnd_) StartField();
  }
  return false;
}


static int ParseWholeLine(const ConversionOptions& options, bool real, std::string_view line,
                          SensorSample* sample) {
  LineParser parser(options, real);
  if (!line.empty() && line.find('\n') == line.size() - 1) {
    std::string padded(line);
    padded.append(LineParser::kInMemoryPadding, '\0');
    return parser.ParseLineInMemory(padded.data(), padded.data() + line.size(), sample) ? 0 : -1;
  }
  parser.BeginLine();
  parser.Feed(line.data(), line.data() + line.size());
  return parser.EndLine(sample) ? 0 : -1;
}

int ParseIntegerLine(const ConversionOptions& options, std::string_view line, SensorSample* sample) {
  return ParseWholeLine(options, false, line, sample);
}

int ParseRealLine(const ConversionOptions& options, std::string_view line, SensorSample* sample) {
  return ParseWholeLine(options, true, line, sample);
}
