// Reading the table-layout keys.
#include "driver/layout_keys.h"

#include <cstdio>
#include <vector>

#include "driver/diagnostics.h"
#include "recordings/number_fields.h"

namespace {

// One trailing LF, then one CR, are dropped: "4\r\n" becomes "4". A lone trailing "\r" goes too.
std::string_view WithoutLineFeed(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

// The value as typed, for a warning, quoted as every value of the
// configuration is: in quotes, cut after 40 characters, tabs, CRs, quotes
// and backslashes spelled out (other control characters are, with the
// whole message).
std::string Shown(std::string_view text) {
  text = WithoutLineFeed(text);
  // A 50-character value shows its first 40 characters and then `"...`.
  const bool cut = text.size() > 40;
  if (cut) text = text.substr(0, 40);
  std::string shown = "\"";
  for (const char c : text) {
    if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      // Quotes and backslashes get a backslash, so the quoted value cannot seem to end early.
      if (c == '"' || c == '\\') shown += '\\';
      shown += c;
    }
  }
  return shown + (cut ? "\"..." : "\"");
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only ASCII letters are lowered. Other bytes stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A column number: digits only, 1 to 100000.
bool ParseColumn(std::string_view text, int32_t* column) {
  // Refusing more than six characters keeps the sum at most 999999, so it cannot overflow. Leading
  // zeros pass: "000007" is 7.
  if (text.empty() || text.size() > 6) return false;
  int32_t value = 0;
  for (const char c : text) {
    if (!numbers::IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 100000) return false;
  *column = value;
  return true;
}

// Empty parts are kept: "3,,5" gives "3", "" and "5", and an empty text gives one empty part.
// ParseColumn then refuses any empty part.
std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t end = text.find(at);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// "3,4,5": the columns of x, y and z.
bool ParseColumns(std::string_view text, int32_t columns[3]) {
  const std::vector<std::string_view> parts = Split(text, ',');
  if (parts.size() != 3) return false;
  int32_t parsed[3];
  for (int i = 0; i < 3; ++i) {
    if (!ParseColumn(parts[i], &parsed[i])) return false;
  }
  // x, y and z must name three different columns: "3,3,5" is refused.
  if (parsed[0] == parsed[1] || parsed[0] == parsed[2] || parsed[1] == parsed[2]) return false;
  // The output is written only after every check passes, so a refused value leaves the options as
  // they were.
  for (int i = 0; i < 3; ++i) columns[i] = parsed[i];
  return true;
}

// "6=0,7=2": each column and the text it holds.
bool ParseTags(std::string_view text, std::vector<RowTag>* tags) {
  std::vector<RowTag> parsed;
  for (const std::string_view part : Split(text, ',')) {
    const size_t equals = part.find('=');
    // "6=" is refused here. "=0" is refused by ParseColumn on the empty column. Only the first '='
    // splits, so "6=a=b" gives column 6 the text "a=b".
    if (equals == std::string_view::npos || equals + 1 == part.size()) return false;
    RowTag tag;
    if (!ParseColumn(part.substr(0, equals), &tag.column)) return false;
    tag.value = std::string(part.substr(equals + 1));
    for (const RowTag& other : parsed) {
      if (other.column == tag.column) return false;
    }
    parsed.push_back(std::move(tag));
  }
  // More than eight tags are refused after the list is parsed. An empty list cannot pass, since
  // its one empty part has no '='.
  if (parsed.size() > 8) return false;
  *tags = std::move(parsed);
  return true;
}

std::string ColumnsText(const int32_t columns[3]) {
  return std::to_string(columns[0]) + "," + std::to_string(columns[1]) + "," + std::to_string(columns[2]);
}

std::string TagsText(const std::vector<RowTag>& tags) {
  std::string text;
  for (const RowTag& tag : tags) {
    if (!text.empty()) text += ',';
    text += std::to_string(tag.column) + "=" + tag.value;
  }
  return text;
}

// A time in seconds: the whole value a decimal real (digits, a point, an
// exponent), without a minus sign before it, at most 1e9.
bool ParseSeconds(std::string_view text, double* seconds) {
  // A minus sign or leading blank is refused before the field sees the text.
  if (text.empty() || text.front() == '-' || numbers::IsSpace(text.front())) return false;
  numbers::RealField field;
  field.Reset();
  // The value is accepted only when Feed returns null, HasNumber holds and PartialExponent does
  // not.
  if (field.Feed(text.data(), text.data() + text.size()) != nullptr || !field.HasNumber() ||
      field.PartialExponent()) {
    return false;
  }
  const double value = field.Value();
  // The negated test also refuses NaN, which fails every comparison.
  if (!(value >= 0.0 && value <= 1e9)) return false;
  *seconds = value;
  return true;
}

// The shortest of "%.1f" to "%.17g" that reads back as the value.
std::string RealText(double value) {
  char text[40];
  // Precisions 1 to 17 are tried with %g, and the first that ParseReal reads back exactly wins.
  // For example, 0.5 stops at 1 digit as "0.5". If none matches, the 17-digit text is kept.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (numbers::ParseReal(text) == value) break;
  }
  return text;
}

// The log line of a value taken; control characters in texts from the
// file (GYROFILE, the tags) are spelled out, as in every message.
void LogValue(const char* label, const std::string& value) {
  Log("  +%s : %s\n", label, Printable(value).c_str());
}

}  // namespace

bool ApplyLayoutKey(const std::string& path, uint64_t lineNumber, const std::string& upperKey,
                    std::string_view key, std::string_view value, ConversionOptions* options) {
  // text lacks the line feed for parsing. The untrimmed value goes to Shown, which trims it
  // itself.
  const std::string_view text = WithoutLineFeed(value);
  // Every refused branch still returns true: the key was recognised, the warning is counted, and
  // the setting keeps its earlier value.
  auto refuse = [&](const std::string& what) {
    ReportWarning(path, lineNumber,
                  "value " + Shown(value) + " of key \"" + std::string(key) + "\" is not " + what + "; line ignored");
  };
  if (upperKey == "SEPARATOR") {
    const std::string word = Lower(text);
    char separator = 0;
    std::string shown;
    // Symbols are compared as typed and names in lower case, so "Comma" and "TAB" are accepted.
    if (text == "," || word == "comma") {
      separator = ',';
      shown = ",";
    } else if (text == ";" || word == "semicolon") {
      separator = ';';
      shown = ";";
    } else if (text == "|" || word == "bar") {
      separator = '|';
      shown = "|";
    } else if (word == "tab") {
      separator = '\t';
      shown = "tab";
    } else if (word == "blanks") {
      separator = ' ';
      shown = "blanks";
    } else {
      refuse("a separator (\",\", \";\", \"|\", tab or blanks)");
      return true;
    }
    options->separator = separator;
    LogValue("Separator", shown);
    return true;
  }
  if (upperKey == "ACCCOLUMNS" || upperKey == "GYROCOLUMNS") {
    const bool acc = upperKey == "ACCCOLUMNS";
    // This points into options, and ParseColumns writes it only when the whole value is valid.
    int32_t* columns = acc ? options->accColumns : options->gyroColumns;
    if (!ParseColumns(text, columns)) {
      refuse("three different column numbers (1 and up) for x, y and z, such as 3,4,5");
      return true;
    }
    LogValue(acc ? "AccColumns" : "GyroColumns", ColumnsText(columns));
    return true;
  }
  if (upperKey == "TIMECOLUMN") {
    int32_t column = 0;
    // "0" is taken apart from ParseColumn, which refuses 0, and leaves column at 0. "00" is
    // refused.
    if (text != "0" && !ParseColumn(text, &column)) {
      refuse("a column number (1 and up, or 0 for none)");
      return true;
    }
    options->timeColumn = column;
    LogValue("TimeColumn", std::to_string(column));
    return true;
  }
  if (upperKey == "TIMEUNIT") {
    const std::string unit = Lower(text);
    double seconds;
    // The unit is matched and stored in lower case: "MS" gives 1e-3 with the name "ms".
    if (unit == "s") {
      seconds = 1.0;
    } else if (unit == "ms") {
      seconds = 1e-3;
    } else if (unit == "us") {
      seconds = 1e-6;
    } else if (unit == "ns") {
      seconds = 1e-9;
    } else {
      refuse("a unit of time (s, ms, us or ns)");
      return true;
    }
    options->timeUnit = seconds;
    options->timeUnitName = unit;
    LogValue("TimeUnit", unit);
    return true;
  }
  if (upperKey == "GAPLIMIT") {
    double seconds;
    if (!ParseSeconds(text, &seconds)) {
      refuse("a time in seconds (0 or more; 0 for five row periods)");
      return true;
    }
    options->gapLimit = seconds;
    LogValue("GapLimit", RealText(seconds));
    return true;
  }
  if (upperKey == "GYROFILE") {
    const size_t equals = text.find('=');
    // Refused when there is no '=', either side is empty, a second '=' follows, or both sides are
    // equal. "_acc_=_gyro_" stores "_acc_" and "_gyro_".
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size() ||
        text.find('=', equals + 1) != std::string_view::npos || text.substr(0, equals) == text.substr(equals + 1)) {
      refuse("a part of the recording's path and what replaces it for the angular rate's file, such as _acc_=_gyro_");
      return true;
    }
    options->gyroFileFrom = std::string(text.substr(0, equals));
    options->gyroFileTo = std::string(text.substr(equals + 1));
    LogValue("GyroFile", options->gyroFileFrom + "=" + options->gyroFileTo);
    return true;
  }
  if (upperKey == "ACCROWS" || upperKey == "GYROROWS") {
    const bool acc = upperKey == "ACCROWS";
    // On success the whole list is replaced, not merged with earlier tags.
    std::vector<RowTag>* tags = acc ? &options->accRows : &options->gyroRows;
    if (!ParseTags(text, tags)) {
      refuse("a list of columns and the values they hold, such as 6=0,7=2");
      return true;
    }
    LogValue(acc ? "AccRows" : "GyroRows", TagsText(*tags));
    return true;
  }
  // For any other key the options stay untouched, and nothing is logged or warned.
  return false;
}
