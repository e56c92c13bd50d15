// Recordings by the ending of their names.
#include "recordings/name_kind.h"

#include "recordings/output_name.h"

NameKind KindOfName(std::string_view name, const ConversionOptions& options, NameUse use) {
  if (EndsWith(name, kFeatureSuffix)) return NameKind::kFeatureFile;
  if (EndsWith(name, ".csv")) return NameKind::kTextRecording;
  if (options.txtRecordings != 0 && EndsWith(name, ".txt")) return NameKind::kTextRecording;
  if (EndsWith(name, ".bin")) return NameKind::kDataSet;
  if (use == NameUse::kNamed && options.fileType == 4) return NameKind::kDataSet;
  return NameKind::kOther;
}
