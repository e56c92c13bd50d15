// Names and kinds of the feature file's columns.
#include "python/feature_columns.h"

#include "features/processor.h"

std::vector<std::string> HeaderNames(const std::string& header) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : header) {
    if (c == ',') {
      names.push_back(name);
      name.clear();
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      name += c;
    }
  }
  names.push_back(name);
  return names;
}

bool IsRealColumn(const std::string& name, int32_t featureSet) {
  if (featureSet != 2) return false;
  return !(name == "seqno" || name == "fall_counter" || name == "accX" || name == "accY" || name == "accZ" ||
           name == "gyroX" || name == "gyroY" || name == "gyroZ");
}

FeatureColumns EmptyColumns(const ConversionOptions& options) {
  FeatureColumns result;
  for (const std::string& name : HeaderNames(FeatureHeader(options))) {
    FeatureColumn column;
    column.name = name;
    column.real = IsRealColumn(name, options.featureSet);
    result.columns.push_back(std::move(column));
  }
  return result;
}
