// Dispatch of one named file to its converter.
#include "driver/convert.h"

#include "recordings/conversion.h"
#include "recordings/name_kind.h"

int ConvertFile(const std::string& inputName, const std::string* outputName,
                ConversionOptions* options, std::string* error, RecordingSummary* summary) {
  // KindOfName decides by the name alone, in the named-file sense. Only text recordings and data
  // sets reach ConvertRecording, and its own result, 0 or -1, is returned unchanged.
  const NameKind kind = KindOfName(inputName, *options, NameUse::kNamed);
  switch (kind) {
    case NameKind::kTextRecording:
    case NameKind::kDataSet:
      return ConvertRecording(kind, inputName, outputName, options, error, NameUse::kNamed, summary);
    // Refused kinds only fill *error and return -1. The caller puts the file's name before the
    // reason.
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
  std::string ending, lower;
  // NearMissOf fills ending and lower, which only the kCase message uses. Each near miss names the
  // setting or spelling that would have made the name a recording.
  const NearMiss near = NearMissOf(inputName, *options, &ending, &lower);
  if (near == NearMiss::kCase) {
    *error = "not a recording: the name ends in \"" + ending + "\", and endings are compared as written (\"" + lower +
             "\" would be read)";
  } else if (near == NearMiss::kTxtKey) {
    *error = "not a recording: TXTRECORDINGS 1 reads names ending in \".txt\" as text recordings";
  } else if (near == NearMiss::kDatKey) {
    *error = "not a recording: DATRECORDINGS 1 reads names ending in \".dat\" as text recordings";
  } else {
    *error = "not a recording: the name ends neither in \".csv\" nor in \".bin\" (FILETYPE 4 reads other names as data sets)";
  }
  // Every name that falls out of the switch fails, with *error set by one of the four branches
  // above.
  return -1;
}
