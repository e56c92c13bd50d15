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
  *error = "not a recording: the name ends neither in \".csv\" nor in \".bin\" (FILETYPE 4 reads other names as data sets)";
  return -1;
}
