// Names, kinds and blocks of the feature file's columns.
#include "python/feature_columns.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "features/processor.h"

namespace {

constexpr size_t kHugePage = size_t{1} << 21;

}  // namespace

// Zero bytes becomes one, so a kind with no columns still gets a block that ReleaseBlock can free.
void* AllocateBlock(size_t bytes) {
  if (bytes == 0) bytes = 1;
  void* block = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only blocks of four huge pages (8 MiB) or more take this path; posix_memalign memory is freed
  // by free too, so ReleaseBlock serves both paths.
  if (bytes >= 4 * kHugePage) {
    // Rounds up to whole huge pages: 9 MiB plus one byte becomes 10 MiB.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (posix_memalign(&block, kHugePage, rounded) != 0) throw std::bad_alloc();
    madvise(block, rounded, MADV_HUGEPAGE);  // advice: failing changes nothing
    return block;
  }
#endif
  block = std::malloc(bytes);
  if (!block) throw std::bad_alloc();
  return block;
}

void ReleaseBlock(void* block) { std::free(block); }

FeatureColumns::FeatureColumns(std::vector<std::string> names, std::vector<bool> real, int64_t capacity)
    : names_(std::move(names)), real_(std::move(real)) {
  // A slot counts columns of the same kind so far: kinds real, whole, real give slots 0, 0, 1.
  for (const bool r : real_) slots_.push_back(r ? realColumns_++ : integerColumns_++);
  Grow(std::max<int64_t>(capacity, 1), 0);
}

void FeatureColumns::Grow(int64_t capacity, int64_t keep) {
  const size_t cells = static_cast<size_t>(capacity);
  // Both new blocks are made before the old ones are replaced, so a bad_alloc leaves the columns
  // as they were.
  std::unique_ptr<int64_t[], BlockRelease> integers(
      static_cast<int64_t*>(AllocateBlock(sizeof(int64_t) * static_cast<size_t>(integerColumns_) * cells)));
  std::unique_ptr<double[], BlockRelease> reals(
      static_cast<double*>(AllocateBlock(sizeof(double) * static_cast<size_t>(realColumns_) * cells)));
  for (int c = 0; c < integerColumns_ && keep > 0; ++c) {
    // Reads through this->integers(c), which still uses the old capacity_; capacity_ must change
    // only after the copies.
    std::memcpy(integers.get() + static_cast<size_t>(c) * capacity, this->integers(c), sizeof(int64_t) * keep);
  }
  for (int c = 0; c < realColumns_ && keep > 0; ++c) {
    std::memcpy(reals.get() + static_cast<size_t>(c) * capacity, this->reals(c), sizeof(double) * keep);
  }
  integers_ = std::move(integers);
  reals_ = std::move(reals);
  capacity_ = capacity;
}

// "a, b,c" gives a, b and c; an empty header gives one empty name, and a trailing comma a last
// empty one.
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
  // Only feature set 2 has reals; the named columns stay whole numbers.
  if (featureSet != 2) return false;
  return !(name == "seqno" || name == "fall_counter" || name == "accX" || name == "accY" || name == "accZ" ||
           name == "gyroX" || name == "gyroY" || name == "gyroZ");
}

FeatureColumns ColumnsFor(const ConversionOptions& options, int64_t capacity) {
  std::vector<std::string> names = HeaderNames(FeatureHeader(options));
  std::vector<bool> real;
  for (const std::string& name : names) real.push_back(IsRealColumn(name, options.featureSet));
  return FeatureColumns(std::move(names), std::move(real), capacity);
}
