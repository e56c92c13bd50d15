// Reading a feature file of either feature set back into columns of
// numbers (feature_columns.h), for the Python module: a plain reader of the
// files the program writes, much faster than a general CSV reader.  The
// header names the columns; the first feature set's columns are whole
// numbers, the research set's time_s and two-decimal columns reals, each
// the nearest double to its text.  The file is read a block at a time.
#ifndef BRELVIK_PYTHON_FEATURE_READER_H_
#define BRELVIK_PYTHON_FEATURE_READER_H_

#include <cstdint>
#include <string>

#include "python/feature_columns.h"

// Reads the feature file at path into *columns, and its feature set (1 or
// 2) into *featureSet.  False with *error filled when the file cannot be
// opened or read, does not begin with a feature file's header, or has a row
// that is not one of its rows (a count of fields other than the header's,
// a field that is no number of its column's kind); the error names the
// line.
bool ReadFeatureFile(const std::string& path, FeatureColumns* columns, int32_t* featureSet, std::string* error);

#endif  // BRELVIK_PYTHON_FEATURE_READER_H_
