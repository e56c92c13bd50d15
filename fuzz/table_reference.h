// An independent reading of the rows of a table, against which the fuzz
// target checks TableRowReader.  Written for clarity, not speed, from the
// rules of the table layout:
//
// - A UTF-8 byte-order mark at the very start of the file is no part of
//   line 1.  A line ends at a line feed; a last line without one is a line
//   too.  A line's text is its bytes before the line feed.
// - A line whose text is longer than 1 MiB (1048576 bytes) is passed over
//   and counted as too long, whatever it holds.
// - Blanks are the space, the tab and the CR (so that CR LF ends a line
//   like LF).  A data line is one whose first byte after its blanks is a
//   decimal digit, "+", "-" or ".".  Other lines are passed over without a
//   word.
// - Fields: with a separator byte (",", ";", "|", tab) the whole text is
//   split at every separator, so that n separators make n + 1 fields, empty
//   ones included; with the blanks separator (' ') the fields are the
//   maximal runs of bytes other than blanks.  A field is read without the
//   white space (C isspace) at either end.
// - Tags select the rows: a data line whose field at a tag's column (when
//   the line has that field) holds a text other than the tag's is no row of
//   this reading and no defect either.
// - A selected data line with fewer fields than the highest column named
//   (time, sequence number, values, tags) is too short, counted with its
//   number of fields.  Otherwise, when a field read (time, sequence number,
//   values) is empty it has an empty field; else, when one of them is no
//   number, it has a field that is no number.  Each kind is counted with
//   its first line.
// - A number is the whole field: an optional sign, decimal digits with an
//   optional point (digits on at least one side), an optional exponent of
//   "e" or "E", an optional sign and digits; its value, correctly rounded
//   to double (strtod), must be finite.  A sequence number must also be
//   whole and lie in the range of a signed 64-bit integer.
// - A row gives the time (0 without a time column), the values in the
//   order asked for, the sequence number (0 without its column) and its
//   1-based line number.
#ifndef BRELVIK_FUZZ_TABLE_REFERENCE_H_
#define BRELVIK_FUZZ_TABLE_REFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recordings/table_rows.h"

namespace reference {

// The longest line text kept, in bytes.
inline constexpr size_t kLongestTableLine = size_t{1} << 20;

struct TableLine {
  enum Kind { kNotData, kNotSelected, kRow, kShort, kEmptyField, kNotANumber, kTooLong };
  Kind kind = kNotData;
  int64_t number = 0;       // 1-based
  bool lineFeed = false;    // ended by a line feed (else the file's last line)
  size_t end = 0;           // offset in the file just past the line and its line feed
  int64_t fields = 0;       // kShort: the fields the line holds
  double time = 0;          // kRow: the row
  int64_t seqno = 0;
  double values[6] = {};
};

// Every line of the file, in order, judged by the columns.
std::vector<TableLine> ReadTableLines(const RowColumns& columns, std::string_view file);

// Adds a line to the counts of what a reading passed over and gave.
void Tally(const TableLine& line, RowDefects* counts);

// The fields of a line's text (without its line feed), as the separator
// splits it; each field untrimmed.
std::vector<std::string_view> TableFields(char separator, std::string_view text);

// Whether the field (trimmed) is a number; *value receives it.
bool TableNumber(std::string_view field, double* value);

}  // namespace reference

#endif  // BRELVIK_FUZZ_TABLE_REFERENCE_H_
