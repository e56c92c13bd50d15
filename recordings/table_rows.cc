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

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

TableRowReader::TableRowReader(std::unique_ptr<platform::InputFile> in, RowColumns columns)
    : in_(std::move(in)), columns_(std::move(columns)), block_(new char[kBlockSize + kPadding]) {
  auto note = [this](int32_t column) { lastColumn_ = std::max(lastColumn_, column); };
  note(columns_.time);
  note(columns_.seqno);
  for (int i = 0; i < columns_.valueCount; ++i) note(columns_.values[i]);
  for (const RowTag& tag : columns_.tags) note(tag.column);
  roles_.assign(static_cast<size_t>(lastColumn_) + 1, kNone);
  for (size_t j = 0; j < columns_.tags.size(); ++j) {
    roles_[static_cast<size_t>(columns_.tags[j].column)] = static_cast<int16_t>(kTag + j);
  }
  for (int i = 0; i < columns_.valueCount; ++i) roles_[static_cast<size_t>(columns_.values[i])] = static_cast<int16_t>(i);
  if (columns_.seqno != 0) roles_[static_cast<size_t>(columns_.seqno)] = kSeqno;
  if (columns_.time != 0) roles_[static_cast<size_t>(columns_.time)] = kTime;
  fieldStart_.assign(roles_.size(), nullptr);
  fieldEnd_.assign(roles_.size(), nullptr);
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
        if (ParseLine(text.data(), text.data() + text.size() - kPadding - 1, row) == kTaken) return kRow;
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
      judgement = ParseLine(start, nl, row);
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
      judgement = ParseLine(text.data(), text.data() + text.size() - kPadding - 1, row);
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

}  // namespace

TableRowReader::Judgement TableRowReader::ParseLine(const char* p, const char* last, TableRow* row) {
  const char* q = p;
  while (q < last && IsBlank(*q)) ++q;
  const char first = *q;
  if (!(numbers::IsDigit(first) || first == '-' || first == '+' || first == '.')) return kNotData;
  ++defects_.dataLines;
  const int64_t lineNumber = line_;

  // Split the line up to the last column wanted.
  const char separator = columns_.separator;
  const char* cursor = separator == ' ' ? q : p;
  int32_t fields = 0;
  for (;;) {
    ++fields;
    const char* end;
    if (separator == ' ') {
      end = cursor;
      while (end < last && !IsBlank(*end)) ++end;
    } else {
      end = static_cast<const char*>(std::memchr(cursor, separator, static_cast<size_t>(last - cursor)));
      if (!end) end = last;
    }
    if (roles_[static_cast<size_t>(fields)] != kNone) {
      fieldStart_[static_cast<size_t>(fields)] = cursor;
      fieldEnd_[static_cast<size_t>(fields)] = end;
    }
    if (fields == lastColumn_ || end == last) break;
    cursor = end + 1;
    if (separator == ' ') {
      while (cursor < last && IsBlank(*cursor)) ++cursor;
      if (cursor == last) break;
    }
  }

  // Rows of other kinds are not this reader's, and never defects.
  bool tagsSeen = true;
  for (size_t j = 0; j < columns_.tags.size(); ++j) {
    const RowTag& tag = columns_.tags[j];
    if (tag.column > fields) {
      tagsSeen = false;
      continue;
    }
    const char* b = fieldStart_[static_cast<size_t>(tag.column)];
    const char* e = fieldEnd_[static_cast<size_t>(tag.column)];
    Trim(b, e);
    if (static_cast<size_t>(e - b) != tag.value.size() || std::memcmp(b, tag.value.data(), tag.value.size()) != 0) {
      return kNotSelected;
    }
  }
  if (fields < lastColumn_ || !tagsSeen) {
    if (defects_.shortLines++ == 0) {
      defects_.firstShort = lineNumber;
      defects_.fieldsOfFirstShort = fields;
    }
    return kDefect;
  }

  bool empty = false, notNumber = false;
  auto number = [&](int32_t column) -> double {
    const char* b = fieldStart_[static_cast<size_t>(column)];
    const char* e = fieldEnd_[static_cast<size_t>(column)];
    Trim(b, e);
    if (b == e) {
      empty = true;
      return 0.0;
    }
    uint32_t flags = 0;
    const char* at = b;
    const double value = numbers::ConvertRealInMemory(at, last, &exact_, &flags, 1);
    if (flags != 0 || at != e) notNumber = true;
    return value;
  };
  row->time = columns_.time != 0 ? number(columns_.time) : 0.0;
  for (int i = 0; i < columns_.valueCount; ++i) row->values[i] = number(columns_.values[i]);
  row->seqno = 0;
  if (columns_.seqno != 0) {
    const double seqno = number(columns_.seqno);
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
