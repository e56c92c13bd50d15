// The summary table: its fields, its rows, and its checked, safe writing
// through the platform's file system.
#include "driver/summary_file.h"

#include <cmath>
#include <memory>
#include <new>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace {

// The rules of the summary's output: named by the user, it replaces only an
// empty file or an earlier summary.
platform::OutputRules SummaryRules() {
  // The rules are built in one place, so the check in Open and the one in Create at Commit judge
  // an existing file the same way.
  platform::OutputRules rules;
  rules.defaultName = false;
  rules.allowedStarts = {kSummaryHeaderStart};
  return rules;
}

// The folder path lies in, as the file system is asked about it: "." for a
// bare name, the root itself for a name in the root.
std::string FolderOf(const std::string& path) {
  // The folder part is what precedes the base name; for "out/summary.csv" that is 15 - 11 = 4
  // characters, "out/".
  const size_t base = path.size() - platform::BaseName(path).size();
  if (base == 0) return ".";
  std::string folder = path.substr(0, base);
  while (folder.size() > platform::RootLength(folder) && platform::IsPathSeparator(folder.back())) folder.pop_back();
  // If trimming leaves nothing, the current folder is used.
  return folder.empty() ? "." : folder;
}

// The value's field follows its comma; a value that is not finite gives the empty field, as in
// ",,".
void AppendDecimals(std::string* line, double value, int decimals) {
  *line += ',';
  *line += FixedDecimals(value, decimals);
}

}  // namespace

std::string FixedDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return "";
  // Clamping to 0..9 keeps the unit at most 10^9, so the unit and the digits stay inside uint64_t.
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  uint64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  // Rounding works on the magnitude and the sign is added afterwards, so halves go away from zero
  // on both sides.
  const bool negative = value < 0.0;
  // The product is one rounding away from the exact one; the rounding of
  // what it leaves after truncation is exact (see stages::RoundNonNegative).
  const double scaled = (negative ? -value : value) * static_cast<double>(unit);
  // Values at or above 2^62 are not cast; they are held at the limit, and the increment below
  // cannot overflow.
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  uint64_t whole = 0;
  if (scaled < kLimit) {
    whole = static_cast<uint64_t>(scaled);
    // This rounds a half up on the magnitude: 0.125 with 2 decimals scales to 12.5, truncates to
    // 12, leaves 0.5, and gives 13.
    if (scaled - static_cast<double>(whole) >= 0.5) ++whole;
  } else {
    whole = static_cast<uint64_t>(kLimit);
  }
  // The sign depends on the rounded digits: -0.0004 with 3 decimals rounds to 0 and prints
  // "0.000".
  std::string text = negative && whole != 0 ? "-" : "";
  text += std::to_string(whole / unit);
  if (decimals > 0) {
    const std::string fraction = std::to_string(whole % unit);
    text += '.';
    // The fraction is padded to full width: 0.05 with 4 decimals gives whole 500, so one zero goes
    // before "500", giving "0.0500".
    text.append(static_cast<size_t>(decimals) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

std::string CsvField(const std::string& text) {
  // A name with none of the four characters is returned as it is, the empty name included.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string field = "\"";
  for (const char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

std::string SummaryLine(const std::string& input, const std::string& output, const RecordingSummary& s) {
  std::string line = CsvField(input);
  line += ',';
  line += CsvField(output);
  line += ',';
  // The feature set and the two row counts are integers and go out through to_string, not
  // FixedDecimals.
  line += std::to_string(s.featureSet);
  line += ',';
  line += std::to_string(s.rows);
  // Fields follow the header's column order, and the two must stay in step. Seconds get 3
  // decimals, g gets 4, degrees get 2.
  AppendDecimals(&line, s.durationSeconds, 3);
  AppendDecimals(&line, s.peakRawAccG, 4);
  AppendDecimals(&line, s.peakRawAccSeconds, 3);
  AppendDecimals(&line, s.over2gSeconds, 3);
  AppendDecimals(&line, s.minLpfAccG, 4);
  line += ',';
  line += std::to_string(s.longestFallRows);
  AppendDecimals(&line, s.longestFallSeconds, 3);
  AppendDecimals(&line, s.longestFallStartSeconds, 3);
  AppendDecimals(&line, s.peakRawOmegaDps, 2);
  AppendDecimals(&line, s.rollStartDeg, 2);
  AppendDecimals(&line, s.pitchStartDeg, 2);
  AppendDecimals(&line, s.rollEndDeg, 2);
  AppendDecimals(&line, s.pitchEndDeg, 2);
  line += '\n';
  return line;
}

bool SummaryFile::Open(const std::string& path, std::string* error) {
  // Any earlier state is cleared first, so a failed Open leaves nothing open.
  Abandon();
  platform::FileSystem* fs = platform::CurrentFileSystem();
  const std::string what = "cannot create the summary " + path + ": ";
  std::string reason;
  platform::FileInfo out;
  // An empty name, or one ending in a separator, has no file part to create.
  if (path.empty() || platform::BaseName(path).empty()) {
    *error = what + "the name ends in a folder, not a file";
    return false;
  }
  if (!fs->Stat(path, &out, &reason)) {
    *error = what + reason;
    return false;
  }
  if (out.exists && out.directory) {
    *error = what + "it is a folder";
    return false;
  }
  // The folder is checked only for a file that does not exist yet, because an existing file's
  // folder is already known.
  if (!out.exists) {
    const std::string folder = FolderOf(path);
    platform::FileInfo in;
    if (!fs->Stat(folder, &in, &reason)) {
      *error = what + reason;
      return false;
    }
    if (!in.exists || !in.directory) {
      *error = what + "its folder " + folder + (in.exists ? " is not a folder" : " does not exist");
      return false;
    }
  }
  const platform::OutputRules rules = SummaryRules();
  // Only a non-empty regular file is read. An empty file, or a standard stream, may be replaced
  // without a look at its start.
  if (out.exists && out.regular && out.size > 0 && !out.standardStream) {
    std::string start;
    if (!fs->ReadPrefix(path, platform::BytesJudged(rules), &start, &reason)) {
      *error = what + reason;
      return false;
    }
    if (!platform::BeginsAsAllowed(start, rules)) {
      *error = "refusing to replace " + path +
               " by the summary: it exists and is not a summary (its first line does not begin with " +
               platform::AllowedStartsText(rules) + ")";
      return false;
    }
  }
  // Only memory changes here: the header waits in text_, and the disk is untouched until Commit.
  path_ = path;
  text_ = std::string(kSummaryHeader) + "\n";
  open_ = true;
  return true;
}

void SummaryFile::Add(const std::string& input, const std::string& output, const RecordingSummary& summary) {
  if (!open_) {
    // Only the first error is kept, and Commit reports it.
    if (addError_.empty()) addError_ = "a row was added to a summary that was not open";
    return;
  }
  // After one failed Add, later rows are dropped, so the table never has a gap in it.
  if (!addError_.empty()) return;
  try {
    text_ += SummaryLine(input, output, summary);
    // rows_ counts only rows appended: if the append throws, this line is skipped.
    ++rows_;
  } catch (const std::bad_alloc&) {
    addError_ = "out of memory: the system would not give the summary the memory its rows need";
    // The buffer is released, since the rows are lost anyway and memory is short.
    text_.clear();
    text_.shrink_to_fit();
  }
}

bool SummaryFile::Commit(std::string* error) {
  if (!open_) {
    *error = addError_.empty() ? "no summary was opened" : addError_;
    Abandon();
    return false;
  }
  if (!addError_.empty()) {
    *error = "cannot write the summary " + path_ + ": " + addError_;
    Abandon();
    return false;
  }
  platform::FileSystem* fs = platform::CurrentFileSystem();
  std::string reason;
  // The rules go to Create again, so a file that took the path after Open can still be refused.
  std::unique_ptr<platform::OutputFile> file = fs->Create(path_, SummaryRules(), &reason);
  if (!file) {
    *error = "cannot create the summary " + path_ + ": " + reason;
    Abandon();
    return false;
  }
  if (!file->Write(text_.data(), text_.size(), &reason)) {
    // The temporary is discarded before Abandon, so no part of the summary stays.
    file->Discard();
    *error = "write error on the summary " + path_ + ": " + (reason.empty() ? "write failed" : reason);
    Abandon();
    return false;
  }
  const bool committed = file->Commit(&reason);
  if (!committed) *error = "write error on the summary " + path_ + ": " + reason;
  // Every path out of Commit ends in Abandon, so the summary is closed whether or not the write
  // succeeded.
  Abandon();
  return committed;
}

void SummaryFile::Abandon() {
  path_.clear();
  text_.clear();
  addError_.clear();
  rows_ = 0;
  // After this, Commit fails with "no summary was opened" and Add records an error.
  open_ = false;
}
