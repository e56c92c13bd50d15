// Names of inputs and of the feature files made from them.
#ifndef BRELVIK_RECORDINGS_OUTPUT_NAME_H_
#define BRELVIK_RECORDINGS_OUTPUT_NAME_H_

#include <string>
#include <string_view>

// True when name is at least as long as suffix and ends in it (case-sensitive).
inline bool EndsWith(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

inline constexpr std::string_view kFeatureSuffix = "_JUX.csv";

// The feature file's default name.  When the file name proper ends in a dot
// and three characters other than a dot, those four characters are
// replaced by "_JUX.csv" (walk01.csv and walk01.dat give walk01_JUX.csv);
// any other name has "_JUX.csv" appended whole (data_001 gives
// data_001_JUX.csv, trial.json gives trial.json_JUX.csv), so that names
// differing only in their last characters keep outputs of their own.  The
// result always lies beside the input.
std::string DefaultOutputName(std::string_view input);

#endif  // BRELVIK_RECORDINGS_OUTPUT_NAME_H_
