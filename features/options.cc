// Defaults of the conversion settings.
#include "features/options.h"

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
  options->cutOffFrequency = 5;
  options->fallStartThreshold = 60;
  options->fallCounterOut = 1;
  options->postureOut = 1;
  options->rmsDiffOut = 1;
  options->postureDiffOut = 1;
  options->rollPitchCompensation = 0;
  options->fullRange = 0;
  options->attitudeFrequency = 50;
  options->attitudeFrequencySet = false;
  options->skipLeadingBlanks = 0;
  options->noLeadingColumn = 0;
  options->txtRecordings = 0;
  options->axes = AxisMap{{0, 1, 2}, {1, 1, 1}};
  options->featureSet = 1;
  options->separator = ',';
  for (int i = 0; i < 3; ++i) {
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
  const int32_t hz = options.attitudeFrequency > 0 ? options.attitudeFrequency : 50;
  return 1.0 / static_cast<double>(hz);
}
