// Recordings by the ending of their names.
#include "recordings/name_kind.h"

#include <string>

#include "recordings/output_name.h"
#include "recordings/table_layout.h"

namespace {

// A text recording's name by its ending.  Under GYROFILE only an
// acceleration file is a recording: its partner never is, and a walk
// passes over every other file.
NameKind TextKind(std::string_view name, const ConversionOptions& options, NameUse use) {
  // Without GYROFILE every text name is a recording and no partner test is made.
  if (options.gyroFileFrom.empty()) return NameKind::kTextRecording;
  std::string partner;
  // A name from which PartnerPath derives a partner holds the acceleration part, so it is a
  // recording; the derived path is dropped here.
  if (PartnerPath(name, options, &partner)) return NameKind::kTextRecording;
  // Tested only after PartnerPath fails, so a name that yields a partner is never taken as one.
  if (IsPartnerPath(name, options)) return NameKind::kPartnerFile;
  // A named file stays a text recording so the reader can refuse it; a walk passes over it.
  return use == NameUse::kNamed ? NameKind::kTextRecording : NameKind::kOther;
}

}  // namespace

NameKind KindOfName(std::string_view name, const ConversionOptions& options, NameUse use) {
  // The feature suffix is tested before ".csv", so "walk01_JUX.csv" is a feature file and never
  // reaches the text-recording tests.
  if (EndsWith(name, kFeatureSuffix)) return NameKind::kFeatureFile;
  if (EndsWith(name, ".csv")) return TextKind(name, options, use);
  // Without its key a ".txt" or ".dat" name falls through to the FILETYPE 4 rule, so a named
  // "walk01.txt" there is a data set.
  if (options.txtRecordings != 0 && EndsWith(name, ".txt")) return TextKind(name, options, use);
  if (options.datRecordings != 0 && EndsWith(name, ".dat")) return TextKind(name, options, use);
  if (EndsWith(name, ".bin")) return NameKind::kDataSet;
  if (use == NameUse::kNamed && options.fileType == 4) return NameKind::kDataSet;
  return NameKind::kOther;
}

NearMiss NearMissOf(std::string_view name, const ConversionOptions& options, std::string* ending,
                    std::string* lower) {
  // The last dot gives the ending, so "a.b.CSV" gives ".CSV"; with no dot the ending is empty and
  // the result is kNone.
  const size_t dot = name.rfind('.');
  *ending = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
  *lower = *ending;
  for (char& c : *lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The lowered ending must differ from the ending, so an exact ".csv" is no near miss.
  if (*lower != *ending && (*lower == ".csv" || *lower == ".bin" || *lower == ".txt" || *lower == ".dat")) {
    return NearMiss::kCase;
  }
  if (*ending == ".txt" && options.txtRecordings == 0) return NearMiss::kTxtKey;
  if (*ending == ".dat" && options.datRecordings == 0) return NearMiss::kDatKey;
  return NearMiss::kNone;
}
