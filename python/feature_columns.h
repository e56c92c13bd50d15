// The columns of a feature file as numbers: what the Python module hands
// to pandas.  A column holds whole numbers (64-bit integers) or reals
// (doubles), named as in the feature file's header without its blanks.
// The reals of the research feature set are the decimals the file holds
// (two for the magnitudes, angles and differences, up to six for time_s),
// as the nearest double, exactly what a correctly rounded reading of the
// file's text gives.
//
// The whole-number columns lie in one block and the real ones in another,
// a column after the other (capacity values each), which is how pandas
// keeps the columns of a DataFrame: the blocks become its own without a
// copy.
#ifndef BRELVIK_PYTHON_FEATURE_COLUMNS_H_
#define BRELVIK_PYTHON_FEATURE_COLUMNS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/options.h"

// A block's memory: large blocks are taken in huge pages where the system
// offers them (fewer page faults while the rows are written).  Released by
// ReleaseBlock.
void* AllocateBlock(size_t bytes);
void ReleaseBlock(void* block);
struct BlockRelease {
  void operator()(void* block) const { ReleaseBlock(block); }
};

class FeatureColumns {
 public:
  FeatureColumns() = default;
  // Columns of the given names, each real or not, with room for capacity
  // rows (at least one).
  FeatureColumns(std::vector<std::string> names, std::vector<bool> real, int64_t capacity);

  const std::vector<std::string>& names() const { return names_; }
  const std::vector<bool>& real() const { return real_; }
  // A column's place in its block.
  int slot(size_t column) const { return slots_[column]; }
  int64_t capacity() const { return capacity_; }

  // The first value of the slot-th whole-number or real column.
  int64_t* integers(int slot) { return integers_.get() + static_cast<size_t>(slot) * static_cast<size_t>(capacity_); }
  double* reals(int slot) { return reals_.get() + static_cast<size_t>(slot) * static_cast<size_t>(capacity_); }
  int integerColumns() const { return integerColumns_; }
  int realColumns() const { return realColumns_; }

  // Room for capacity rows, the first rows kept.
  void Grow(int64_t capacity, int64_t rows);

  // The blocks, to hand over (the columns hold none afterwards).  Values
  // past the rows held are undefined.
  std::unique_ptr<int64_t[], BlockRelease> TakeIntegers() { return std::move(integers_); }
  std::unique_ptr<double[], BlockRelease> TakeReals() { return std::move(reals_); }

  int64_t rows = 0;  // rows held

 private:
  std::vector<std::string> names_;
  std::vector<bool> real_;
  std::vector<int> slots_;
  int integerColumns_ = 0, realColumns_ = 0;
  int64_t capacity_ = 0;
  // Not cleared when made: each value is written before it is read, so the
  // memory is touched once.
  std::unique_ptr<int64_t[], BlockRelease> integers_;
  std::unique_ptr<double[], BlockRelease> reals_;
};

// The names of the header line, split at its commas, blanks removed.
std::vector<std::string> HeaderNames(const std::string& header);

// Whether a column of the research feature set holds reals (time_s and the
// two-decimal columns); every column of the first set holds whole numbers.
bool IsRealColumn(const std::string& name, int32_t featureSet);

// The columns of the feature file the options give, with room for capacity
// rows.
FeatureColumns ColumnsFor(const ConversionOptions& options, int64_t capacity);

// hundredths / 100 as the nearest double: the value of the text "h.hh".
inline double FromHundredths(int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

#endif  // BRELVIK_PYTHON_FEATURE_COLUMNS_H_
