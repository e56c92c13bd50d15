// Fuzz target: the table reader, TableRowReader, over an arbitrary byte
// string held in memory.
//
// Input: the settings bytes below, then the file.
//
//   byte 0        the separator (bits 0 to 2: , ; tab | blanks , ; blanks),
//                 six values instead of three (bit 3), a time column
//                 (bit 4), a sequence-number column (bit 5), and the number
//                 of tags (bits 6 and 7, 0 to 3)
//   byte 1        the time column; byte 2 the sequence-number column;
//                 bytes 3 to 8 the six value columns (each byte a column:
//                 1 to 9 mostly, now and then one far out, up to 100000)
//   per tag       a column byte, a length byte (its low two bits: 0 to 3)
//                 and that many bytes of the tag's text
//   read byte     how the file hands over its bytes (bits 0 and 1): whole
//                 requests; sizes that cycle through odd ones from 1 byte
//                 to the whole block (bits 2 to 7 pick where the cycle
//                 starts); the same with a read that fails (the 1st to 8th,
//                 bits 2 to 4); or 1 to 7 bytes at a time (a long file in
//                 odd sizes instead).  Reads shorter than asked for before
//                 the end break the promise of InputFile, which the
//                 reader need not rely on but for one thing: the first
//                 read gives at least 3 bytes, so that a byte-order mark
//                 is seen whole
//   stretch byte  whether the file is made long (bits 0 to 3; any value
//                 but these three leaves it as it is, so that most inputs
//                 stay short and quick): 1, after a comment line that
//                 ends 4 KiB before the reader's 256 KiB block boundary,
//                 repeated until it passes the boundary by 7 x (bits 4 to
//                 7) bytes, so that many lines lie around it; 2,
//                 after a comment line that puts the block boundary
//                 (bits 4 to 7) bytes into it; 3, with its first line made
//                 1 MiB - 2 to 1 MiB + 1 bytes long (bits 4 and 5) by zeros
//                 or blanks before it, a comment mark and filler, or blanks
//                 after it (bits 6 and 7)
//
// Checked against an independent reading of the file (table_reference.h):
// - every row the reader gives is the next row of that reading: the same
//   line number, the same time, values and sequence number, bit for bit
//   (correctly rounded decimals);
// - after each row, and at the end, the counts of what the reader passed
//   over are exactly that reading's up to the row's line: data lines, rows,
//   lines too short (with the first and its fields), with an empty field,
//   with a field that is no number, and longer than 1 MiB (each with its
//   first line);
// - the end comes after the last row, and stays the end;
// - a failed read ends the reading with that read's error, after exactly
//   the rows whose lines were whole in the bytes handed over before it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/fuzz_options.h"
#include "fuzz/table_reference.h"
#include "platform/file_system.h"
#include "recordings/table_rows.h"

namespace {

// The reader reads blocks of this size, and passes over lines longer than
// the reference's limit.
constexpr size_t kReaderBlock = size_t{1} << 18;
const char kReadError[] = "the disk said no";
// The bytes of repeated input before the block boundary.
constexpr size_t kRepeated = 4096;

int32_t Column(uint8_t b) {
  static constexpr int32_t kFar[8] = {10, 12, 16, 31, 100, 1000, 65535, 100000};
  return b >= 240 ? kFar[b & 7] : 1 + b % 9;
}

// A file in memory that hands over its bytes as the plan says.
class MemoryFile : public platform::InputFile {
 public:
  enum Mode { kWhole, kOddSizes, kFailing, kTiny };
  MemoryFile(std::string text, Mode mode, unsigned parameter)
      : text_(std::move(text)), mode_(mode), parameter_(parameter) {
    if (mode_ == kFailing) failAt_ = 1 + (parameter & 7);
  }

  bool Read(char* data, size_t size, size_t* got, std::string* error) override {
    ++reads_;
    if (reads_ == failAt_) {
      failed_ = true;
      *got = 0;
      *error = kReadError;
      return false;
    }
    const size_t left = text_.size() - at_;
    size_t n = std::min(size, left);
    if (mode_ == kOddSizes || mode_ == kFailing) {
      static constexpr size_t kSizes[12] = {1, 2, 3, 7, 64, 255, 256, 4093, 65536, 262143, 262144, 100000};
      n = std::min(n, kSizes[(parameter_ + reads_) % 12]);
    } else if (mode_ == kTiny) {
      n = std::min(n, static_cast<size_t>(1 + (reads_ + parameter_) % 7));
    }
    if (reads_ == 1) n = std::max(n, std::min({size, left, size_t{3}}));
    std::memcpy(data, text_.data() + at_, n);
    at_ += n;
    *got = n;
    return true;
  }

  bool Seek(uint64_t offset, std::string*) override {
    at_ = static_cast<size_t>(std::min<uint64_t>(offset, text_.size()));
    return true;
  }

  bool Examine(platform::FileInfo* info, std::string*) override {
    *info = platform::FileInfo{};
    info->exists = true;
    info->regular = true;
    info->size = text_.size();
    return true;
  }

  bool failed() const { return failed_; }
  // The bytes handed over before the failed read.
  size_t delivered() const { return at_; }

 private:
  std::string text_;
  Mode mode_;
  unsigned parameter_;
  size_t at_ = 0;
  unsigned reads_ = 0;
  unsigned failAt_ = 0;  // 0: none fails
  bool failed_ = false;
};

// The file the input describes, made long when its stretch byte says so.
std::string Stretched(std::string_view body, uint8_t stretch) {
  const unsigned amount = stretch >> 4;
  switch (stretch & 15) {
    case 1: {
      if (body.empty()) return {};
      const size_t target = kReaderBlock + 7 * amount;
      std::string file(kReaderBlock - kRepeated - 1, '#');
      file += '\n';
      file.reserve(target + body.size());
      while (file.size() < target) file += body;
      file.resize(target);
      return file;
    }
    case 2: {
      // The comment line and its line feed end amount bytes before the
      // block boundary.
      std::string file(kReaderBlock - amount - 1, '#');
      file += '\n';
      file += body;
      return file;
    }
    case 3: {
      const size_t lf = body.find('\n');
      std::string_view first = body.substr(0, lf);
      const std::string_view rest = lf == std::string_view::npos ? std::string_view() : body.substr(lf);
      const size_t length = reference::kLongestTableLine - 2 + (amount & 3);
      const size_t fill = length > first.size() ? length - first.size() : 0;
      std::string line;
      switch ((amount >> 2) & 3) {
        case 0:
          line = std::string(fill, '0') + std::string(first);
          break;
        case 1:
          line = std::string(fill, ' ') + std::string(first);
          break;
        case 2:
          line = "#" + std::string(fill > 0 ? fill - 1 : 0, 'x') + std::string(first);
          break;
        default:
          line = std::string(first) + std::string(fill, ' ');
          break;
      }
      return line + std::string(rest);
    }
    default:
      return std::string(body);
  }
}

std::string DescribeColumns(const RowColumns& c) {
  std::string text = "separator ";
  text += c.separator == '\t' ? std::string("tab") : c.separator == ' ' ? std::string("blanks") : std::string(1, c.separator);
  text += " time " + std::to_string(c.time) + " seqno " + std::to_string(c.seqno) + " values";
  for (int i = 0; i < c.valueCount; ++i) text += " " + std::to_string(c.values[i]);
  for (const RowTag& tag : c.tags) text += " tag " + std::to_string(tag.column) + "=\"" + tag.value + "\"";
  return text;
}

std::string DescribeCounts(const RowDefects& d) {
  return "data lines " + std::to_string(d.dataLines) + ", rows " + std::to_string(d.rows) + ", short " +
         std::to_string(d.shortLines) + " (first " + std::to_string(d.firstShort) + ", " +
         std::to_string(d.fieldsOfFirstShort) + " fields), empty " + std::to_string(d.emptyFields) + " (first " +
         std::to_string(d.firstEmpty) + "), no number " + std::to_string(d.notNumbers) + " (first " +
         std::to_string(d.firstNotNumber) + "), too long " + std::to_string(d.tooLong) + " (first " +
         std::to_string(d.firstTooLong) + ")";
}

bool SameCounts(const RowDefects& a, const RowDefects& b) {
  return a.dataLines == b.dataLines && a.rows == b.rows && a.shortLines == b.shortLines &&
         a.emptyFields == b.emptyFields && a.notNumbers == b.notNumbers && a.tooLong == b.tooLong &&
         a.firstShort == b.firstShort && a.firstEmpty == b.firstEmpty && a.firstNotNumber == b.firstNotNumber &&
         a.firstTooLong == b.firstTooLong && a.fieldsOfFirstShort == b.fieldsOfFirstShort;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Real(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

void CheckRow(const TableRow& got, const reference::TableLine& want, const RowColumns& c) {
  const std::string where = "line " + std::to_string(want.number) + ": ";
  FUZZ_REQUIRE(got.line == want.number,
               "a row of line " + std::to_string(got.line) + " where line " + std::to_string(want.number) +
                   " is the next; " + DescribeColumns(c));
  FUZZ_REQUIRE(SameBits(got.time, want.time),
               where + "time " + Real(got.time) + " where " + Real(want.time) + " is due; " + DescribeColumns(c));
  FUZZ_REQUIRE(got.seqno == want.seqno, where + "sequence number " + std::to_string(got.seqno) + " where " +
                                            std::to_string(want.seqno) + " is due; " + DescribeColumns(c));
  for (int i = 0; i < c.valueCount; ++i) {
    FUZZ_REQUIRE(SameBits(got.values[i], want.values[i]),
                 where + "value " + std::to_string(i) + " " + Real(got.values[i]) + " where " + Real(want.values[i]) +
                     " is due; " + DescribeColumns(c));
  }
}

// when: 0 at the end, -1 at the read error, else the line of the row just given.
void CheckCounts(const TableRowReader& reader, const RowDefects& want, int64_t when, const RowColumns& c) {
  FUZZ_REQUIRE(SameCounts(reader.defects(), want),
               std::string(when == 0 ? "at the end" : when < 0 ? "at the read error" : "after the row of line ") +
                   (when > 0 ? std::to_string(when) : "") + ": counts " + DescribeCounts(reader.defects()) +
                   "\nwhere the reference has " + DescribeCounts(want) + "; " + DescribeColumns(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader bytes(data, size);
  const uint8_t shape = bytes.Next();
  static constexpr char kSeparators[8] = {',', ';', '\t', '|', ' ', ',', ';', ' '};
  RowColumns columns;
  columns.separator = kSeparators[shape & 7];
  columns.valueCount = (shape & 8) ? 6 : 3;
  const int32_t time = Column(bytes.Next());
  const int32_t seqno = Column(bytes.Next());
  columns.time = (shape & 16) ? time : 0;
  columns.seqno = (shape & 32) ? seqno : 0;
  for (int i = 0; i < 6; ++i) {
    const int32_t column = Column(bytes.Next());
    if (i < columns.valueCount) columns.values[i] = column;
  }
  for (int t = 0; t < (shape >> 6); ++t) {
    RowTag tag;
    tag.column = Column(bytes.Next());
    const int length = bytes.Next() & 3;
    for (int k = 0; k < length; ++k) tag.value += static_cast<char>(bytes.Next());
    columns.tags.push_back(std::move(tag));
  }
  const uint8_t read = bytes.Next();
  const uint8_t stretch = bytes.Next();
  const std::string file = Stretched(bytes.Rest(), stretch);

  MemoryFile::Mode mode = static_cast<MemoryFile::Mode>(read & 3);
  // A long file a few bytes at a time would take too long.
  if (mode == MemoryFile::kTiny && file.size() > 65536) mode = MemoryFile::kOddSizes;
  auto owned = std::make_unique<MemoryFile>(file, mode, read >> 2);
  MemoryFile* in = owned.get();
  TableRowReader reader(std::move(owned), columns);
  const std::vector<reference::TableLine> lines = reference::ReadTableLines(columns, file);

  RowDefects want;
  size_t next = 0;  // the next line of the reference not yet accounted for
  for (;;) {
    TableRow row;
    std::string error;
    const TableRowReader::Result result = reader.Next(&row, &error);
    if (result == TableRowReader::kRow) {
      while (next < lines.size() && lines[next].kind != reference::TableLine::kRow) reference::Tally(lines[next++], &want);
      FUZZ_REQUIRE(next < lines.size(), "a row of line " + std::to_string(row.line) +
                                            " after the reference's last; " + DescribeColumns(columns));
      const reference::TableLine& line = lines[next++];
      reference::Tally(line, &want);
      CheckRow(row, line, columns);
      CheckCounts(reader, want, line.number, columns);
      continue;
    }
    if (result == TableRowReader::kEnd) {
      FUZZ_REQUIRE(!in->failed(), "the end after a failed read");
      while (next < lines.size()) {
        FUZZ_REQUIRE(lines[next].kind != reference::TableLine::kRow,
                     "the end where line " + std::to_string(lines[next].number) + " is a row; " +
                         DescribeColumns(columns));
        reference::Tally(lines[next++], &want);
      }
      CheckCounts(reader, want, 0, columns);
      FUZZ_REQUIRE(reader.Next(&row, &error) == TableRowReader::kEnd, "something after the end");
      return 0;
    }
    FUZZ_REQUIRE(in->failed(), "an error without a failed read: " + error);
    FUZZ_REQUIRE(error == kReadError, "the read error given as \"" + error + "\"");
    // Every line whole in what was handed over has been read.
    while (next < lines.size() && lines[next].lineFeed && lines[next].end <= in->delivered()) {
      FUZZ_REQUIRE(lines[next].kind != reference::TableLine::kRow,
                   "a read error before the row of line " + std::to_string(lines[next].number) + ", handed over whole");
      reference::Tally(lines[next++], &want);
    }
    CheckCounts(reader, want, -1, columns);
    return 0;
  }
}
