// The feature-file reader.
#include "python/feature_reader.h"

#include <charconv>
#include <cstring>
#include <system_error>
#include <memory>

#include "features/processor.h"
#include "platform/file_system.h"
#include "recordings/number_fields.h"

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A whole number field, p to end: an optional minus and digits, within 64
// bits (a sequence number of the research set may use all of them).
bool ParseWhole(const char* p, const char* end, int64_t* value) {
  if (p < end && *p == '+') return false;
  const std::from_chars_result r = std::from_chars(p, end, *value);
  return r.ec == std::errc() && r.ptr == end && p != end;
}

// A decimal field: an optional minus, digits, and a point with digits.
// Up to 15 digits, it is the quotient of two exact doubles, one correctly
// rounded division: the nearest double, as a correctly rounded reading of
// the text gives.  A longer one is read by the readers' real conversion,
// which is correctly rounded too.
bool ParseDecimal(const char* p, const char* end, double* value) {
  const char* start = p;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  int64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false, any = false;
  for (; p < end; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (*p < '0' || *p > '9') return false;
    any = true;
    if (count < 15) {
      digits = digits * 10 + (*p - '0');
      ++count;
      if (point) ++decimals;
    } else {
      count = 16;  // too many for the quotient
    }
  }
  if (!any || (point && p[-1] == '.')) return false;
  if (count <= 15) {
    const double v = static_cast<double>(digits) / kPowersOfTen[decimals];
    *value = negative ? -v : v;
    return true;
  }
  // The program's own conversion: correctly rounded, whatever the locale.
  bool number = false;
  *value = numbers::ParseReal(std::string_view(start, static_cast<size_t>(end - start)), &number);
  return number;
}

}  // namespace

bool ReadFeatureFile(const std::string& path, FeatureColumns* columns, int32_t* featureSet, std::string* error) {
  std::string reason;
  std::unique_ptr<platform::InputFile> in =
      platform::CurrentFileSystem()->Open(path, platform::OpenMode::kAny, &reason);
  if (!in) {
    *error = "cannot open: " + reason;
    return false;
  }
  constexpr size_t kBlock = 1 << 20;
  std::unique_ptr<char[]> block(new char[kBlock]);
  // The lines, counted first, so that each column is made once at its
  // size: the file is read twice.
  int64_t lines = 0;
  for (;;) {
    size_t got = 0;
    if (!in->Read(block.get(), kBlock, &got, &reason)) {
      *error = "read error: " + reason;
      return false;
    }
    for (const char* p = block.get(); (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(block.get() + got - p))));) {
      ++lines;
      ++p;
    }
    if (got < kBlock) break;
  }
  if (!in->Seek(0, &reason)) {
    *error = "cannot be read twice (" + reason + "): name a regular file";
    return false;
  }
  std::string carry;  // the start of a line that goes on in the next block
  bool ended = false;
  bool headerRead = false;
  int64_t line = 0;
  std::vector<bool> isReal;
  std::vector<std::string> names;
  // Where each field of the current row goes.
  std::vector<int64_t*> ints;
  std::vector<double*> reals;
  auto places = [&]() {
    ints.clear();
    reals.clear();
    for (int c = 0; c < columns->integerColumns(); ++c) ints.push_back(columns->integers(c));
    for (int c = 0; c < columns->realColumns(); ++c) reals.push_back(columns->reals(c));
  };

  // One line, its line end taken off.  False with *error filled.
  auto takeLine = [&](const char* p, const char* end) -> bool {
    ++line;
    if (end > p && end[-1] == '\r') --end;
    if (!headerRead) {
      const std::string header(p, end);
      if (header.rfind(kResearchHeaderStart, 0) == 0) {
        *featureSet = 2;
      } else if (header.rfind(kFeatureHeaderStart, 0) == 0) {
        *featureSet = 1;
      } else {
        *error = "not a feature file: its first line is not the header of a feature file";
        return false;
      }
      names = HeaderNames(header);
      for (const std::string& name : names) isReal.push_back(IsRealColumn(name, *featureSet));
      *columns = FeatureColumns(names, isReal, lines);
      places();
      headerRead = true;
      return true;
    }
    if (p == end) {
      *error = "line " + std::to_string(line) + " is empty";
      return false;
    }
    const int64_t row = columns->rows;
    if (row == columns->capacity()) {
      columns->Grow(2 * columns->capacity(), row);
      places();
    }
    size_t field = 0, intIndex = 0, realIndex = 0;
    const size_t fields = isReal.size();
    for (const char* f = p;; ++field) {
      const char* stop = static_cast<const char*>(std::memchr(f, ',', static_cast<size_t>(end - f)));
      if (!stop) stop = end;
      if (field >= fields) {
        *error = "line " + std::to_string(line) + " has more fields than the header's " + std::to_string(fields);
        return false;
      }
      bool ok;
      if (isReal[field]) {
        ok = ParseDecimal(f, stop, &reals[realIndex++][row]);
      } else {
        ok = ParseWhole(f, stop, &ints[intIndex++][row]);
      }
      if (!ok) {
        *error = "line " + std::to_string(line) + ": field " + std::to_string(field + 1) + " (" +
                 names[field] + ") \"" + std::string(f, stop) + "\" is not " +
                 (isReal[field] ? "a number" : "a whole number");
        return false;
      }
      if (stop == end) break;
      f = stop + 1;
    }
    if (field + 1 != fields) {
      *error = "line " + std::to_string(line) + " has " + std::to_string(field + 1) + " fields, the header " +
               std::to_string(fields);
      return false;
    }
    ++columns->rows;
    return true;
  };

  columns->rows = 0;
  while (!ended) {
    size_t got = 0;
    if (!in->Read(block.get(), kBlock, &got, &reason)) {
      *error = "read error: " + reason;
      return false;
    }
    if (got < kBlock) ended = true;
    const char* p = block.get();
    const char* end = p + got;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) {
        carry.append(p, end);
        break;
      }
      bool ok;
      if (!carry.empty()) {
        carry.append(p, nl);
        ok = takeLine(carry.data(), carry.data() + carry.size());
        carry.clear();
      } else {
        ok = takeLine(p, nl);
      }
      if (!ok) return false;
      p = nl + 1;
    }
  }
  if (!carry.empty() && !takeLine(carry.data(), carry.data() + carry.size())) return false;
  if (!headerRead) {
    *error = "not a feature file: it is empty";
    return false;
  }
  return true;
}
