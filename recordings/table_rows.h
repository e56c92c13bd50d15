// The rows of a table, one at a time: a reader that finds the data lines
// of a text file (after any blanks, a digit, a sign or a point first),
// splits each at the layout's separator, keeps the rows its tags select,
// and reads the time and the values of the columns it was asked for.
// Lines of any length are read with bounded memory.  A data line that
// cannot give its values (too few fields, an empty field, a field that is
// no number) is passed over and counted, with the first of each kind, for
// the warnings: never read as a number.
#ifndef BRELVIK_RECORDINGS_TABLE_ROWS_H_
#define BRELVIK_RECORDINGS_TABLE_ROWS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/options.h"
#include "platform/file_system.h"
#include "recordings/number_fields.h"

struct TableRow {
  double time;        // as written, in the time column's unit; 0 without one
  int64_t seqno;      // of the sequence-number column, when there is one
  double values[6];   // the columns asked for, as written
  int64_t line;       // 1-based line of the file
};

// The columns one reader reads.
struct RowColumns {
  char separator;        // ' ' for runs of blanks
  int32_t time = 0;      // 0: none
  int32_t seqno = 0;     // 0: none
  int32_t values[6] = {};
  int valueCount = 0;    // 3 or 6
  std::vector<RowTag> tags;  // the rows read; none: every data line
};

// Counts of the data lines passed over.
struct RowDefects {
  int64_t dataLines = 0;     // lines that began as data, selected by the tags or not
  int64_t rows = 0;          // rows given
  int64_t shortLines = 0, emptyFields = 0, notNumbers = 0, tooLong = 0;
  int64_t firstShort = 0, firstEmpty = 0, firstNotNumber = 0, firstTooLong = 0;
  int64_t fieldsOfFirstShort = 0;
  int64_t skipped() const { return shortLines + emptyFields + notNumbers + tooLong; }
};

class TableRowReader {
 public:
  TableRowReader(std::unique_ptr<platform::InputFile> in, RowColumns columns);

  enum Result { kRow, kEnd, kError };
  // The next row the tags select whose fields all hold numbers.
  Result Next(TableRow* row, std::string* error);

  const RowDefects& defects() const { return defects_; }
  const RowColumns& columns() const { return columns_; }
  platform::InputFile* input() { return in_.get(); }

 private:
  enum Judgement { kTaken, kNotSelected, kNotData, kDefect };
  bool Fill(std::string* error);
  // The line from p to its line feed at last, read with or without the
  // further roles of fields that serve more than one.
  template <bool withExtras>
  Judgement ParseLine(const char* p, const char* last, TableRow* row);
  Judgement Parse(const char* p, const char* last, TableRow* row) {
    return extras_.empty() ? ParseLine<false>(p, last, row) : ParseLine<true>(p, last, row);
  }
  const char* FieldEnd(const char* c, const char* last) const;
  bool TakeExtraRoles(int32_t column, const char* b, const char* e, const char* last, TableRow* row, double* seqno,
                      bool* empty, bool* notNumber);
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  std::unique_ptr<platform::InputFile> in_;
  RowColumns columns_;
  int32_t lastColumn_ = 0;
  // For each column up to lastColumn_: what it is (see table_rows.cc).
  std::vector<int16_t> roles_;
  std::vector<uint8_t> hasExtra_;  // the column serves further roles
  std::vector<std::pair<int32_t, int16_t>> extras_;
  std::unique_ptr<char[]> block_;
  size_t have_ = 0, used_ = 0;
  bool ended_ = false;
  bool started_ = false;
  std::string carry_;      // the start of a line that goes on in the next block
  bool carryTooLong_ = false;
  int64_t line_ = 0;       // lines finished so far
  RowDefects defects_;
  numbers::RealField exact_;
};

#endif  // BRELVIK_RECORDINGS_TABLE_ROWS_H_
