// The columns of a feature file as numbers: what the Python module hands
// to pandas.  A column holds whole numbers (64-bit integers) or reals
// (doubles), named as in the feature file's header without its blanks.
// The reals of the research feature set are the decimals the file holds
// (two for the magnitudes, angles and differences, up to six for time_s),
// as the nearest double, exactly what a correctly rounded reading of the
// file's text gives.
#ifndef BRELVIK_PYTHON_FEATURE_COLUMNS_H_
#define BRELVIK_PYTHON_FEATURE_COLUMNS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "features/options.h"

struct FeatureColumn {
  std::string name;
  bool real = false;  // reals, else whole numbers
  std::vector<int64_t> integers;
  std::vector<double> reals;
};

struct FeatureColumns {
  std::vector<FeatureColumn> columns;
  int64_t rows = 0;
};

// The names of the header line, split at its commas, blanks removed.
std::vector<std::string> HeaderNames(const std::string& header);

// The columns, without rows, of the feature file the options give: their
// names and whether each holds reals.
FeatureColumns EmptyColumns(const ConversionOptions& options);

// Whether a column of the research feature set holds reals (time_s and the
// two-decimal columns); every column of the first set holds whole numbers.
bool IsRealColumn(const std::string& name, int32_t featureSet);

// hundredths / 100 as the nearest double: the value of the text "h.hh".
inline double FromHundredths(int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

#endif  // BRELVIK_PYTHON_FEATURE_COLUMNS_H_
