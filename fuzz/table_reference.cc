// The reference reading of the rows of a table.
#include "fuzz/table_reference.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace reference {
namespace {

// Blanks lead a data line and, with the ' ' separator, part its fields; CR is one so that the CR
// of a CR LF ending never reaches a field.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool WhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Uses C isspace, which also takes off bytes that Blank does not, such as the vertical tab and the
// form feed.
std::string_view Trimmed(std::string_view field) {
  while (!field.empty() && WhiteSpace(field.front())) field.remove_prefix(1);
  while (!field.empty() && WhiteSpace(field.back())) field.remove_suffix(1);
  return field;
}

// The highest column the reading names.
int64_t HighestColumn(const RowColumns& c) {
  // Columns are 1-based, with 0 for an absent time or sequence number, so an absent column never
  // raises the highest.
  int64_t highest = std::max<int64_t>(c.time, c.seqno);
  for (int i = 0; i < c.valueCount; ++i) highest = std::max<int64_t>(highest, c.values[i]);
  for (const RowTag& tag : c.tags) highest = std::max<int64_t>(highest, tag.column);
  return highest;
}

// The judgement of one line's text (its line feed taken off).
void Judge(const RowColumns& c, std::string_view text, TableLine* line) {
  // The length test comes first, so an overlong line counts as too long even when it would not be
  // data.
  if (text.size() > kLongestTableLine) {
    line->kind = TableLine::kTooLong;
    return;
  }
  size_t i = 0;
  while (i < text.size() && Blank(text[i])) ++i;
  // An empty or all-blank text is not data either.
  if (i == text.size() || !(Digit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.')) {
    line->kind = TableLine::kNotData;
    return;
  }
  const std::vector<std::string_view> fields = TableFields(c.separator, text);
  const int64_t count = static_cast<int64_t>(fields.size());
  // Callers pass only columns up to count: tags check it themselves, and read columns follow the
  // length test below.
  auto field = [&fields](int64_t column) { return Trimmed(fields[static_cast<size_t>(column - 1)]); };
  for (const RowTag& tag : c.tags) {
    // A tag whose column lies past the line's fields does not deselect it; such a line then fails
    // the length test as short.
    if (tag.column <= count && field(tag.column) != tag.value) {
      line->kind = TableLine::kNotSelected;
      return;
    }
  }
  // Example: time at column 1 and values at 3 and 5; the text "1,2,3" has 3 fields, fewer than 5,
  // so it is short with fields 3.
  if (count < HighestColumn(c)) {
    line->kind = TableLine::kShort;
    line->fields = count;
    return;
  }

  // The fields read as numbers.
  int64_t read[8];
  int reads = 0;
  if (c.time != 0) read[reads++] = c.time;
  if (c.seqno != 0) read[reads++] = c.seqno;
  for (int v = 0; v < c.valueCount; ++v) read[reads++] = c.values[v];
  // Every read field is tested for emptiness before any is tested as a number, so an empty value
  // outranks a bad time on the same line.
  for (int k = 0; k < reads; ++k) {
    if (field(read[k]).empty()) {
      line->kind = TableLine::kEmptyField;
      return;
    }
  }
  for (int k = 0; k < reads; ++k) {
    double value;
    if (!TableNumber(field(read[k]), &value)) {
      line->kind = TableLine::kNotANumber;
      return;
    }
  }
  if (c.seqno != 0) {
    double value = 0;
    // This cannot fail, since the loop above has already read this field.
    TableNumber(field(c.seqno), &value);
    // Whole, and from -2^63 to just below 2^63.
    if (std::trunc(value) != value || value < -9223372036854775808.0 || value >= 9223372036854775808.0) {
      line->kind = TableLine::kNotANumber;
      return;
    }
    // The range test above keeps this conversion defined.
    line->seqno = static_cast<int64_t>(value);
  }
  // Without a time column, the time keeps its default of 0.
  if (c.time != 0) TableNumber(field(c.time), &line->time);
  for (int v = 0; v < c.valueCount; ++v) TableNumber(field(c.values[v]), &line->values[v]);
  line->kind = TableLine::kRow;
}

}  // namespace

std::vector<std::string_view> TableFields(char separator, std::string_view text) {
  std::vector<std::string_view> fields;
  if (separator == ' ') {
    size_t i = 0;
    for (;;) {
      while (i < text.size() && Blank(text[i])) ++i;
      // Trailing blanks make no empty field, and an all-blank text gives no fields.
      if (i == text.size()) return fields;
      const size_t start = i;
      while (i < text.size() && !Blank(text[i])) ++i;
      fields.push_back(text.substr(start, i - start));
    }
  }
  // Splitting keeps empty fields: ",a," gives "", "a" and "".
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool TableNumber(std::string_view field, double* value) {
  field = Trimmed(field);
  size_t i = 0;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  size_t digits = 0;
  while (i < field.size() && Digit(field[i])) ++i, ++digits;
  if (i < field.size() && field[i] == '.') {
    ++i;
    while (i < field.size() && Digit(field[i])) ++i, ++digits;
  }
  // A lone "." or sign has no digits and is refused, while "-.5e3" passes.
  if (digits == 0) return false;
  if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
    ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < field.size() && Digit(field[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Anything left over, such as "1.5x" or a space inside the number, refuses the field.
  if (i != field.size()) return false;
  // Nothing but the number: the C library reads all of it, correctly rounded.
  const std::string number(field);
  const double read = std::strtod(number.c_str(), nullptr);
  // An overflowing field such as "1e400" reads as infinity and is refused.
  if (!std::isfinite(read)) return false;
  *value = read;
  return true;
}

std::vector<TableLine> ReadTableLines(const RowColumns& columns, std::string_view file) {
  std::vector<TableLine> lines;
  // The byte-order mark is skipped, yet each line's end stays an offset in the whole file.
  size_t start = file.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  // A file ending in a line feed gives no empty last line, since the loop stops at the file's end.
  while (start < file.size()) {
    TableLine line;
    line.number = static_cast<int64_t>(lines.size()) + 1;
    const size_t lf = file.find('\n', start);
    line.lineFeed = lf != std::string_view::npos;
    const size_t textEnd = line.lineFeed ? lf : file.size();
    line.end = line.lineFeed ? lf + 1 : file.size();
    Judge(columns, file.substr(start, textEnd - start), &line);
    lines.push_back(line);
    start = line.end;
  }
  return lines;
}

// Not-data and too-long lines return before dataLines is counted; every other kind, unselected
// lines included, counts as a data line.
void Tally(const TableLine& line, RowDefects* d) {
  switch (line.kind) {
    case TableLine::kNotData:
      return;
    case TableLine::kTooLong:
      // The post-increment records the first line only while the count was still 0.
      if (d->tooLong++ == 0) d->firstTooLong = line.number;
      return;
    case TableLine::kNotSelected:
      break;
    case TableLine::kRow:
      ++d->rows;
      break;
    case TableLine::kShort:
      if (d->shortLines++ == 0) {
        d->firstShort = line.number;
        d->fieldsOfFirstShort = line.fields;
      }
      break;
    case TableLine::kEmptyField:
      if (d->emptyFields++ == 0) d->firstEmpty = line.number;
      break;
    case TableLine::kNotANumber:
      if (d->notNumbers++ == 0) d->firstNotNumber = line.number;
      break;
  }
  ++d->dataLines;
}

}  // namespace reference
