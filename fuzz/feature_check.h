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
//
// Under FEATURESET 2 (the research feature set) the header is the plain one
// the flags select, seqno is whole ("%lld"), time_s is the row's index over
// the rows' rate (the real form of the sampling frequency as its shortest
// decimal, 50 below 1) to the nearest millionth (halves up, no trailing
// zeros or point), the magnitudes, angles and differences are whole hundredths with
// exactly two decimals; the raw magnitudes are rounded to the nearest
// hundredth, the first row's filtered magnitudes equal its raw ones, the
// first row's differences are 0, the fall counter compares lpf_acc with the
// threshold times 100, the angles lie in (-180, 180] (pitch [-90, 90]) and
// their differences are the shorter turns.
#ifndef BRELVIK_FUZZ_FEATURE_CHECK_H_
#define BRELVIK_FUZZ_FEATURE_CHECK_H_

#include <string>
#include <string_view>
#include <vector>

#include "features/options.h"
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
