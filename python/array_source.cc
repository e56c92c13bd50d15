// Samples from arrays.
#include "python/array_source.h"

#include <cmath>

#include "driver/diagnostics.h"
#include "features/processor.h"
#include "recordings/number_fields.h"
#include "recordings/real_count.h"

ArraySource::ArraySource(ValueRows acc, ValueRows gyro, int64_t samples, const ConversionOptions& options)
    : acc_(acc),
      gyro_(gyro),
      samples_(samples),
      research_(options.featureSet == 2),
      fullRange_(options.fullRange != 0),
      accFactor_(static_cast<double>(options.accScalingFactorReal)),
      gyroFactor_(static_cast<double>(options.gyroScalingFactorReal)) {}

bool ArraySource::Pump(SampleProcessor* processor, std::string*) {
  for (int64_t k = 0; k < samples_; ++k) {
    double v[6];
    for (int i = 0; i < 3; ++i) {
      v[i] = acc_.values[k * acc_.rowStride + i * acc_.columnStride];
      v[3 + i] = gyro_.values[k * gyro_.rowStride + i * gyro_.columnStride];
    }
    bool finite = true;
    for (double& value : v) {
      if (!std::isfinite(value)) {
        finite = false;
        value = 0.0;  // what the first feature set reads for a field that is no number
      }
    }
    if (!finite) {
      if (notFinite_++ == 0) firstNotFinite_ = k;
      if (research_) continue;
    }
    int32_t counts[6];
    bool cut = false;
    for (int i = 0; i < 6; ++i) {
      bool inRange;
      const double product = v[i] * (i < 3 ? accFactor_ : gyroFactor_);
      counts[i] = research_ ? RealCount<true>(product, fullRange_, &inRange)
                            : RealCount<false>(product, fullRange_, &inRange);
      if (!inRange) {
        if (cut_ == 0 && !cut) firstCut_ = k;
        ++cut_;
        cut = true;
      }
    }
    SensorSample sample;
    sample.seqno = research_ ? given_ : numbers::Low16(static_cast<uint32_t>(static_cast<uint64_t>(given_)));
    sample.accX = counts[0];
    sample.accY = counts[1];
    sample.accZ = counts[2];
    sample.gyroX = counts[3];
    sample.gyroY = counts[4];
    sample.gyroZ = counts[5];
    ProcessSample(processor, &sample);
    ++given_;
  }
  return true;
}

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
