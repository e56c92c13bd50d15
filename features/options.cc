// Defaults of the conversion settings.
#include "features/options.h"

#include <charconv>

// Both forms of each rate start at 50, and strings and row lists are cleared, so a record filled
// here carries nothing from earlier configuration.
int InitOptions(ConversionOptions* options) {
  options->fileType = 1;
  options->seqnoIndex = 0;
  options->resampleCount = 0;
  options->accScalingFactor = 1;
  options->gyroScalingFactor = 1;
  options->accScalingFactorReal = 1.0f;
  options->gyroScalingFactorReal = 1.0f;
  options->skipDataCount = 1;
  options->samplingFrequency = 50;
  options->samplingFrequencyReal = 50.0;
  options->cutOffFrequency = 5;
  options->fallStartThreshold = 60;
  options->fallCounterOut = 1;
  options->postureOut = 1;
  options->rmsDiffOut = 1;
  options->postureDiffOut = 1;
  options->rollPitchCompensation = 0;
  options->fullRange = 0;
  options->attitudeFrequency = 50;
  options->attitudeFrequencyReal = 50.0;
  options->attitudeFrequencySet = false;
  options->skipLeadingBlanks = 0;
  options->noLeadingColumn = 0;
  options->txtRecordings = 0;
  // Source i for axis i with sign +1, so IsIdentity holds and values pass unchanged.
  options->axes = AxisMap{{0, 1, 2}, {1, 1, 1}};
  options->featureSet = 1;
  options->separator = ',';
  for (int i = 0; i < 3; ++i) {
    // Zero means the columns follow from SKIPDATACOUNT rather than from explicit field numbers.
    options->accColumns[i] = 0;
    options->gyroColumns[i] = 0;
  }
  options->timeColumn = 0;
  options->timeUnit = 1.0;
  options->timeUnitName = "s";
  options->gapLimit = 0.0;
  options->gyroFileFrom.clear();
  options->gyroFileTo.clear();
  options->accRows.clear();
  options->gyroRows.clear();
  options->datRecordings = 0;
  return 0;
}

double AttitudeStep(const ConversionOptions& options) {
  if (options.featureSet == 2) {
    // A whole rate gives the same double as the whole number does.
    const double hz = IsRealRate(options.attitudeFrequencyReal) ? options.attitudeFrequencyReal : 50.0;
    return 1.0 / hz;
  }
  // A whole rate of 0 or less falls back to 50, so the division never meets zero:
  // attitudeFrequency 0 gives 1.0 / 50 = 0.02.
  const int32_t hz = options.attitudeFrequency > 0 ? options.attitudeFrequency : 50;
  return 1.0 / static_cast<double>(hz);
}

std::string RateText(double hz) {
  // Fixed notation of a value up to 2^31 with at most 17 significant digits
  // and down to 0.0001: at most 1 + 10 + 1 + 21 characters.
  char text[64];
  // Exact zero is excluded, so 0 prints in fixed form as "0", while 0.00005 prints as "5e-05".
  const bool tiny = hz != 0.0 && hz > -0.0001 && hz < 0.0001;
  const bool huge = hz > 1e17 || hz < -1e17;
  const std::chars_format form = tiny || huge ? std::chars_format::scientific : std::chars_format::fixed;
  // With no precision given, to_chars writes the shortest text that reads back as hz; it adds no
  // terminating null, so the string is built from the range up to end.ptr.
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, hz, form);
  return std::string(text, end.ptr);
}
