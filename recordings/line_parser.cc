// Field splitting and value conversion of text-recording data lines.
#include "recordings/line_parser.h"

#include <bit>
#include <cstring>
#include <string>

LineParser::LineParser(const ConversionOptions& options, bool realValues)
    : real_(realValues),
      fullRange_(options.fullRange != 0),
      counted_(options.noLeadingColumn != 0),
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
  lineOutOfRange_ = 0;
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
  role_ = RoleOf(field_);
  if (role_ == kSeqno || (role_ == kValue && !real_)) {
    integer_.Reset();
  } else if (role_ == kValue) {
    realValue_.Reset();
  }
}

void LineParser::FinishField() {
  inField_ = false;
  if (role_ == kSeqno) {
    seqno_ = integer_.Value();
    return;
  }
  if (role_ != kValue) return;
  const int index = static_cast<int>(field_ - leading_ - 1);
  if (real_) {
    StoreReal(index, realValue_.Value());
  } else {
    if (fullRange_) {
      StoreInteger<true>(index, integer_.Value());
    } else {
      StoreInteger<false>(index, integer_.Value());
    }
  }
}

inline void LineParser::StoreReal(int index, double value) {
  int32_t stored;
  bool inRange;
  // The product in double, truncated toward zero to 32 bits, then cut
  // (unless kept at full range).  Outside 32 bits, or not a number: 0.
  const double product = value * (index < 3 ? accFactorReal_ : gyroFactorReal_);
  if (product > -2147483649.0 && product < 2147483648.0) {
    const int32_t whole = static_cast<int32_t>(product);
    stored = fullRange_ ? whole : numbers::Low16(static_cast<uint32_t>(whole));
    inRange = fullRange_ || (whole >= -32768 && whole <= 32767);
  } else {
    stored = 0;
    inRange = fullRange_;
  }
  values_[index] = stored;
  if (!inRange) ++lineOutOfRange_;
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
  if (value != cut || int64_t{cut} * factor != stored) ++lineOutOfRange_;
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
// eight bytes from any p up to last can be read.
inline int32_t ConvertInteger(const char*& p, const char* last) {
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
      if (count == 0) return 0;  // no digit: 0, whatever the sign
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
  constexpr uint64_t kLimit = uint64_t{1} << 31;
  if (p - digits > 18) {
    // Too many digits for 64 bits: convert again, saturating as it goes.
    magnitude = 0;
    for (const char* q = digits; q < p && magnitude <= kLimit; ++q) magnitude = magnitude * 10 + (*q - '0');
  }
  if (negative) return magnitude >= kLimit ? INT32_MIN : -static_cast<int32_t>(magnitude);
  return magnitude >= kLimit ? INT32_MAX : static_cast<int32_t>(magnitude);
}

}  // namespace

bool LineParser::EndLine(SensorSample* sample) {
  if (inField_) FinishField();
  return TakeSample(sample);
}

// The finished line's sample, when it had every field it needs.
inline bool LineParser::TakeSample(SensorSample* sample) {
  if (field_ < valueEnd_) return false;
  outOfRange_ += lineOutOfRange_;
  sample->seqno = numbers::Low16(counted_ ? samples_ : static_cast<uint32_t>(seqno_));
  ++samples_;
  sample->accX = values_[0];
  sample->accY = values_[1];
  sample->accZ = values_[2];
  sample->gyroX = values_[3];
  sample->gyroY = values_[4];
  sample->gyroZ = values_[5];
  return true;
}

// The leading columns of a line held in memory, of which only the sequence
// number's is converted.  Returns false, with field_ set, when the line ends
// among them; otherwise p is left at the start of the first value's field.
bool LineParser::SkipLeadingInMemory(const char*& p, const char* last) {
  for (int64_t field = 1; field <= leading_; ++field) {
    while (*p == ',') ++p;
    if (field == seqnoField_) seqno_ = ConvertInteger(p, last);
    while (*p != ',' && *p != '\n') ++p;
    if (*p == '\n') {
      field_ = field;
      return false;
    }
  }
  return true;
}

// The six value fields from p on, each at a known index, so that its factor
// and its place are fixed when compiled.  Returns the number of value fields
// the line holds, at most 6: nothing after the last value is read.  Each
// later field starts at p with its separating commas passed.
template <typename Store, int index>
inline int LineParser::ParseValues(const char* p, const char* last, Store store) {
  if constexpr (index == 0) {
    while (*p == ',') ++p;
  }
  store(index, p);
  if constexpr (index == 5) {
    return 6;
  } else {
    // Mostly the conversion stops at the comma; anything else up to it is
    // passed over unread.
    if (*p != ',') {
      while (*p != ',' && *p != '\n') ++p;
      if (*p == '\n') return index + 1;
    }
    do ++p;
    while (*p == ',');
    return ParseValues<Store, index + 1>(p, last, store);
  }
}

bool LineParser::ParseRealLineInMemory(const char* p, const char* end, SensorSample* sample) {
  // As ParseIntegerLineInMemory, with the real conversion for the values.
  BeginLine();
  const char* const last = end - 1;
  if (!SkipLeadingInMemory(p, last)) return TakeSample(sample);
  auto store = [this, last](int index, const char*& at) {
    StoreReal(index, numbers::ConvertRealInMemory(at, last, &realValue_));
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
  auto store = [this, last](int index, const char*& at) { StoreInteger<fullRange>(index, ConvertInteger(at, last)); };
  field_ = leading_ + ParseValues<decltype(store), 0>(p, last, store);
  return TakeSample(sample);
}

template bool LineParser::ParseIntegerLine<false>(const char* p, const char* end, SensorSample* sample);
template bool LineParser::ParseIntegerLine<true>(const char* p, const char* end, SensorSample* sample);

bool LineParser::Feed(const char* p, const char* end) {
  while (p < end) {
    if (!inField_) {
      while (p < end && *p == ',') ++p;
      if (p == end) return false;
      if (field_ == valueEnd_) {
        // A further field exists; nothing after the last value is read.
        return true;
      }
      StartField();
    }
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
    const char* stop = comma ? comma : end;
    if (!fieldDone_) {
      if (role_ == kSeqno || (role_ == kValue && !real_)) {
        fieldDone_ = integer_.Feed(p, stop);
      } else if (role_ == kValue) {
        fieldDone_ = realValue_.Feed(p, stop);
      } else {
        fieldDone_ = true;
      }
    }
    if (!comma) {
      // The last value's conversion has stopped: the rest of the line
      // cannot change anything.
      return field_ == valueEnd_ && fieldDone_;
    }
    FinishField();
    p = comma + 1;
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
