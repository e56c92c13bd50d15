// Samples from arrays.
#include "python/array_source.h"

#include <cmath>

#include "driver/diagnostics.h"
#include "features/processor.h"
#include "recordings/number_fields.h"
#include "recordings/real_count.h"

// Only FEATURESET 2 selects the research path; the real factors are copied here, so pumping reads
// nothing more from the options.
ArraySource::ArraySource(ValueRows acc, ValueRows gyro, int64_t samples, const ConversionOptions& options)
    : acc_(acc),
      gyro_(gyro),
      samples_(samples),
      research_(options.featureSet == 2),
      fullRange_(options.fullRange != 0),
      accFactor_(static_cast<double>(options.accScalingFactorReal)),
      gyroFactor_(static_cast<double>(options.gyroScalingFactorReal)) {}

// Picks one of four instantiations, so the per-sample loop tests neither flag; it always returns
// true and leaves error untouched.
bool ArraySource::Pump(SampleProcessor* processor, std::string*) {
  if (research_) {
    if (fullRange_) return PumpAs<true, true>(processor);
    return PumpAs<true, false>(processor);
  }
  if (fullRange_) return PumpAs<false, true>(processor);
  return PumpAs<false, false>(processor);
}

template <bool research, bool fullRange>
bool ArraySource::PumpAs(SampleProcessor* processor) {
  // Laid out like v below: indices 0 to 2 take the acceleration factor, 3 to 5 the angular-rate
  // factor.
  const double factors[6] = {accFactor_, accFactor_, accFactor_, gyroFactor_, gyroFactor_, gyroFactor_};
  for (int64_t k = 0; k < samples_; ++k) {
    double v[6];
    for (int i = 0; i < 3; ++i) {
      v[i] = acc_.values[k * acc_.rowStride + i * acc_.columnStride];
      v[3 + i] = gyro_.values[k * gyro_.rowStride + i * gyro_.columnStride];
    }
    // A value times 0 is 0 for every finite value, not a number otherwise.
    const double test = (v[0] * 0.0 + v[1] * 0.0) + (v[2] * 0.0 + v[3] * 0.0) + (v[4] * 0.0 + v[5] * 0.0);
    // One NaN or infinity among the six turns the whole sum into NaN, and NaN compares unequal to
    // 0.0, so one test covers the sample.
    if (test != 0.0) {
      if (notFinite_++ == 0) firstNotFinite_ = k;
      // The skipped row is never processed, so under FEATURESET 2 the next sample's seqno jumps by
      // two.
      if (research) continue;
      // What the first feature set reads for a field that is no number.
      for (double& value : v) {
        if (!std::isfinite(value)) value = 0.0;
      }
    }
    SensorSample sample;
    int32_t* counts[6] = {&sample.accX, &sample.accY, &sample.accZ, &sample.gyroX, &sample.gyroY, &sample.gyroZ};
    bool allInRange = true;
    for (int i = 0; i < 6; ++i) {
      bool inRange;
      *counts[i] = RealCount<research>(v[i] * factors[i], fullRange, &inRange);
      if (!fullRange && !inRange) {
        if (cut_ == 0 && allInRange) firstCut_ = k;
        // Counts values, not samples: a row with two values out of range adds 2.
        ++cut_;
        allInRange = false;
      }
    }
    // Row 70000 under FEATURESET 1 becomes seqno 4464, which is 70000 minus 65536.
    sample.seqno = research ? k : numbers::Low16(static_cast<uint32_t>(static_cast<uint64_t>(k)));
    ProcessSample(processor, &sample);
  }
  return true;
}

// The rows named in both warnings are 0-based, as k counted them.
void ArraySource::WarnAboutSkipped(const std::string& inputName) const {
  if (notFinite_ > 0) {
    ReportWarning(inputName, std::to_string(notFinite_) + " sample(s) with a value that is not a finite number " +
                                 (research_ ? "skipped" : "read as 0") + " (the first: row " +
                                 std::to_string(firstNotFinite_) + ")" +
                                 (research_ ? "" : "; FEATURESET 2 skips such samples"));
  }
  if (cut_ > 0) {
    ReportWarning(inputName, std::to_string(cut_) + " value(s) outside -32768..32767 were cut to 16 bits (the first on row " +
                                 std::to_string(firstCut_) + "); FULLRANGE 1 keeps them whole");
  }
}
