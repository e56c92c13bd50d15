// Reading the configuration files.
//
// A line, of any length, holds a key and a value separated by runs of spaces
// (a tab is an ordinary character); a "#" in the very first column makes it
// a comment.  A line ending in CR LF is taken as ending in LF.  The line feed
// stays on the last token, and the number conversions stop at it.  Every
// value is stored at once, so a FILETYPE line decides how the scaling-factor
// lines after it are read, and a FEATURESET line how the rate lines after
// it are logged and warned about (both forms of a rate are always stored;
// the set in force at the end decides which is used, see SettleRates).
// Standard output gets the log of the values stored.  Lines that look like
// mistakes (an unknown key, a key without a value, a value that is not a
// number) are reported on standard error with the file name and line
// number; they are applied, or skipped, exactly as they would be without the
// report.
#include "driver/config.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/diagnostics.h"
#include "driver/layout_keys.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "recordings/number_fields.h"

namespace {

// A token as the user typed it, for a warning: without the line feed that
// ends the line, in quotes, with tabs, CRs, quotes and backslashes spelled
// out (every other control character is, with the whole message line).
std::string Quoted(std::string_view token) {
  if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
  // A message quotes at most the start of a long token.
  constexpr std::size_t kLongest = 40;
  const bool cut = token.size() > kLongest;
  if (cut) token = token.substr(0, kLongest);
  std::string text = "\"";
  for (const char c : token) {
    if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else {
      // Other control characters are spelled out with the whole message.
      text += c;
    }
  }
  text += cut ? "\"..." : "\"";
  return text;
}

// Where the number at the start of a value ends, as the conversions read
// it: white space, a sign, digits, and for a real a point, more digits and
// an exponent that has digits.
std::size_t NumberEnd(std::string_view text, bool real) {
  std::size_t i = 0;
  auto digits = [&]() {
    const std::size_t start = i;
    while (i < text.size() && numbers::IsDigit(text[i])) ++i;
    return i > start;
  };
  while (i < text.size() && numbers::IsSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const bool whole = digits();
  if (!real) return i;
  bool fraction = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (!whole && !fraction) return i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    const std::size_t mark = i++;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) i = mark;
  }
  return i;
}

// The white space that the number conversions skip before a number.
// One configuration key: the field that it sets and its log label.  The
// scaling-factor keys also name the real field that they set while
// `fileType` is 2; the rate keys the real form that they always set too,
// and log while `featureSet` is 2.
struct ConfigKey {
  const char* key;
  const char* label;
  int32_t ConversionOptions::*field;
  float ConversionOptions::*real_field;
  double ConversionOptions::*rate_field = nullptr;
};

// In the order in which the keys are tested.
constexpr ConfigKey kKeys[] = {
    {"FILETYPE", "FileType", &ConversionOptions::fileType, nullptr},
    {"SEQNOINDEX", "SeqnoIndex", &ConversionOptions::seqnoIndex, nullptr},
    {"RESAMPLECOUNT", "ResampleCount", &ConversionOptions::resampleCount,
     nullptr},
    {"ACCSCALINGFACTOR", "AccScalingFactor",
     &ConversionOptions::accScalingFactor,
     &ConversionOptions::accScalingFactorReal},
    {"GYROSCALINGFACTOR", "GyroScalingFactor",
     &ConversionOptions::gyroScalingFactor,
     &ConversionOptions::gyroScalingFactorReal},
    {"SKIPDATACOUNT", "SkipDataCount", &ConversionOptions::skipDataCount,
     nullptr},
    {"SAMPLINGFREQUENCY", "SamplingFrequency",
     &ConversionOptions::samplingFrequency, nullptr,
     &ConversionOptions::samplingFrequencyReal},
    {"CUTOFFFREQUENCY", "CutOffFrequency", &ConversionOptions::cutOffFrequency,
     nullptr},
    {"FALLSTARTTHRESHOLD", "FallStartThreshold",
     &ConversionOptions::fallStartThreshold, nullptr},
    {"RMSDIFFOUT", "RmsDiffOut", &ConversionOptions::rmsDiffOut, nullptr},
    {"POSTUREDIFFOUT", "PostureDiffOut", &ConversionOptions::postureDiffOut,
     nullptr},
    {"ROLLPITCHCOMPENSATION", "RollPitchCompensation",
     &ConversionOptions::rollPitchCompensation, nullptr},
    {"FULLRANGE", "FullRange", &ConversionOptions::fullRange, nullptr},
    {"ATTITUDEFREQUENCY", "AttitudeFrequency",
     &ConversionOptions::attitudeFrequency, nullptr,
     &ConversionOptions::attitudeFrequencyReal},
    {"SKIPLEADINGBLANKS", "SkipLeadingBlanks",
     &ConversionOptions::skipLeadingBlanks, nullptr},
    {"NOLEADINGCOLUMN", "NoLeadingColumn", &ConversionOptions::noLeadingColumn,
     nullptr},
    {"TXTRECORDINGS", "TxtRecordings", &ConversionOptions::txtRecordings,
     nullptr},
    {"DATRECORDINGS", "DatRecordings", &ConversionOptions::datRecordings,
     nullptr},
};

// A rate value as a real number: saturated to the 32-bit range, as the
// whole number is, so that every rate has a short text and a whole part
// that the time column can count in; a zero has no sign.
double RealRate(std::string_view value, bool* is_number) {
  double rate = numbers::ParseReal(value, is_number);
  if (rate > 2147483647.0) rate = 2147483647.0;
  if (rate < -2147483648.0) rate = -2147483648.0;
  if (rate == 0.0) rate = 0.0;
  return rate;
}

// The warning about an ATTITUDEFREQUENCY that is no rate, "used" being the
// value as it was logged.
void WarnNoAttitudeRate(const std::string& path, unsigned long long line_number, std::string_view key,
                        const std::string& used) {
  ReportWarning(path, line_number,
                "key " + Quoted(key) + " is " + used + ", not a rate; roll, pitch and yaw assume 50 rows per second");
}

// Reads an AXES value: three terms, each an optional sign and one of x, y,
// z in either case, naming for brelvik's x, y and z in turn the sensor axis
// and its sign.  Only proper rotations are accepted: the letters a
// permutation whose parity times the product of the signs is positive.
bool ParseAxes(std::string_view text, AxisMap* map) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  AxisMap parsed{};
  bool seen[3] = {false, false, false};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    int8_t sign = 1;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      sign = text[at] == '-' ? -1 : 1;
      ++at;
    }
    if (at >= text.size()) return false;
    const char c = static_cast<char>(text[at] | 0x20);
    if (c < 'x' || c > 'z') return false;
    const int axis = c - 'x';
    if (seen[axis]) return false;
    seen[axis] = true;
    parsed.source[i] = static_cast<int8_t>(axis);
    parsed.sign[i] = sign;
    ++at;
  }
  if (at != text.size()) return false;
  // The parity of the permutation: odd when it swaps an odd number of pairs.
  int inversions = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) inversions += parsed.source[i] > parsed.source[j];
  }
  const int parity = inversions % 2 == 0 ? 1 : -1;
  if (parity * parsed.sign[0] * parsed.sign[1] * parsed.sign[2] < 0) return false;
  *map = parsed;
  return true;
}

// The canonical text of a mounting: "+x-z+y".
std::string AxesText(const AxisMap& map) {
  std::string text;
  for (int i = 0; i < 3; ++i) {
    text += map.sign[i] < 0 ? '-' : '+';
    text += static_cast<char>('x' + map.source[i]);
  }
  return text;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Whether a line holds nothing but white space.
bool IsBlank(std::string_view line) {
  for (const char c : line) {
    if (!numbers::IsSpace(c)) return false;
  }
  return true;
}

// The known key nearest to an unknown one, for a "did you mean": at most
// two letters changed, added, dropped or swapped (one for short keys);
// empty when none is that near, or two are.
std::string NearestKey(const std::string& upper) {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const ConfigKey& k : kKeys) all.push_back(k.key);
    for (const char* k : {"AXES", "FEATURESET", "SEPARATOR", "ACCCOLUMNS", "GYROCOLUMNS", "TIMECOLUMN", "TIMEUNIT",
                          "GAPLIMIT", "GYROFILE", "ACCROWS", "GYROROWS"}) {
      all.push_back(k);
    }
    return all;
  }();
  // Optimal string alignment distance, in three rows on the stack: the keys
  // are short, and a text more than two letters longer is never near.
  constexpr size_t kLongest = 32;
  auto distance = [](const std::string& a, const std::string& b) {
    size_t rows[3][kLongest + 1];
    size_t* before = rows[0];
    size_t* previous = rows[1];
    size_t* current = rows[2];
    for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      current[0] = i;
      for (size_t j = 1; j <= b.size(); ++j) {
        const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
        current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) current[j] = std::min(current[j], before[j - 2] + 1);
      }
      size_t* spare = before;
      before = previous;
      previous = current;
      current = spare;
    }
    return previous[b.size()];
  };
  std::string best;
  size_t bestDistance = 3;
  bool tie = false;
  for (const std::string& key : keys) {
    const size_t limit = key.size() <= 6 ? 1 : 2;
    // Lengths further apart than the limit are further apart in edits too.
    if (upper.size() > key.size() + limit || key.size() > upper.size() + limit || upper.size() > kLongest) continue;
    // Nor is one whose letters differ by more than twice the limit: an
    // edit changes at most two of the counts of letters.
    int counts[256] = {};
    for (const char c : upper) ++counts[static_cast<unsigned char>(c)];
    for (const char c : key) --counts[static_cast<unsigned char>(c)];
    size_t differing = 0;
    for (const int n : counts) differing += static_cast<size_t>(n < 0 ? -n : n);
    if (differing > 2 * limit) continue;
    const size_t dist = distance(upper, key);
    if (dist > limit) continue;
    if (dist < bestDistance) {
      best = key;
      bestDistance = dist;
      tie = false;
    } else if (dist == bestDistance) {
      tie = true;
    }
  }
  return tie ? std::string() : best;
}

// Applies one line (its line feed, if any, still on the end); a rate line
// is noted in *rates when it is given.
void ApplyLine(const std::string& path, unsigned long long line_number,
               std::string_view line, ConversionOptions* options, RateLines* rates) {
  if (!line.empty() && line.front() == '#') return;
  // A line of white space has no key, whatever tabs it holds.
  if (IsBlank(line)) return;

  // The key and the value: the first two runs of non-spaces.
  constexpr std::string_view::size_type npos = std::string_view::npos;
  const std::size_t key_start = line.find_first_not_of(' ');
  const std::size_t key_end = line.find(' ', key_start);
  const std::string_view key = line.substr(key_start, key_end - key_start);
  const std::size_t value_start =
      key_end == npos ? npos : line.find_first_not_of(' ', key_end);
  if (value_start == npos) {
    ReportWarning(path, line_number,
             "key " + Quoted(key) +
                 " without a value (a key and its value are separated by "
                 "spaces); line ignored");
    return;
  }
  const std::size_t value_end = line.find(' ', value_start);
  const std::string_view value =
      line.substr(value_start, value_end - value_start);

  const std::string upper_key = UpperCase(key);
  if (upper_key == "AXES") {
    AxisMap map;
    if (!ParseAxes(value, &map)) {
      ReportWarning(path, line_number,
                    "value " + Quoted(value) + " of key " + Quoted(key) +
                        " is not a rotation of the axes (three terms such as "
                        "+x-z+y: a sign and x, y or z, each letter once, no "
                        "mirror image); line ignored");
      return;
    }
    options->axes = map;
    Log("  +Axes : %s\n", AxesText(map).c_str());
    return;
  }
  if (upper_key == "FEATURESET") {
    // Only the sets there are: any other value leaves the one in force.
    bool is_number = false;
    const int32_t set = numbers::ParseInteger(value, &is_number);
    std::string_view token = value;
    if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
    if (!is_number || NumberEnd(token, false) < token.size() || (set != 1 && set != 2)) {
      ReportWarning(path, line_number,
                    "value " + Quoted(value) + " of key " + Quoted(key) + " is not a feature set (1 or 2); " +
                        std::to_string(options->featureSet) + " stays");
      return;
    }
    options->featureSet = set;
    Log("  +FeatureSet : %d\n", static_cast<int>(set));
    return;
  }
  if (ApplyLayoutKey(path, line_number, upper_key, key, value, options)) return;
  const ConfigKey* setting = nullptr;
  for (const ConfigKey& candidate : kKeys) {
    if (upper_key == candidate.key) {
      setting = &candidate;
      break;
    }
  }
  if (setting == nullptr) {
    const std::string nearest = NearestKey(upper_key);
    ReportWarning(path, line_number,
                  "unknown key " + Quoted(key) + (nearest.empty() ? "" : " (did you mean " + nearest + "?)") +
                      "; line ignored");
    return;
  }

  bool is_number = false;
  const bool real_value = setting->real_field != nullptr && options->fileType == 2;
  const bool real_rate = setting->rate_field != nullptr && options->featureSet == 2;
  const bool attitude = setting->field == &ConversionOptions::attitudeFrequency;
  std::string used;  // the value stored, as logged
  if (setting->rate_field != nullptr && rates != nullptr) {
    RateLines::Line& noted = attitude ? rates->attitude : rates->sampling;
    noted.path = path;
    noted.number = line_number;
    noted.key = std::string(key);
    noted.value = std::string(value);
    noted.real = real_rate;
  }
  if (real_rate) {
    // Both forms are stored; the real one is logged and judged.
    options->*(setting->field) = numbers::ParseInteger(value);
    const double rate = RealRate(value, &is_number);
    options->*(setting->rate_field) = rate;
    used = RateText(rate);
    Log("  +%s : %s\n", setting->label, used.c_str());
    if (attitude) {
      options->attitudeFrequencySet = true;
      if (!IsRealRate(rate)) WarnNoAttitudeRate(path, line_number, key, used);
    }
  } else if (real_value) {
    const double real = numbers::ParseReal(value, &is_number);
    options->*(setting->real_field) = numbers::NarrowToFloat(real);
    Log("  +%s : %.3f\n", setting->label,
                static_cast<double>(options->*(setting->real_field)));
    const float stored = options->*(setting->real_field);
    if (is_number && (stored > std::numeric_limits<float>::max() || stored < -std::numeric_limits<float>::max())) {
      ReportWarning(path, line_number,
                    "value " + Quoted(value) + " of key " + Quoted(key) +
                        " is beyond the range of a real factor; " + (stored > 0 ? "inf" : "-inf") + " is used");
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(stored));
    used = text;
  } else {
    const int32_t integer = numbers::ParseInteger(value, &is_number);
    options->*(setting->field) = integer;
    // A rate keeps its real form too, for a FEATURESET 2 line that follows.
    if (setting->rate_field != nullptr) options->*(setting->rate_field) = RealRate(value, nullptr);
    Log("  +%s : %d\n", setting->label,
                static_cast<int>(options->*(setting->field)));
    used = std::to_string(integer);
    if (attitude) {
      options->attitudeFrequencySet = true;
      if (integer <= 0) WarnNoAttitudeRate(path, line_number, key, used);
    }
  }
  if (is_number) {
    std::string_view token = value;
    if (!token.empty() && token.back() == '\n') token.remove_suffix(1);
    if (NumberEnd(token, real_value || real_rate) < token.size()) {
      ReportWarning(path, line_number,
                    "value " + Quoted(value) + " of key " + Quoted(key) + " has characters after its number; " +
                        used + " is used");
    }
  } else {
    if (IsBlank(value)) {
      ReportWarning(path, line_number,
               "key " + Quoted(key) + " has an empty value; 0 is used");
    } else {
      ReportWarning(path, line_number,
               "value " + Quoted(value) + " of key " + Quoted(key) +
                   " is not a number; 0 is used");
    }
  }
}

// Hands out the lines of a file one by one, read in blocks.  A line ends in
// LF, CR LF or a lone CR (as old Mac editors write); a UTF-8 byte-order mark
// at the start of the file (as Notepad writes) is passed over.  A line
// longer than kLongestLine is not kept whole: only its start is, for the
// message, so that memory stays bounded whatever the file holds.
class LineReader {
 public:
  explicit LineReader(platform::InputFile* file) : file_(file) {}

  static constexpr std::size_t kLongestLine = 1 << 16;

  enum Result { kLine, kTooLong, kEnd, kError };

  // Reads the next line into *line, ending in one line feed whatever ended
  // it; a last line without a line end as it stands.  kTooLong: the line
  // was longer than kLongestLine, *line holds its start.  On a read error
  // *error receives the reason.
  Result Next(std::string* line, std::string* error) {
    line->clear();
    bool tooLong = false;
    for (;;) {
      if (used_ == have_) {
        if (ended_) return tooLong ? kTooLong : line->empty() ? kEnd : kLine;
        size_t got = 0;
        if (!file_->Read(block_, sizeof block_, &got, error)) return kError;
        used_ = 0;
        have_ = got;
        if (got < sizeof block_) ended_ = true;
        if (!started_) {
          started_ = true;
          if (have_ >= 3 && std::memcmp(block_, "\xEF\xBB\xBF", 3) == 0) used_ = 3;
        }
        continue;
      }
      if (afterCr_) {
        // The LF of a CR LF pair, perhaps at the start of the next block.
        afterCr_ = false;
        if (block_[used_] == '\n') {
          ++used_;
          continue;
        }
      }
      const char* start = block_ + used_;
      const size_t available = have_ - used_;
      size_t piece = 0;
      while (piece < available && start[piece] != '\n' && start[piece] != '\r') ++piece;
      if (!tooLong) {
        const size_t room = kLongestLine - line->size();
        line->append(start, piece < room ? piece : room);
        tooLong = piece > room;
      }
      used_ += piece;
      if (piece == available) continue;
      afterCr_ = start[piece] == '\r';
      ++used_;
      if (tooLong) return kTooLong;
      line->push_back('\n');
      return kLine;
    }
  }

 private:
  platform::InputFile* file_;
  char block_[1 << 16];
  size_t have_ = 0;
  size_t used_ = 0;
  bool ended_ = false;
  bool started_ = false;  // the first block has been read
  bool afterCr_ = false;  // the last line ended in CR
};

// Applies the lines of an open configuration, named path in the log and
// the messages; 0 when read to its end, -2 (reported) on a read error.
int ApplyLines(const std::string& path, platform::InputFile* file, ConversionOptions* options, RateLines* rates) {
  std::string reason;
  Log("LoadConfigFile : %s\n\n", Printable(path).c_str());
  int status = 0;
  auto reader = std::make_unique<LineReader>(file);
  std::string line;
  unsigned long long line_number = 0;
  for (;;) {
    const LineReader::Result result = reader->Next(&line, &reason);
    if (result == LineReader::kEnd) break;
    ++line_number;
    if (result == LineReader::kError) {
      ReportFailure(path + ":" + std::to_string(line_number), "read error (" + reason + "); nothing is converted");
      status = -2;
      break;
    }
    if (result == LineReader::kTooLong) {
      ReportWarning(path, line_number,
                    "line " + Quoted(line) + " is longer than " + std::to_string(LineReader::kLongestLine) +
                        " characters; line ignored");
      continue;
    }
    ApplyLine(path, line_number, line, options, rates);
  }
  Log("\nLoadConfigFile : Complete.\n\n");
  return status;
}

// Configuration lines held in memory, read as a file is.
class MemoryInput : public platform::InputFile {
 public:
  explicit MemoryInput(std::string_view text) : text_(text) {}
  bool Read(char* data, size_t size, size_t* got, std::string*) override {
    const size_t n = std::min(size, text_.size() - at_);
    std::memcpy(data, text_.data() + at_, n);
    at_ += n;
    *got = n;
    return true;
  }
  bool Seek(uint64_t offset, std::string*) override {
    at_ = offset < text_.size() ? static_cast<size_t>(offset) : text_.size();
    return true;
  }
  bool Examine(platform::FileInfo* info, std::string*) override {
    *info = platform::FileInfo{};
    info->exists = true;
    info->regular = true;
    info->size = text_.size();
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

std::string ConfigPathBesideExecutable(const std::string& exe) {
  const std::size_t n = exe.size();
  const bool ends_in_exe =
      n >= 4 && exe[n - 4] == '.' && UpperCase(exe.substr(n - 3)) == "EXE";
  if (ends_in_exe) return exe.substr(0, n - 3) + "cnf";
  return exe + ".cnf";
}

int LoadConfigFile(const std::string& path, ConversionOptions* options, RateLines* rates) {
  platform::FileSystem* fs = platform::CurrentFileSystem();
  platform::FileInfo info;
  std::string reason;
  const bool known = fs->Stat(path, &info, &reason);
  if (known && info.directory) {
    ReportWarning(path, "is a directory, not a configuration file; skipped");
    return -1;
  }
  if (known && info.exists && !info.regular) {
    // A FIFO would block the program before it starts, a device such as
    // /dev/zero would never end.
    ReportWarning(path, "is not a regular file (a FIFO or a device), not a configuration file; skipped");
    return -1;
  }
  // Read as bytes: line ends are handled by LineReader, the same everywhere.
  // Opened without waiting, and only as a regular file: a path swapped for
  // a FIFO, or a file whose reads would block, fails instead of hanging.
  std::unique_ptr<platform::InputFile> file = fs->Open(path, platform::OpenMode::kRegularOnly, &reason);
  if (!file) {
    if (!known || info.exists) {
      // Settings that exist but cannot be read must not be replaced by the
      // defaults without a word: nothing is converted.
      ReportFailure(path, "cannot be read (" + reason + "); nothing is converted");
      return -2;
    }
    return -1;
  }
  return ApplyLines(path, file.get(), options, rates);
}

int LoadConfigText(const std::string& name, std::string_view text, ConversionOptions* options, RateLines* rates) {
  MemoryInput input(text);
  return ApplyLines(name, &input, options, rates);
}

void SettleRates(const RateLines& rates, const ConversionOptions& options) {
  const bool real = options.featureSet == 2;
  bool logged = false;
  for (const ConfigKey& setting : kKeys) {
    if (setting.rate_field == nullptr) continue;
    const bool attitude = setting.field == &ConversionOptions::attitudeFrequency;
    const RateLines::Line& line = attitude ? rates.attitude : rates.sampling;
    if (line.path.empty() || line.real == real) continue;
    const int32_t whole = options.*(setting.field);
    const double value = options.*(setting.rate_field);
    if (static_cast<double>(whole) == value) continue;  // the log shows the value used
    const std::string used = real ? RateText(value) : std::to_string(whole);
    Log("  +%s : %s\n", setting.label, used.c_str());
    logged = true;
    ReportWarning(line.path, line.number,
                  "value " + Quoted(line.value) + " of key " + Quoted(line.key) +
                      (real ? " is read as a real number under FEATURESET 2; "
                            : " is read as a whole number under FEATURESET 1; ") +
                      used + " is used");
    if (attitude && !(real ? IsRealRate(value) : whole > 0)) {
      WarnNoAttitudeRate(line.path, line.number, line.key, used);
    }
  }
  if (logged) Log("\n");
}

int LoadConfigFiles(ConversionOptions* options, const std::vector<std::string>& named) {
  std::string executable;
  std::string error;
  int status = 0;
  RateLines rates;
  const std::string system = platform::SystemConfigPath();
  if (!system.empty() && LoadConfigFile(system, options, &rates) == -2) status = -1;
  if (platform::ExecutablePath(&executable, &error)) {
    if (LoadConfigFile(ConfigPathBesideExecutable(executable), options, &rates) == -2) status = -1;
  } else {
    ReportWarning("cannot find the program's own path (" + error +
         "); the configuration file beside it is skipped");
  }
  if (LoadConfigFile("brelvik.cnf", options, &rates) == -2) status = -1;
  for (const std::string& path : named) {
    // Asked for by name: one that is not there is a failure, never the
    // defaults in its place.
    platform::FileInfo info;
    std::string reason;
    if (platform::CurrentFileSystem()->Stat(path, &info, &reason) && !info.exists) {
      ReportFailure(path, "no such configuration file; nothing is converted");
      status = -1;
      continue;
    }
    if (LoadConfigFile(path, options, &rates) != 0) status = -1;
  }
  if (status == 0) SettleRates(rates, *options);
  return status;
}

void WarnAboutRates(const ConversionOptions& options) {
  if (!options.attitudeFrequencySet) return;
  if (options.featureSet == 2) {
    const double filter = IsRealRate(options.samplingFrequencyReal) ? options.samplingFrequencyReal : 50.0;
    const double attitude = IsRealRate(options.attitudeFrequencyReal) ? options.attitudeFrequencyReal : 50.0;
    if (filter == attitude) return;
    ReportWarning("the filters are designed for " + RateText(filter) +
                  " rows per second (SAMPLINGFREQUENCY) but roll, pitch and yaw assume " + RateText(attitude) +
                  " (ATTITUDEFREQUENCY)");
    return;
  }
  const int32_t filter = options.samplingFrequency > 0 ? options.samplingFrequency : 50;
  const int32_t attitude = options.attitudeFrequency > 0 ? options.attitudeFrequency : 50;
  if (filter == attitude) return;
  ReportWarning("the filters are designed for " + std::to_string(filter) +
                " rows per second (SAMPLINGFREQUENCY) but roll, pitch and yaw assume " + std::to_string(attitude) +
                " (ATTITUDEFREQUENCY)");
}
