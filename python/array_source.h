// Samples from arrays of numbers, a sample source: the acceleration in g
// and the angular rate in degrees per second, one row of three values each
// per sample, read as the text reader reads a recording of real values
// (FILETYPE 2) holding the same numbers after a leading column that holds
// the row's index and is the sequence number ("k,ax,ay,az,gx,gy,gz" with
// SKIPDATACOUNT 1 and SEQNOINDEX 1): each value times its real factor (8192
// and 65.536 for g and deg/s), rounded to the nearest count under
// FEATURESET 2 and truncated under 1, cut to 16 bits unless FULLRANGE; the
// sequence number is the row (wrapped to 16 bits under FEATURESET 1).  A
// value that is not a finite number (NaN, an infinity) is what "nan" or
// "inf" in such a line is: under FEATURESET 2 its sample is skipped, under 1
// it reads as 0; either way a warning counts them.
#ifndef BRELVIK_PYTHON_ARRAY_SOURCE_H_
#define BRELVIK_PYTHON_ARRAY_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "features/options.h"
#include "recordings/conversion.h"

// Three values a sample: values[k * rowStride + i * columnStride], strides
// in elements.
struct ValueRows {
  const double* values;
  ptrdiff_t rowStride, columnStride;
};

class ArraySource : public SampleSource {
 public:
  ArraySource(ValueRows acc, ValueRows gyro, int64_t samples, const ConversionOptions& options);

  bool Pump(SampleProcessor* processor, std::string* error) override;
  void WarnAboutSkipped(const std::string& inputName) const override;
  bool wideValues() const override { return fullRange_; }

 private:
  template <bool research, bool fullRange>
  bool PumpAs(SampleProcessor* processor);

  ValueRows acc_, gyro_;
  int64_t samples_;
  bool research_, fullRange_;
  double accFactor_, gyroFactor_;
  int64_t notFinite_ = 0;      // samples with a value that is not a finite number
  int64_t firstNotFinite_ = 0;  // the first of them, its 0-based row
  int64_t cut_ = 0;            // values cut to 16 bits
  int64_t firstCut_ = 0;       // the row of the first
};

#endif  // BRELVIK_PYTHON_ARRAY_SOURCE_H_
