// Reading the rows of a table.
#include "recordings/table_rows.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kBlockSize = 1 << 18;
constexpr size_t kPadding = 8;
// A line longer than this is passed over as a defect, not kept.
constexpr size_t kLongestLine = 1 << 20;

constexpr int16_t kNone = -1;
constexpr int16_t kTime = 100;
constexpr int16_t kSeqno = 101;
constexpr int16_t kTag = 200;  // kTag + the tag's index

}  // namespace

TableRowReader::TableRowReader(std::unique_ptr<platform::InputFile> in, RowColumns columns)
    : in_(std::move(in)), columns_(std::move(columns)), block_(new char[kBlockSize + kPadding]) {
  auto note = [this](int32_t column) { lastColumn_ = std::max(lastColumn_, column); };
  note(columns_.time);
  note(columns_.seqno);
  for (int i = 0; i < columns_.valueCount; ++i) note(columns_.values[i]);
  for (const RowTag& tag : columns_.tags) note(tag.column);
  roles_.assign(static_cast<size_t>(lastColumn_) + 1, kNone);
  hasExtra_.assign(roles_.size(), 0);
  // A column may serve more than one role (the same field as a value of
  // both vectors, say): the first role is read in the one pass, the others
  // from the same field afterwards.
  auto assign = [this](int32_t column, int16_t role) {
    int16_t& slot = roles_[static_cast<size_t>(column)];
    if (slot == kNone) {
      slot = role;
    } else {
      extras_.emplace_back(column, role);
      hasExtra_[static_cast<size_t>(column)] = 1;
    }
  };
  for (size_t j = 0; j < columns_.tags.size(); ++j) assign(columns_.tags[j].column, static_cast<int16_t>(kTag + j));
  for (int i = 0; i < columns_.valueCount; ++i) assign(columns_.values[i], static_cast<int16_t>(i));
  if (columns_.seqno != 0) assign(columns_.seqno, kSeqno);
  if (columns_.time != 0) assign(columns_.time, kTime);
}

bool TableRowReader::Fill(std::string* error) {
  size_t got = 0;
  if (!in_->Read(block_.get(), kBlockSize, &got, error)) return false;
  std::memset(block_.get() + got, 0, kPadding);
  have_ = got;
  used_ = 0;
  if (got == 0) ended_ = true;
  if (!started_) {
    // A UTF-8 byte-order mark before the first line.
    started_ = true;
    if (got >= 3 && std::memcmp(block_.get(), "\xEF\xBB\xBF", 3) == 0) used_ = 3;
  }
  return true;
}

TableRowReader::Result TableRowReader::Next(TableRow* row, std::string* error) {
  for (;;) {
    if (used_ == have_) {
      if (ended_) {
        if (carry_.empty() && !carryTooLong_) return kEnd;
        // A last line without a line end.
        carry_.push_back('\n');
        carry_.append(kPadding, '\0');
        const bool tooLong = carryTooLong_;
        carryTooLong_ = false;
        std::string text = std::move(carry_);
        carry_.clear();
        ++line_;
        if (tooLong) {
          if (defects_.tooLong++ == 0) defects_.firstTooLong = line_;
          continue;
        }
        if (Parse(text.data(), text.data() + text.size() - kPadding - 1, row) == kTaken) return kRow;
        continue;
      }
      if (!Fill(error)) return kError;
      continue;
    }
    char* const start = block_.get() + used_;
    const size_t available = have_ - used_;
    char* const nl = static_cast<char*>(std::memchr(start, '\n', available));
    if (!nl) {
      // The line goes on in the next block.
      if (!carryTooLong_) {
        if (carry_.size() + available > kLongestLine) {
          carryTooLong_ = true;
          carry_.clear();
        } else {
          carry_.append(start, available);
        }
      }
      used_ = have_;
      continue;
    }
    used_ = static_cast<size_t>(nl + 1 - block_.get());
    ++line_;
    Judgement judgement;
    if (carry_.empty() && !carryTooLong_) {
      judgement = Parse(start, nl, row);
    } else if (carryTooLong_ || carry_.size() + static_cast<size_t>(nl - start) > kLongestLine) {
      carryTooLong_ = false;
      carry_.clear();
      if (defects_.tooLong++ == 0) defects_.firstTooLong = line_;
      continue;
    } else {
      carry_.append(start, static_cast<size_t>(nl + 1 - start));
      carry_.append(kPadding, '\0');
      std::string text = std::move(carry_);
      carry_.clear();
      judgement = Parse(text.data(), text.data() + text.size() - kPadding - 1, row);
    }
    if (judgement == kTaken) return kRow;
  }
}

namespace {

// The text of a field without the blanks around it.
void Trim(const char*& begin, const char*& end) {
  while (begin < end && numbers::IsSpace(*begin)) ++begin;
  while (end > begin && numbers::IsSpace(end[-1])) --end;
}

// The number at c: the common short form (a sign, at most 16 digits with
// a point among them, no exponent) in one pass, with the very arithmetic
// of the general conversion, to which every other form is handed.  c is
// left where the number stops.
[[gnu::always_inline]] inline double Number(const char*& c, const char* last, numbers::RealField* exact,
                                             uint32_t* flags) {
  const char* s = c;
  const bool negative = *s == '-';
  if (negative) ++s;
  uint64_t mantissa = 0;
  const char* const digits = s;
  s = numbers::AccumulateDigits(s, &mantissa);
  int64_t count = s - digits;
  int64_t decimals = 0;
  if (*s == '.') {
    const char* const fraction = ++s;
    s = numbers::AccumulateDigits(s, &mantissa);
    decimals = s - fraction;
    count += decimals;
  }
  if (count == 0 || count > 16 || mantissa >= (uint64_t{1} << 53) || *s == 'e' || *s == 'E') {
    return numbers::ConvertRealInMemory(c, last, exact, flags, 1);
  }
  c = s;
  const double m = static_cast<double>(mantissa);
  const double value = decimals == 0 ? m : m / numbers::kExactPowersOfTen[decimals];
  return negative ? -value : value;
}

}  // namespace

// Where the field that starts at c ends: at its separator, or at the line
// feed (last); with blanks for separator, at its first blank.
inline const char* TableRowReader::FieldEnd(const char* c, const char* last) const {
  const char separator = columns_.separator;
  if (separator == ' ') {
    while (c < last && !IsBlank(*c)) ++c;
  } else {
    while (c < last && *c != separator) ++c;
  }
  return c;
}

// The further roles of the field [b, e) of column: a tag compared (false
// when it does not match), a number read.
bool TableRowReader::TakeExtraRoles(int32_t column, const char* b, const char* e, const char* last, TableRow* row,
                                    double* seqno, bool* empty, bool* notNumber) {
  Trim(b, e);
  for (const auto& [extraColumn, role] : extras_) {
    if (extraColumn != column) continue;
    if (role >= kTag) {
      const std::string& want = columns_.tags[static_cast<size_t>(role - kTag)].value;
      if (static_cast<size_t>(e - b) != want.size() || std::memcmp(b, want.data(), want.size()) != 0) return false;
      continue;
    }
    double value = 0.0;
    if (b == e) {
      *empty = true;
    } else {
      const char* at = b;
      uint32_t flags = 0;
      value = numbers::ConvertRealInMemory(at, last, &exact_, &flags, 1);
      if (flags != 0 || at != e) *notNumber = true;
    }
    if (role == kTime) {
      row->time = value;
    } else if (role == kSeqno) {
      *seqno = value;
    } else {
      row->values[role] = value;
    }
  }
  return true;
}

// One pass over the line: each field up to the last one wanted is passed
// over, compared with its tag, or converted where it stands.
template <bool withExtras>
TableRowReader::Judgement TableRowReader::ParseLine(const char* p, const char* last, TableRow* row) {
  const char* q = p;
  while (q < last && IsBlank(*q)) ++q;
  const char first = *q;
  if (!(numbers::IsDigit(first) || first == '-' || first == '+' || first == '.')) return kNotData;
  ++defects_.dataLines;
  const int64_t lineNumber = line_;

  const char separator = columns_.separator;
  const bool blanks = separator == ' ';
  const char* c = blanks ? q : p;
  bool empty = false, notNumber = false;
  double seqno = 0;
  int32_t fields = 0;
  for (int32_t column = 1;; ++column) {
    const int16_t role = roles_[static_cast<size_t>(column)];
    [[maybe_unused]] const char* const fieldStart = c;
    if (role == kNone) {
      c = FieldEnd(c, last);
    } else if (role >= kTag) {
      const char* b = c;
      const char* e = FieldEnd(c, last);
      c = e;
      Trim(b, e);
      const std::string& want = columns_.tags[static_cast<size_t>(role - kTag)].value;
      // Rows of other kinds are not this reader's, and never defects.
      if (static_cast<size_t>(e - b) != want.size() || std::memcmp(b, want.data(), want.size()) != 0) {
        return kNotSelected;
      }
    } else {
      // A number, and nothing but blanks around it.  Mostly a space or
      // none before it, and its separator or the line's end right after it:
      // those are passed by the quick tests; the line feed at last stops
      // the space loop.
      while (*c == ' ') ++c;
      if (numbers::IsSpace(*c) && c < last && *c != separator) {
        // Rarer white space: up to the separator, or, when blanks separate,
        // the kinds that do not (form feed, vertical tab).
        if (blanks) {
          while (c < last && numbers::IsSpace(*c) && !IsBlank(*c)) ++c;
        } else {
          while (c < last && numbers::IsSpace(*c) && *c != separator) ++c;
        }
      }
      double value = 0.0;
      if (c == last || (blanks ? IsBlank(*c) : *c == separator)) {
        empty = true;
      } else {
        uint32_t flags = 0;
        value = Number(c, last, &exact_, &flags);
        if (flags != 0) notNumber = true;
        if (*c != separator && c != last) {
          // White space after the number: up to the separator, or, when
          // blanks separate, the kinds that do not (form feed, vertical tab).
          if (blanks) {
            while (c < last && numbers::IsSpace(*c) && !IsBlank(*c)) ++c;
          } else {
            while (c < last && numbers::IsSpace(*c) && *c != separator) ++c;
          }
          if (c < last && (blanks ? !IsBlank(*c) : *c != separator)) {
            notNumber = true;
            c = FieldEnd(c, last);
          }
        }
      }
      if (role == kTime) {
        row->time = value;
      } else if (role == kSeqno) {
        seqno = value;
      } else {
        row->values[role] = value;
      }
    }
    if constexpr (withExtras) {
      if (hasExtra_[static_cast<size_t>(column)] &&
          !TakeExtraRoles(column, fieldStart, c, last, row, &seqno, &empty, &notNumber)) {
        return kNotSelected;
      }
    }
    fields = column;
    if (column == lastColumn_) break;
    if (c == last) break;
    // Past the separator to the next field.
    if (blanks) {
      while (c < last && IsBlank(*c)) ++c;
      if (c == last) break;
    } else {
      ++c;
    }
  }
  if (fields < lastColumn_) {
    if (defects_.shortLines++ == 0) {
      defects_.firstShort = lineNumber;
      defects_.fieldsOfFirstShort = fields;
    }
    return kDefect;
  }
  if (columns_.time == 0) row->time = 0.0;
  row->seqno = 0;
  if (columns_.seqno != 0 && !empty) {
    // Whole, and within 64 bits: from -2^63 to just below 2^63 (both
    // bounds exact doubles), where the conversion is defined.
    if (!(seqno >= -9223372036854775808.0 && seqno < 9223372036854775808.0) ||
        seqno != static_cast<double>(static_cast<int64_t>(seqno))) {
      notNumber = true;
    } else {
      row->seqno = static_cast<int64_t>(seqno);
    }
  }
  if (empty) {
    if (defects_.emptyFields++ == 0) defects_.firstEmpty = lineNumber;
    return kDefect;
  }
  if (notNumber) {
    if (defects_.notNumbers++ == 0) defects_.firstNotNumber = lineNumber;
    return kDefect;
  }
  row->line = lineNumber;
  ++defects_.rows;
  return kTaken;
}
