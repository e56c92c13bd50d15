// The checks that the conversion targets make of a feature file written
// from known samples:
//
// - exactly one header line, the fixed names followed by the optional groups
//   that the output flags select, each group starting with ", ";
// - then one row per processed sample (every sample, or the 1st, (N+1)-th,
//   ... when resampleCount N is 2 or more), each ending in a line feed and
//   holding as many comma-separated fields as the header names;
// - every field a decimal integer as "%d" prints it;
// - the seven sample columns equal to the sample after the mounting (each
//   of brelvik's axes the sensor's axis it names, negated when its sign is
//   minus, a negation that saturates at the top of the values' range);
//   within -32768..32767 unless the values are wide (a text recording read
//   at full range), and seqno within it always;
// - the relations between columns that do not depend on the filter: the raw
//   magnitudes from the sample, the differences from the previous row, the
//   free-fall counter from the filtered magnitude, the angles' ranges.
#ifndef BRELVIK_FUZZ_FEATURE_CHECK_H_
#define BRELVIK_FUZZ_FEATURE_CHECK_H_

#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "recordings/sensor_sample.h"

namespace reference {

// The header line, with its line feed, that these options give.
std::string ExpectedHeader(const ConversionOptions& options);

// The sample as the mounting turns it; wide: the values span 32 bits (else
// 16), which is where a negation saturates.
SensorSample Mounted(const AxisMap& axes, bool wide, const SensorSample& sample);

// The samples that become rows, after decimation and the mounting.
std::vector<SensorSample> ProcessedSamples(const ConversionOptions& options, const std::vector<SensorSample>& offered,
                                           bool wide = false);

// "" when text is the feature file of the samples offered to the processor
// under these options (as they were before the conversion), else the first
// thing wrong with it.  wide: the samples come from a text recording read
// at full range.
std::string CheckFeatureFile(std::string_view text, const ConversionOptions& options,
                             const std::vector<SensorSample>& offered, bool wide = false);

}  // namespace reference

#endif  // BRELVIK_FUZZ_FEATURE_CHECK_H_
