// The reference reading of configuration files.
#include "fuzz/config_reference.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/reference.h"

namespace reference {
namespace {

// One known key: what the file spells, the label its log line shows, and the members it writes.
// Which member a line writes depends on the feature set and file type in force when that line is
// read.
struct Key {
  const char* key;
  const char* label;
  // The whole-number member. Every line of the key writes it except one read as a real factor,
  // which writes only realField.
  int32_t ConversionOptions::*field;
  float ConversionOptions::*realField;  // null for keys without a real form
  double ConversionOptions::*rateField = nullptr;  // the rates' real form
};

// Only SAMPLINGFREQUENCY and ATTITUDEFREQUENCY give a rateField. Entries with four initialisers
// leave it null through the default member initialiser. ExpectedConfig relies on there being just
// these two: it files a rate line under slot 1 for the attitude rate and slot 0 for any other.
const Key kKeys[] = {
    {"FILETYPE", "FileType", &ConversionOptions::fileType, nullptr},
    {"SEQNOINDEX", "SeqnoIndex", &ConversionOptions::seqnoIndex, nullptr},
    {"RESAMPLECOUNT", "ResampleCount", &ConversionOptions::resampleCount, nullptr},
    {"ACCSCALINGFACTOR", "AccScalingFactor", &ConversionOptions::accScalingFactor,
     &ConversionOptions::accScalingFactorReal},
    {"GYROSCALINGFACTOR", "GyroScalingFactor", &ConversionOptions::gyroScalingFactor,
     &ConversionOptions::gyroScalingFactorReal},
    {"SKIPDATACOUNT", "SkipDataCount", &ConversionOptions::skipDataCount, nullptr},
    {"SAMPLINGFREQUENCY", "SamplingFrequency", &ConversionOptions::samplingFrequency, nullptr,
     &ConversionOptions::samplingFrequencyReal},
    {"CUTOFFFREQUENCY", "CutOffFrequency", &ConversionOptions::cutOffFrequency, nullptr},
    {"FALLSTARTTHRESHOLD", "FallStartThreshold", &ConversionOptions::fallStartThreshold, nullptr},
    {"RMSDIFFOUT", "RmsDiffOut", &ConversionOptions::rmsDiffOut, nullptr},
    {"POSTUREDIFFOUT", "PostureDiffOut", &ConversionOptions::postureDiffOut, nullptr},
    {"ROLLPITCHCOMPENSATION", "RollPitchCompensation", &ConversionOptions::rollPitchCompensation, nullptr},
    {"FULLRANGE", "FullRange", &ConversionOptions::fullRange, nullptr},
    {"ATTITUDEFREQUENCY", "AttitudeFrequency", &ConversionOptions::attitudeFrequency, nullptr,
     &ConversionOptions::attitudeFrequencyReal},
    {"SKIPLEADINGBLANKS", "SkipLeadingBlanks", &ConversionOptions::skipLeadingBlanks, nullptr},
    {"NOLEADINGCOLUMN", "NoLeadingColumn", &ConversionOptions::noLeadingColumn, nullptr},
    {"TXTRECORDINGS", "TxtRecordings", &ConversionOptions::txtRecordings, nullptr},
    {"DATRECORDINGS", "DatRecordings", &ConversionOptions::datRecordings, nullptr},
};

// Shared by ExpectedConfig's log line and CheckLogShape, so that the written label and the checked
// label cannot drift apart.
constexpr const char kAxesLabel[] = "Axes";

// The key a misspelled one suggests: the one key within two edits (one for
// keys of six letters or fewer), counting a swap of neighbours as one
// edit, by a plain dynamic programme over the two texts.
std::string Suggestion(const std::string& upper) {
  // The longest key has 21 letters, so a text over 64 is more than two edits from every key.
  // Returning early gives the answer the loop would give, without building a table that grows with
  // the square of the length.
  if (upper.size() > 64) return "";
  // Built once. It holds the kKeys entries plus the keys matched elsewhere (AXES, FEATURESET and
  // the table keys), so that a misspelling of those can be suggested too.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const Key& k : kKeys) all.push_back(k.key);
    for (const char* k : {"AXES", "FEATURESET", "SEPARATOR", "ACCCOLUMNS", "GYROCOLUMNS", "TIMECOLUMN", "TIMEUNIT",
                          "GAPLIMIT", "GYROFILE", "ACCROWS", "GYROROWS"}) {
      all.push_back(k);
    }
    return all;
  }();
  // The restricted edit distance: insertions, deletions, substitutions and swaps of neighbouring
  // letters each cost one. For example, "SEPRATOR" to "SEPARATOR" is 1 (an insertion), and "AXSE"
  // to "AXES" is 1 (a swap).
  auto edits = [](const std::string& a, const std::string& b) {
    std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 0; i <= a.size(); ++i) {
      for (size_t j = 0; j <= b.size(); ++j) {
        if (i == 0 || j == 0) {
          // Against an empty prefix, the distance is the length of the other prefix.
          t[i][j] = static_cast<int>(i + j);
          continue;
        }
        // A deletion from a, or an insertion into a.
        int best = std::min(t[i - 1][j], t[i][j - 1]) + 1;
        // A substitution, which costs nothing when the letters already match.
        best = std::min(best, t[i - 1][j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0));
        // Two neighbouring letters in reverse order cost one edit, taken from the cell two steps
        // back on both sides.
        if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) best = std::min(best, t[i - 2][j - 2] + 1);
        t[i][j] = best;
      }
    }
    return t[a.size()][b.size()];
  };
  std::string found;
  int foundEdits = 99;
  int count = 0;
  for (const std::string& k : keys) {
    // The edits allowed against this key: 1 for keys of six letters or fewer, otherwise 2.
    const size_t most = k.size() <= 6 ? 1 : 2;
    // Each edit changes the length by at most one. Texts whose lengths differ by more than the
    // allowance are skipped before any table is built.
    if (upper.size() > k.size() + most || k.size() > upper.size() + most) continue;
    // Each edit changes at most two letters' counts.
    std::map<char, int> letters;
    for (const char c : upper) ++letters[c];
    for (const char c : k) --letters[c];
    size_t apart = 0;
    for (const auto& entry : letters) apart += static_cast<size_t>(std::abs(entry.second));
    // The letter counts differ by at most two per edit, so a total difference above twice the
    // allowance rules the key out cheaply. "TIMEUNTI" against "TIMEUNIT" has the same letters, so
    // it passes, and the table gives 1.
    if (apart > 2 * most) continue;
    const int e = edits(upper, k);
    // The exact distance decides. Both filters above only ever reject keys that are surely too
    // far.
    if (e > (k.size() <= 6 ? 1 : 2)) continue;
    // Keeps the smallest distance seen and counts how many keys share it.
    if (e < foundEdits) {
      found = k;
      foundEdits = e;
      count = 1;
    } else if (e == foundEdits) {
      ++count;
    }
  }
  // A tie at the smallest distance is ambiguous. Two keys each one edit away give no suggestion at
  // all.
  return count == 1 ? found : "";
}

// True for an empty view as well. isspace also counts the line feed that ConfigLines puts at each
// line's end.
bool AllSpace(std::string_view line) {
  for (const char c : line) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The next run of non-space bytes at or after *i; empty when none.
std::string_view Token(std::string_view line, size_t* i) {
  while (*i < line.size() && line[*i] == ' ') ++*i;
  // Only the blank byte separates tokens; a tab or line feed stays inside one. The value of "KEY
  // 5\n" is therefore "5\n", which callers strip. "KEY\t5\n" is a single key token with an empty
  // value.
  const size_t start = *i;
  while (*i < line.size() && line[*i] != ' ') ++*i;
  return line.substr(start, *i - start);
}

// The real overload. ExpectedConfig passes an empty label with "%s%.3f", so 2.5 becomes "2.500".
// snprintf cuts any text past 127 bytes.
std::string Format(const char* format, const char* label, double real) {
  char text[128];
  std::snprintf(text, sizeof text, format, label, real);
  return text;
}

// The whole-number overload, used for "  +%s : %d\n" log lines.
std::string Format(const char* format, const char* label, int value) {
  char text[128];
  std::snprintf(text, sizeof text, format, label, value);
  return text;
}

// The labels of kKeys plus FeatureSet. CheckLogShape tests Axes and the table labels before it
// gets here.
bool IsKnownLabel(std::string_view label) {
  if (label == "FeatureSet") return true;
  for (const Key& k : kKeys) {
    if (label == k.label) return true;
  }
  return false;
}

// A token as a warning shows it: in quotes, without the line feed that ends
// the line; tab, CR, other control bytes, quote and backslash escaped; only
// its first 40 bytes, then "...", when it is longer.
std::string Quote(std::string_view token) {
  // Only one trailing line feed is dropped, the one ConfigLines adds.
  if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
  // The 40-byte cut counts bytes before escaping, so 40 tabs still show as 80 characters inside
  // the quotes.
  const bool cut = token.size() > 40;
  if (cut) token = token.substr(0, 40);
  std::string quoted = "\"";
  for (const char c : token) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t') {
      quoted += "\\t";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (u < 32 || u == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      quoted += hex;
    } else {
      quoted += c;
    }
  }
  return quoted + (cut ? "\"..." : "\"");
}

// The length of the number at the start of text as strtol (integer) or
// strtod without "inf", "nan" and hexadecimal (real) would take it: white
// space, a sign, digits; for a real also a point with digits on either side
// and an exponent that has digits.  0 when there is no number.
size_t NumberLength(std::string_view text, bool real) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // A sign on its own leaves digits at 0, so "+" and "-" give 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (real && i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits on either side of the point both count: ".5" gives 2 and "5." gives 2, but "." alone
  // gives 0.
  if (digits == 0) return 0;
  // An exponent is taken only when digits follow it: "1e5" gives 3, while "1e" and "1e+" both give
  // 1.
  if (real && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      i = j;
    }
  }
  return i;
}

// An AXES value read as three terms; false when it is no rotation.
bool ReadAxes(std::string_view value, AxisMap* axes) {
  // The value token may still carry the line's line feed.
  if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
  // The map is built aside, so *axes is left as it was whenever the value is rejected.
  AxisMap read{};
  size_t i = 0;
  // Bit 0 marks x, bit 1 marks y and bit 2 marks z.
  int used = 0;  // bit per letter taken
  for (int term = 0; term < 3; ++term) {
    // A term without a sign counts as +.
    read.sign[term] = 1;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
      if (value[i] == '-') read.sign[term] = -1;
      ++i;
    }
    if (i == value.size()) return false;
    const char letter = value[i++];
    int axis;
    if (letter == 'x' || letter == 'X') {
      axis = 0;
    } else if (letter == 'y' || letter == 'Y') {
      axis = 1;
    } else if (letter == 'z' || letter == 'Z') {
      axis = 2;
    } else {
      return false;
    }
    // A letter used twice, as in "+x+x+z", is no permutation and is rejected.
    if (used & (1 << axis)) return false;
    used |= 1 << axis;
    read.source[term] = static_cast<int8_t>(axis);
  }
  // Text left after three terms rejects the value, as in "+x+y+zq".
  if (i != value.size()) return false;
  // A rotation keeps the orientation: the determinant of the matrix with
  // sign[r] in row r, column source[r], is +1 (a mirror image gives -1).
  int m[3][3] = {};
  // A signed permutation matrix. Its determinant is the permutation's parity times the product of
  // the signs.
  for (int r = 0; r < 3; ++r) m[r][read.source[r]] = read.sign[r];
  // "+y+x+z" (a plain swap) gives -1 and is rejected; "-y+x+z" gives +1. Of the 48 signed
  // orderings, 24 give +1.
  const int determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                          m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                          m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (determinant != 1) return false;
  *axes = read;
  return true;
}

// The canonical form: lower case, with an explicit sign on each term. "xZ-y" is written "+x+z-y".
std::string AxesValue(const AxisMap& axes) {
  std::string text;
  for (int i = 0; i < 3; ++i) {
    text += axes.sign[i] > 0 ? "+" : "-";
    text += static_cast<char>('x' + axes.source[i]);
  }
  return text;
}

// Three terms of a sign and a lower-case letter, as the log shows a mounting.
bool IsLoggedAxes(std::string_view v) {
  // Exactly the form AxesValue writes, six characters long.
  if (v.size() != 6) return false;
  for (size_t i = 0; i < 6; i += 2) {
    if ((v[i] != '+' && v[i] != '-') || v[i + 1] < 'x' || v[i + 1] > 'z') return false;
  }
  return true;
}

// A rate as logged: "-?digits(.digits)?" without a trailing zero in the
// decimals, or "-?d(.digits)?e[+-]dd+".
bool IsLoggedRate(std::string_view v) {
  if (!v.empty() && v[0] == '-') v.remove_prefix(1);
  // With no 'e', the mantissa is the whole text.
  const size_t e = v.find('e');
  std::string_view mantissa = v.substr(0, e);
  const size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  if (whole.empty() || whole.find_first_not_of("0123456789") != std::string_view::npos) return false;
  if (point != std::string_view::npos) {
    const std::string_view fraction = mantissa.substr(point + 1);
    if (fraction.empty() || fraction.find_first_not_of("0123456789") != std::string_view::npos ||
        fraction.back() == '0') {
      return false;
    }
  }
  if (e == std::string_view::npos) return true;
  std::string_view exponent = v.substr(e + 1);
  // Exponent form needs a single leading digit and a signed exponent of at least two digits.
  // "1.5e+10" passes; "15e+10" and "1e+9" fail.
  if (whole.size() != 1 || exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) return false;
  return exponent.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

// "-?digits" or "-?digits.ddd", or "inf"/"-inf" for a real factor.
bool IsLoggedNumber(std::string_view v) {
  // Whole numbers come from "%d" and real factors from "%.3f" with exactly three decimals. An
  // infinite float shows as inf or -inf.
  if (v == "inf" || v == "-inf") return true;
  if (!v.empty() && v[0] == '-') v.remove_prefix(1);
  const size_t point = v.find('.');
  std::string_view whole = v.substr(0, point);
  if (whole.empty()) return false;
  for (const char c : whole) {
    if (c < '0' || c > '9') return false;
  }
  if (point == std::string_view::npos) return true;
  std::string_view fraction = v.substr(point + 1);
  if (fraction.size() != 3) return false;
  for (const char c : fraction) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The lines of a configuration file, each with one line feed at its end
// whatever ended it (LF, CR LF or a lone CR), the last as it stands; a
// UTF-8 byte-order mark at the very start is no part of the first.
std::vector<std::string> ConfigLines(std::string_view text) {
  // The mark is dropped only at the very start of the text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      line += c;
      continue;
    }
    // CR LF ends one line, not two. "A\r\nB" gives "A\n" and "B"; "A\r\rB" gives "A\n", "\n" and
    // "B".
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back(line + "\n");
    line.clear();
  }
  // A final terminator adds no empty line. Every line pushed is therefore non-empty, and empty
  // text gives no lines.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// ---- The table keys -------------------------------------------------------
// SEPARATOR, ACCCOLUMNS, GYROCOLUMNS, TIMECOLUMN, TIMEUNIT, GAPLIMIT,
// GYROFILE, ACCROWS and GYROROWS, read apart from the keys above.

std::string LowerCase(std::string_view text) {
  // tolower goes byte by byte, so multi-byte characters are left as they are.
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A column: one to six decimal digits, 1 to 100000.
bool TableColumn(std::string_view text, int32_t* column) {
  // At most six digits keeps the value below 1000000, so the sum cannot overflow. Leading zeros
  // are read, as in "007" giving 7.
  if (text.empty() || text.size() > 6) return false;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  // "0" and "000000" read as 0 and are rejected here.
  if (value < 1 || value > 100000) return false;
  *column = static_cast<int32_t>(value);
  return true;
}

// The parts of text between commas (an empty text is one empty part).
std::vector<std::string_view> CommaParts(std::string_view text) {
  // "3,,5" gives "3", "", "5", and a trailing comma gives an empty last part.
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1) {
    parts.push_back(text.substr(start, comma - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// A time in seconds: the whole text a decimal real without a minus sign,
// finite and at most 1e9.
bool GapSeconds(std::string_view text, double* seconds) {
  size_t i = 0;
  // A plus sign is allowed and a minus is not, so no negative time passes.
  if (i < text.size() && text[i] == '+') ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
    // An 'e' without digits rejects the whole value here. NumberLength would instead stop before
    // the 'e'.
    if (exponent == 0) return false;
  }
  if (i != text.size()) return false;
  // The text has already passed strtod's own decimal syntax, so strtod reads all of it.
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  // Rejects values above 1e9, including the infinity that overflow gives for "1e400".
  if (!(value <= 1e9)) return false;
  *seconds = value;
  return true;
}

// A real as the log shows it: the first of %.1g to %.17g that reads back.
std::string ShortestReal(double value) {
  // 0.1 stops at "%.1g" as "0.1", and 1e9 stops there too as "1e+09". Seventeen significant digits
  // always read back for a finite double, so the loop has ended by then.
  char text[48] = "";
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// Text the log shows as it is, but for control characters, spelled \xNN.
std::string Shown(std::string_view text) {
  // Unlike Quote, no quotes are added and nothing is cut. A tab shows as \x09.
  std::string shown;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown;
}

// Applies a table key: true when upper is one, the line's log or warning
// added to *outcome; false for any other key, *outcome untouched.
bool TableKey(const std::string& upper, std::string_view key, std::string_view value, const std::string& warning,
              ConfigOutcome* outcome) {
  ConversionOptions& o = outcome->options;
  std::string_view text = value;
  // Matching uses the value without its line feed. The warning quotes the value as typed, and
  // Quote drops the line feed itself.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Left empty when the value is refused. That choice, at the end, makes the line a warning
  // instead of a log line.
  std::string label;   // the log's, when the value is taken
  std::string logged;  // the value as logged
  std::string takes;   // what the key takes, for the warning when it is not
  // Marks must match exactly, while the words match in any case. "Comma" and "," both give ','.
  if (upper == "SEPARATOR") {
    takes = "a separator (\",\", \";\", \"|\", tab or blanks)";
    const std::string word = LowerCase(text);
    struct Spelling {
      const char* mark;
      const char* word;
      char separator;
      const char* logged;
    };
    static const Spelling kSpellings[] = {
        {",", "comma", ',', ","}, {";", "semicolon", ';', ";"}, {"|", "bar", '|', "|"},
        {nullptr, "tab", '\t', "tab"}, {nullptr, "blanks", ' ', "blanks"},
    };
    // The marks and words are all distinct, so at most one spelling matches.
    for (const Spelling& spelling : kSpellings) {
      if ((spelling.mark && text == spelling.mark) || word == spelling.word) {
        o.separator = spelling.separator;
        label = "Separator";
        logged = spelling.logged;
      }
    }
  } else if (upper == "ACCCOLUMNS" || upper == "GYROCOLUMNS") {
    takes = "three different column numbers (1 and up) for x, y and z, such as 3,4,5";
    const std::vector<std::string_view> parts = CommaParts(text);
    int32_t read[3];
    bool good = parts.size() == 3;
    for (size_t i = 0; good && i < 3; ++i) good = TableColumn(parts[i], &read[i]);
    if (good && read[0] != read[1] && read[0] != read[2] && read[1] != read[2]) {
      int32_t* columns = upper == "ACCCOLUMNS" ? o.accColumns : o.gyroColumns;
      for (int i = 0; i < 3; ++i) columns[i] = read[i];
      label = upper == "ACCCOLUMNS" ? "AccColumns" : "GyroColumns";
      logged = std::to_string(read[0]) + "," + std::to_string(read[1]) + "," + std::to_string(read[2]);
    }
  } else if (upper == "TIMECOLUMN") {
    takes = "a column number (1 and up, or 0 for none)";
    int32_t column = 0;
    // "0" means no time column. "00" is neither "0" nor a column (TableColumn rejects 0), so it is
    // warned about.
    if (text == "0" || TableColumn(text, &column)) {
      o.timeColumn = column;
      label = "TimeColumn";
      // Logged as the number read, so "007" shows 7.
      logged = std::to_string(column);
    }
  } else if (upper == "TIMEUNIT") {
    takes = "a unit of time (s, ms, us or ns)";
    const std::string unit = LowerCase(text);
    // Zero means no unit matched. The stored name is the lower-cased text, so "MS" gives 1e-3 and
    // "ms".
    const double seconds = unit == "s" ? 1.0 : unit == "ms" ? 1e-3 : unit == "us" ? 1e-6 : unit == "ns" ? 1e-9 : 0.0;
    if (seconds != 0.0) {
      o.timeUnit = seconds;
      o.timeUnitName = unit;
      label = "TimeUnit";
      logged = unit;
    }
  } else if (upper == "GAPLIMIT") {
    takes = "a time in seconds (0 or more; 0 for five row periods)";
    double seconds;
    if (GapSeconds(text, &seconds)) {
      o.gapLimit = seconds;
      label = "GapLimit";
      logged = ShortestReal(seconds);
    }
  } else if (upper == "GYROFILE") {
    takes = "a part of the recording's path and what replaces it for the angular rate's file, such as _acc_=_gyro_";
    const size_t equals = text.find('=');
    if (equals != std::string_view::npos && text.find('=', equals + 1) == std::string_view::npos) {
      const std::string_view from = text.substr(0, equals), to = text.substr(equals + 1);
      if (!from.empty() && !to.empty() && from != to) {
        o.gyroFileFrom = std::string(from);
        o.gyroFileTo = std::string(to);
        label = "GyroFile";
        logged = Shown(text);
      }
    }
  } else if (upper == "ACCROWS" || upper == "GYROROWS") {
    takes = "a list of columns and the values they hold, such as 6=0,7=2";
    std::vector<RowTag> tags;
    bool good = true;
    for (const std::string_view part : CommaParts(text)) {
      const size_t equals = part.find('=');
      RowTag tag{};
      // equals + 1 < part.size() makes sure something follows the '='.
      good = good && equals != std::string_view::npos && equals + 1 < part.size() &&
             TableColumn(part.substr(0, equals), &tag.column);
      if (!good) break;
      // A repeated column clears good. The tag is still pushed, but the next part breaks off and
      // the final test refuses the whole list.
      for (const RowTag& other : tags) good = good && other.column != tag.column;
      tag.value = std::string(part.substr(equals + 1));
      tags.push_back(tag);
    }
    if (good && tags.size() <= 8) {
      std::string shown;
      // Rebuilt from the parsed tags, so "06=a" logs as "6=a".
      for (const RowTag& tag : tags) shown += (shown.empty() ? "" : ",") + std::to_string(tag.column) + "=" + tag.value;
      (upper == "ACCROWS" ? o.accRows : o.gyroRows) = std::move(tags);
      label = upper == "ACCROWS" ? "AccRows" : "GyroRows";
      logged = Shown(shown);
    }
  } else {
    return false;
  }
  if (!label.empty()) {
    outcome->log += "  +" + label + " : " + logged + "\n";
  } else {
    // The key is quoted as typed, not upper-cased.
    outcome->warnings += warning + "value " + Quote(value) + " of key " + Quote(key) + " is not " + takes +
                         "; line ignored\n";
  }
  return true;
}

// The log line of a table key: true when label is one, *fault then "" or
// what is wrong with the value; false for any other label.
bool TableLogLine(std::string_view label, std::string_view value, std::string* fault) {
  // Non-empty and all decimal digits.
  auto digits = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
  };
  // These checks test only the outline of a value, not whether TableKey would have taken it.
  bool good;
  if (label == "Separator") {
    good = value == "," || value == ";" || value == "|" || value == "tab" || value == "blanks";
  } else if (label == "AccColumns" || label == "GyroColumns") {
    const std::vector<std::string_view> parts = CommaParts(value);
    good = parts.size() == 3 && digits(parts[0]) && digits(parts[1]) && digits(parts[2]);
  } else if (label == "TimeColumn") {
    good = digits(value);
  } else if (label == "TimeUnit") {
    good = value == "s" || value == "ms" || value == "us" || value == "ns";
  } else if (label == "GapLimit") {
    // Digits, point, e and signs, starting with a digit: the shapes ShortestReal writes, such as
    // "1e+09".
    good = !value.empty() && value.find_first_not_of("0123456789.e+-") == std::string_view::npos &&
           (value[0] >= '0' && value[0] <= '9');
  } else if (label == "GyroFile") {
    good = value.find('=') != std::string_view::npos;
  } else if (label == "AccRows" || label == "GyroRows") {
    good = true;
    // For a part without '=', the whole part must be digits.
    for (const std::string_view part : CommaParts(value)) good = good && digits(part.substr(0, part.find('=')));
  } else {
    return false;
  }
  *fault = good ? "" : "a log line whose value is none of " + std::string(label) + ": " + std::string(value);
  return true;
}

}  // namespace

// Reads the file line by line into the record, log and warnings that LoadConfigFile is expected to
// give. It then settles each rate whose form differs from the feature set in force at the end,
// which gives the expected settled log and warnings.
ConfigOutcome ExpectedConfig(std::string_view text, const std::string& path, const ConversionOptions& start) {
  // The log opens with the head that CheckLogShape requires.
  ConfigOutcome outcome{start, "LoadConfigFile : " + path + "\n\n", "", "", ""};
  ConversionOptions& o = outcome.options;
  // Counts from 1 and includes comment and blank lines, so each warning names the line as it
  // appears in the file.
  unsigned long long number = 0;
  // The last line of each rate: its key, its number, its key and value as
  // typed, and whether it was read as a real.
  struct RateLine {
    const Key* key = nullptr;
    unsigned long long number = 0;
    std::string typedKey, value;
    bool real = false;
  };
  // Slot 0 is the sampling rate and slot 1 the attitude rate. A later line for the same rate
  // overwrites the earlier one, so only the last is settled.
  RateLine rateLines[2];
  for (const std::string& line : ConfigLines(text)) {
    ++number;
    const std::string warning = "brelvik: warning: " + path + ":" + std::to_string(number) + ": ";
    // line[0] exists because ConfigLines never yields an empty line. Only a '#' in the first byte
    // marks a comment: " #x" gives the key "#x".
    if (line[0] == '#' || AllSpace(line)) continue;
    size_t i = 0;
    // Anything after the second token is ignored: "FILETYPE 2 junk" reads "2".
    const std::string_view key = Token(line, &i);
    const std::string_view value = Token(line, &i);
    // "FILETYPE\n" lands here with the key "FILETYPE\n". "FILETYPE  \n" does not, because its
    // value is "\n".
    if (value.empty()) {
      outcome.warnings += warning + "key " + Quote(key) +
                          " without a value (a key and its value are separated by spaces); line ignored\n";
      continue;
    }
    // ASCII letters only, without regard to locale.
    std::string upper(key);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "FEATURESET") {
      bool read = false;
      const int32_t set = Integer(value, &read);
      std::string_view token = value;
      if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
      // The whole token must be the integer 1 or 2. "2x" or "3" leaves the set unchanged.
      if (read && NumberLength(token, false) == token.size() && (set == 1 || set == 2)) {
        // A later rate line reads its value by this new set. A rate line read before the change is
        // settled after the file ends.
        o.featureSet = set;
        outcome.log += "  +FeatureSet : " + std::to_string(set) + "\n";
      } else {
        outcome.warnings += warning + "value " + Quote(value) + " of key " + Quote(key) +
                            " is not a feature set (1 or 2); " + std::to_string(o.featureSet) + " stays\n";
      }
      continue;
    }
    if (upper == "AXES") {
      // ReadAxes writes o.axes only when the value is a rotation.
      if (ReadAxes(value, &o.axes)) {
        outcome.log += "  +" + std::string(kAxesLabel) + " : " + AxesValue(o.axes) + "\n";
      } else {
        outcome.warnings += warning + "value " + Quote(value) + " of key " + Quote(key) +
                            " is not a rotation of the axes (three terms such as +x-z+y: a sign and x, y or z, "
                            "each letter once, no mirror image); line ignored\n";
      }
      continue;
    }
    // Table keys are tried before kKeys, and each one ends its line there.
    if (TableKey(upper, key, value, warning, &outcome)) continue;
    const Key* found = nullptr;
    for (const Key& k : kKeys) {
      if (upper == k.key) found = &k;
    }
    if (!found) {
      const std::string near = Suggestion(upper);
      outcome.warnings += warning + "unknown key " + Quote(key) + (near.empty() ? "" : " (did you mean " + near + "?)") +
                          "; line ignored\n";
      continue;
    }
    bool number_read = false;
    // Rates are read as reals under feature set 2 and factors as reals under file type 2. realRate
    // always implies real.
    const bool realRate = found->rateField && o.featureSet == 2;
    const bool real = (found->realField && o.fileType == 2) || realRate;
    const bool attitude = found->field == &ConversionOptions::attitudeFrequency;
    std::string used;  // the value stored, as the log shows it
    // Records the line and the form it was read in, for the settling below.
    if (found->rateField) {
      rateLines[attitude ? 1 : 0] = RateLine{found, number, std::string(key), std::string(value), realRate};
    }
    // Both forms are stored, so that settling can switch between them without reading the value
    // again.
    if (realRate) {
      o.*(found->field) = Integer(value);
      double rate = Real(value, &number_read);
      rate = std::min(std::max(rate, -2147483648.0), 2147483647.0);
      // A negative zero from "-0" is stored as plain zero; it compares equal, so the test is true.
      if (rate == 0.0) rate = 0.0;
      o.*(found->rateField) = rate;
      used = RateText(rate);
      outcome.log += "  +" + std::string(found->label) + " : " + used + "\n";
      if (attitude) {
        o.attitudeFrequencySet = true;
        // Also true for NaN. The real form warns below 1, so "0.5" warns here, while the whole
        // form warns only at 0 or below.
        if (!(rate >= 1.0)) {
          outcome.warnings += warning + "key " + Quote(key) + " is " + used +
                              ", not a rate; roll, pitch and yaw assume 50 rows per second\n";
        }
      }
    } else if (real) {
      // A factor beyond float range becomes infinite and logs as inf or -inf.
      const float stored = NarrowToFloat(Real(value, &number_read));
      o.*(found->realField) = stored;
      used = Format("%s%.3f", "", static_cast<double>(stored));
      outcome.log += "  +" + std::string(found->label) + " : " + used + "\n";
      // Warns about the range only when a number was actually read.
      if (number_read && std::isinf(stored)) {
        outcome.warnings += warning + "value " + Quote(value) + " of key " + Quote(key) +
                            " is beyond the range of a real factor; " + (stored > 0 ? "inf" : "-inf") + " is used\n";
      }
    } else {
      // The whole-number branch. For a rate, the clamped real form is kept as well, with negative
      // zero made 0.
      const int32_t read = Integer(value, &number_read);
      o.*(found->field) = read;
      if (found->rateField) {
        const double rate = Real(value);
        o.*(found->rateField) = rate == 0.0 ? 0.0 : std::min(std::max(rate, -2147483648.0), 2147483647.0);
      }
      used = std::to_string(read);
      outcome.log += Format("  +%s : %d\n", found->label, static_cast<int>(read));
      // The flag is set even for a value that is no rate.
      if (found->field == &ConversionOptions::attitudeFrequency) {
        o.attitudeFrequencySet = true;
        if (read <= 0) {
          outcome.warnings += warning + "key " + Quote(key) + " is " + std::to_string(read) +
                              ", not a rate; roll, pitch and yaw assume 50 rows per second\n";
        }
      }
    }
    if (number_read) {
      std::string_view token = value;
      if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
      // "12abc" warns that characters follow the number. Under the whole form, "1.5" also warns,
      // because only "1" of its three bytes is a number.
      if (NumberLength(token, real) < token.size()) {
        outcome.warnings += warning + "value " + Quote(value) + " of key " + Quote(key) +
                            " has characters after its number; " + used + " is used\n";
      }
    } else {
      // A value of blanks and line end, as in "FILETYPE  \n", is named an empty value.
      if (AllSpace(value)) {
        outcome.warnings += warning + "key " + Quote(key) + " has an empty value; 0 is used\n";
      } else {
        outcome.warnings += warning + "value " + Quote(value) + " of key " + Quote(key) + " is not a number; 0 is used\n";
      }
    }
  }
  outcome.log += "\nLoadConfigFile : Complete.\n\n";

  // Settling: the set in force at the end decides the form used.
  const bool realAtEnd = o.featureSet == 2;
  for (const RateLine& line : rateLines) {
    // Skips rates never given and rates already read in the form in force at the end.
    if (line.key == nullptr || line.real == realAtEnd) continue;
    const int32_t whole = o.*(line.key->field);
    const double real = o.*(line.key->rateField);
    // When both forms agree, nothing changes. "50" read under set 1, then FEATURESET 2, stores 50
    // and 50.0, and gives no line here.
    if (real == static_cast<double>(whole)) continue;
    const std::string used = realAtEnd ? RateText(real) : std::to_string(whole);
    outcome.settledLog += "  +" + std::string(line.key->label) + " : " + used + "\n";
    // The warning names the rate's own line, not the end of the file.
    const std::string at = "brelvik: warning: " + path + ":" + std::to_string(line.number) + ": ";
    outcome.settledWarnings += at + "value " + Quote(line.value) + " of key " + Quote(line.typedKey) + " is read as a " +
                               (realAtEnd ? "real number under FEATURESET 2; " : "whole number under FEATURESET 1; ") +
                               used + " is used\n";
    // The form in force sets the threshold: at least 1 for a real, above 0 for a whole number.
    const bool isRate = realAtEnd ? real >= 1.0 : whole > 0;
    if (line.key->field == &ConversionOptions::attitudeFrequency && !isRate) {
      outcome.settledWarnings += at + "key " + Quote(line.typedKey) + " is " + used +
                                 ", not a rate; roll, pitch and yaw assume 50 rows per second\n";
    }
  }
  // A blank line follows a non-empty settled log.
  if (!outcome.settledLog.empty()) outcome.settledLog += "\n";
  return outcome;
}

// Returns the first fault found in the outline of the log, or "" when every line fits.
std::string CheckLogShape(std::string_view log, const std::string& path) {
  const std::string head = "LoadConfigFile : " + path + "\n\n";
  const std::string tail = "\nLoadConfigFile : Complete.\n\n";
  if (log.substr(0, head.size()) != head) return "the log does not begin with \"LoadConfigFile : <path>\\n\\n\"";
  // Requires room for both head and tail, so they cannot overlap in a short log.
  if (log.size() < head.size() + tail.size() || log.substr(log.size() - tail.size()) != tail) {
    return "the log does not end with \"\\nLoadConfigFile : Complete.\\n\\n\"";
  }
  std::string_view body = log.substr(head.size(), log.size() - head.size() - tail.size());
  while (!body.empty()) {
    const size_t lf = body.find('\n');
    if (lf == std::string_view::npos) return "a log line without its line feed";
    const std::string_view line = body.substr(0, lf);
    body.remove_prefix(lf + 1);
    const size_t colon = line.find(" : ");
    // Every body line must begin "  +" and hold " : ". The label runs up to the first " : ".
    if (line.substr(0, 3) != "  +" || colon == std::string_view::npos) {
      return "a log line not of the form \"  +Label : value\": " + std::string(line);
    }
    const std::string_view label = line.substr(3, colon - 3);
    if (label == kAxesLabel) {
      if (!IsLoggedAxes(line.substr(colon + 3))) return "a log line whose value is no mounting: " + std::string(line);
      continue;
    }
    std::string fault;
    // Table labels are checked by their own value shapes.
    if (TableLogLine(label, line.substr(colon + 3), &fault)) {
      if (!fault.empty()) return fault;
      continue;
    }
    if (!IsKnownLabel(label)) return "a log line with an unknown label: " + std::string(line);
    // Only the two rates may also use the exponent and trimmed-decimal forms of IsLoggedRate.
    const bool rate = label == "SamplingFrequency" || label == "AttitudeFrequency";
    if (!(IsLoggedNumber(line.substr(colon + 3)) || (rate && IsLoggedRate(line.substr(colon + 3))))) {
      return "a log line whose value is no number: " + std::string(line);
    }
  }
  return "";
}

}  // namespace reference
