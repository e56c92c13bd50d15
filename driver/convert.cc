// Dispatch of one named file to its converter.
#include "driver/convert.h"

#include "recordings/conversion.h"
#include "recordings/name_kind.h"

int ConvertFile(const std::string& inputName, const std::string* outputName,
                ConversionOptions* options, std::string* error, RecordingSummary* summary) {
  const NameKind kind = KindOfName(inputName, *options, NameUse::kNamed);
  switch (kind) {
    case NameKind::kTextRecording:
    case NameKind::kDataSet:
      return ConvertRecording(kind, inputName, outputName, options, error, NameUse::kNamed, summary);
    case NameKind::kFeatureFile:
      *error = "is a feature file (its name ends in \"_JUX.csv\"); feature files are never converted";
      return -1;
    case NameKind::kPartnerFile: {
      *error = "is the angular rate's file of a recording (GYROFILE " + options->gyroFileFrom + "=" +
               options->gyroFileTo + "); convert the acceleration file, which reads it";
      return -1;
    }
    case NameKind::kOther:
      break;
  }
  // A name that nearly names a recording says what would take it.
  const size_t dot = inputName.rfind('.');
  const std::string ending = dot == std::string::npos ? std::string() : inputName.substr(dot);
  std::string lower = ending;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower != ending && (lower == ".csv" || lower == ".bin" || lower == ".txt" || lower == ".dat")) {
    *error = "not a recording: the name ends in \"" + ending + "\", and endings are compared as written (\"" + lower +
             "\" would be read)";
  } else if (ending == ".txt" && options->txtRecordings == 0) {
    *error = "not a recording: TXTRECORDINGS 1 reads names ending in \".txt\" as text recordings";
  } else if (ending == ".dat" && options->datRecordings == 0) {
    *error = "not a recording: DATRECORDINGS 1 reads names ending in \".dat\" as text recordings";
  } else {
    *error = "not a recording: the name ends neither in \".csv\" nor in \".bin\" (FILETYPE 4 reads other names as data sets)";
  }
  return -1;
}
