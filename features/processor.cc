// The sample processor.  The per-sample path allocates nothing and formats
// each row straight into the feature file's buffer, or hands its values to
// a row sink.
#include "features/processor.h"

#include <cmath>

#include "features/orientation.h"
#include "features/row_sink.h"
#include "features/stages.h"

namespace {

// k / rate seconds in millionths, to the nearest, halves up, for 0 <= k <
// rate (a rate below 2^31): 1000000 when that rounds up to a whole second.
uint32_t Millionths(int64_t k, int64_t rate) { return static_cast<uint32_t>((k * 2000000 + rate) / (2 * rate)); }

// A rate that is not whole as a decimal fraction, read from its text in the
// log: *rows rows every 10^*decimals seconds.  The rate lies between 1 and
// 2^31, so its shortest text has at most 17 significant digits: *rows is
// below 10^17 and *decimals at most 16.
void DecimalRate(double rate, int64_t* rows, int32_t* decimals) {
  int64_t digits = 0;
  int32_t after = 0;
  bool point = false;
  for (const char c : RateText(rate)) {
    if (c == '.') {
      point = true;
      continue;
    }
    digits = digits * 10 + (c - '0');
    if (point) ++after;
  }
  *rows = digits;
  *decimals = after;
}

// The time of row k at `rows` rows every 10^decimals seconds: k * 10^decimals
// / rows seconds, to the nearest millionth, halves up, by long division
// (the whole periods; the whole seconds within the period, a digit at a
// time; six decimals; the remainder decides).  Every partial quotient is at
// most k / rate <= k (the rate is at least 1), and the remainders stay below
// 10 * rows < 2^61.
void DecimalTime(int64_t k, int64_t rows, int32_t decimals, uint64_t* seconds, uint32_t* micro) {
  const uint64_t n = static_cast<uint64_t>(rows);
  uint64_t whole = static_cast<uint64_t>(k) / n;
  uint64_t rest = static_cast<uint64_t>(k) % n;
  for (int32_t i = 0; i < decimals; ++i) {
    rest *= 10;
    whole = whole * 10 + rest / n;
    rest %= n;
  }
  uint32_t fraction = 0;
  for (int i = 0; i < 6; ++i) {
    rest *= 10;
    fraction = fraction * 10 + static_cast<uint32_t>(rest / n);
    rest %= n;
  }
  if (2 * rest >= n) ++fraction;
  if (fraction == 1000000) {
    ++whole;
    fraction = 0;
  }
  *seconds = whole;
  *micro = fraction;
}

}  // namespace

namespace {

// Everything OpenProcessor does before the feature file is created: the
// settings, the filters and the attitude estimators.  -1 with *error filled
// when the filter settings are unusable.
int PrepareProcessor(SampleProcessor* processor, ConversionOptions* options, std::string* error) {
  *processor = SampleProcessor{};
  processor->options = *options;
  InitAttitude(&processor->attitude);
  const bool research = options->featureSet == 2;
  if (research ? !IsRealRate(options->samplingFrequencyReal) : options->samplingFrequency <= 0) {
    options->samplingFrequency = 50;
    options->samplingFrequencyReal = 50.0;
    options->cutOffFrequency = 5;
  }
  if (options->cutOffFrequency < 0) {
    // The filter's pole would lie outside the unit circle: every value
    // would grow without bound.
    *error = "the cut-off frequency " + std::to_string(options->cutOffFrequency) +
             " Hz is negative; the low-pass filter would be unstable";
    ReleaseAttitude(&processor->attitude);
    return -1;
  }
  const double rate = research ? options->samplingFrequencyReal : options->samplingFrequency;
  InitLowPass(&processor->lowPass, rate, options->cutOffFrequency);
  processor->rowRate = rate;
  processor->attitudeStep = AttitudeStep(*options);
  processor->remapAxes = !IsIdentity(options->axes);
  processor->allGroups = stages::AllGroups(*options);
  processor->wideValues = options->fullRange != 0;
  processor->research = research;
  InitAttitudeFilter(&processor->attitudeFilter, AttitudeFilterSettings{});
  if (rate == std::floor(rate)) {
    processor->rowsPerSecond = static_cast<int64_t>(rate);
  } else {
    processor->rowsPerSecond = 0;
    DecimalRate(rate, &processor->rowsPerPeriod, &processor->periodDecimals);
    processor->periodSeconds = 1;
    for (int32_t i = 0; i < processor->periodDecimals; ++i) processor->periodSeconds *= 10;
  }
  return 0;
}

// The research feature set's tables of the rows' times, worked out once.
void PrepareRowTimes(SampleProcessor* processor) {
  if (!processor->research) return;
  if (processor->rowsPerSecond > 0 && processor->rowsPerSecond <= kTimeTableRows) {
    const int64_t rate = processor->rowsPerSecond;
    processor->timeDecimals = std::make_unique<rowformat::Fraction[]>(static_cast<size_t>(rate));
    for (int64_t k = 0; k < rate; ++k) {
      processor->timeDecimals[static_cast<size_t>(k)] = rowformat::FractionOf(Millionths(k, rate));
    }
  }
  if (processor->rowsPerSecond == 0 && processor->rowsPerPeriod <= kPeriodTableRows) {
    const int64_t rows = processor->rowsPerPeriod;
    processor->periodTimes = std::make_unique<SampleProcessor::PeriodTime[]>(static_cast<size_t>(rows));
    for (int64_t k = 0; k < rows; ++k) {
      SampleProcessor::PeriodTime& t = processor->periodTimes[static_cast<size_t>(k)];
      uint32_t micro = 0;
      DecimalTime(k, rows, processor->periodDecimals, &t.seconds, &micro);
      t.decimals = rowformat::FractionOf(micro);
    }
  }
}

}  // namespace

std::string FeatureHeader(const ConversionOptions& options) {
  std::string header;
  if (options.featureSet == 2) {
    // Plain names, no blanks: every column is found by its name.
    header = kResearchHeaderStart;
    if (options.fallCounterOut != 0) header += ",fall_counter";
    if (options.postureOut != 0) header += ",roll,pitch,yaw";
    if (options.rmsDiffOut != 0) header += ",acc_diff,omega_diff";
    if (options.postureDiffOut != 0) header += ",roll_diff,pitch_diff,yaw_diff";
  } else {
    header = kFeatureHeaderStart;
    if (options.fallCounterOut != 0) header += ", fall_counter";
    if (options.postureOut != 0) header += ", roll, pitch, yaw";
    if (options.rmsDiffOut != 0) header += ", acc_diff, omega_diff";
    if (options.postureDiffOut != 0) header += ", roll_diff, pitch_diff, yaw_diff";
  }
  header += "\n";
  return header;
}

int OpenProcessor(SampleProcessor* processor, ConversionOptions* options,
                  const std::string& outputName, std::string* error,
                  const std::string* inputName, bool defaultOutputName) {
  if (PrepareProcessor(processor, options, error) != 0) return -1;
  auto file = std::make_unique<FeatureFile>();
  if (!file->Open(outputName, inputName, error, defaultOutputName)) {
    ReleaseAttitude(&processor->attitude);
    return -1;
  }
  PrepareRowTimes(processor);
  file->Write(FeatureHeader(*options));
  processor->output = std::move(file);
  return 0;
}

int OpenProcessorToSink(SampleProcessor* processor, ConversionOptions* options, RowSink* sink, std::string* error) {
  if (PrepareProcessor(processor, options, error) != 0) return -1;
  PrepareRowTimes(processor);
  processor->sink = sink;
  processor->rowsTaken = sink != nullptr;
  return 0;
}

namespace {

// The row's time, rowCount / rowsPerSecond seconds: the whole seconds,
// then the decimals of the rows into the second.
void SetRowTime(const SampleProcessor& p, stages::ResearchRow* out) {
  stages::ResearchRow& row = *out;
  const int64_t rate = p.rowsPerSecond;
  if (rate == 0 && p.periodTimes) {
    // A rate that is not whole: the whole periods, then the time into the
    // period.  At most rowCount / rate <= rowCount seconds.
    const SampleProcessor::PeriodTime& t = p.periodTimes[static_cast<size_t>(p.rowCount % p.rowsPerPeriod)];
    row.seconds = static_cast<uint64_t>(p.rowCount / p.rowsPerPeriod) * p.periodSeconds + t.seconds;
    row.decimals = t.decimals;
  } else if (rate == 0) {
    uint64_t seconds = 0;
    uint32_t micro = 0;
    DecimalTime(p.rowCount, p.rowsPerPeriod, p.periodDecimals, &seconds, &micro);
    row.seconds = seconds;
    row.decimals = rowformat::FractionOf(micro);
  } else if (p.timeDecimals) {
    row.seconds = static_cast<uint64_t>(p.rowCount / rate);
    row.decimals = p.timeDecimals[static_cast<size_t>(p.rowCount % rate)];
  } else {
    const int64_t seconds = p.rowCount / rate;
    const uint32_t micro = Millionths(p.rowCount % rate, rate);
    // Only above 2,000,000 rows a second does the last row of a second
    // round up to the next.
    row.seconds = static_cast<uint64_t>(seconds) + (micro == 1000000 ? 1 : 0);
    row.decimals = rowformat::FractionOf(micro == 1000000 ? 0 : micro);
  }
}

// A time in seconds, rounded to the microsecond (halves away from zero).
void SetSampleTime(double seconds, stages::ResearchRow* row) {
  const bool negative = seconds < 0.0;
  const double magnitude = negative ? -seconds : seconds;
  double micro = magnitude * 1e6;
  // Beyond 2^53 microseconds (285 years) every double is whole already.
  uint64_t whole = micro < 9007199254740992.0 ? static_cast<uint64_t>(micro) : 9007199254740992u;
  if (micro - static_cast<double>(whole) >= 0.5) ++whole;
  row->negativeTime = negative && whole != 0;
  row->seconds = whole / 1000000;
  row->decimals = rowformat::FractionOf(static_cast<uint32_t>(whole % 1000000));
}

// Hands the research row to the summary and the sink, those of them that
// are there; true when the sink took it in place of the feature file.  Out
// of line: the rows written to a file alone pass by it.
[[gnu::noinline]] bool TakeResearchRow(SampleProcessor* processor, const stages::ResearchRow& row, double time) {
  SampleProcessor& p = *processor;
  if (p.summary) {
    p.summary->Add(SummaryRow{row.magnitudes.rawAcc, row.magnitudes.lpfAcc, row.magnitudes.rawOmega, row.fallCounter,
                              row.angles.roll, row.angles.pitch, time});
  }
  if (!p.sink) return false;
  p.sink->TakeResearchRow(row);
  return true;
}

// One row of the research feature set.
void ProcessResearchSample(SampleProcessor* processor, const SensorSample& sample) {
  SampleProcessor& p = *processor;
  const ConversionOptions& o = p.options;
  const bool first = p.rowCount == 0;

  stages::ResearchRow row;
  row.sample = sample;
  if (p.remapAxes) RemapAxes(o.axes, p.wideValues, &row.sample);
  float scaled[6];
  row.magnitudes = stages::SettledFilterAndMeasure(&p.lowPass, row.sample, scaled, p.filtered, first);
  const int64_t lpfAcc = row.magnitudes.lpfAcc;
  const int64_t lpfOmega = row.magnitudes.lpfOmega;

  // The orientation: the attitude filter on the rate and acceleration as
  // read (scaled as the magnitudes are, not low-passed).
  const unitq::Vec gyro{static_cast<double>(scaled[3]), static_cast<double>(scaled[4]),
                        static_cast<double>(scaled[5])};
  const unitq::Vec acc{static_cast<double>(scaled[0]), static_cast<double>(scaled[1]),
                       static_cast<double>(scaled[2])};
  StepAttitudeFilter(&p.attitudeFilter, gyro, acc, p.attitudeStep);
  const unitq::Quat q = AttitudeOf(p.attitudeFilter);
  FineAngles& angles = row.angles;
  angles = FineAnglesOf(q.w, q.x, q.y, q.z);
  if (o.rollPitchCompensation != 0) LevelFineAngles(&angles, p.rowCount, row.magnitudes.rawAcc, &p.levelling);

  // Differences of the values as written: on the first row, from itself.
  if (first) {
    p.previousLpfAcc = lpfAcc;
    p.previousLpfOmega = lpfOmega;
    p.previousRoll = angles.roll;
    p.previousPitch = angles.pitch;
    p.previousYaw = angles.yaw;
  }
  row.accDiff = lpfAcc - p.previousLpfAcc;
  row.omegaDiff = lpfOmega - p.previousLpfOmega;
  row.rollDiff = AngleDifference(angles.roll, p.previousRoll);
  row.pitchDiff = AngleDifference(angles.pitch, p.previousPitch);
  row.yawDiff = AngleDifference(angles.yaw, p.previousYaw);
  p.previousLpfAcc = lpfAcc;
  p.previousLpfOmega = lpfOmega;
  p.previousRoll = angles.roll;
  p.previousPitch = angles.pitch;
  p.previousYaw = angles.yaw;

  // The threshold is in hundredths of a g, lpf_acc in ten-thousandths.
  if (lpfAcc > static_cast<int64_t>(o.fallStartThreshold) * 100) {
    p.fallCounter = 0;
  } else {
    if (p.fallCounter < INT32_MAX) ++p.fallCounter;
  }
  row.fallCounter = p.fallCounter;

  if (p.timedRows) {
    // The sample's own time, to the nearest microsecond.
    SetSampleTime(sample.time, &row);
  } else {
    SetRowTime(p, &row);
  }

  // One test on the usual path, for both takers of rows.
  if (p.rowsTaken && TakeResearchRow(&p, row, sample.time)) {
    ++p.rowCount;
    return;
  }
  char* out = p.output->Reserve(stages::kMaxResearchRowChars);
  out = stages::FormatResearchRow(out, row, o);
  p.output->Advance(out);
  ++p.rowCount;
}

// Hands the row of the first feature set to the summary and the sink, as
// TakeResearchRow does.
[[gnu::noinline]] bool TakeRow(SampleProcessor* processor, const stages::Row& row, double time) {
  SampleProcessor& p = *processor;
  if (p.summary) {
    // Whole hundredths of a g and whole degrees, in the finer units.
    p.summary->Add(SummaryRow{int64_t{row.magnitudes.rawAcc} * 100, int64_t{row.magnitudes.lpfAcc} * 100,
                              int64_t{row.magnitudes.rawOmega} * 100, row.fallCounter, row.angles.roll * 100,
                              row.angles.pitch * 100, time});
  }
  if (!p.sink) return false;
  p.sink->TakeRow(row);
  return true;
}

}  // namespace

int ProcessSample(SampleProcessor* processor, const SensorSample* sample) {
  SampleProcessor& p = *processor;
  const ConversionOptions& o = p.options;
  if (o.resampleCount > 1) {
    ++p.decimationCounter;
    if (p.decimationCounter % o.resampleCount != 1) return 0;
  }
  if (p.research) {
    ProcessResearchSample(processor, *sample);
    return 0;
  }

  stages::Row row;
  row.sample = *sample;
  if (p.remapAxes) RemapAxes(o.axes, p.wideValues, &row.sample);
  row.magnitudes = stages::FilterAndMeasure(&p.lowPass, row.sample, p.filtered);
  const int32_t lpfAcc = row.magnitudes.lpfAcc;
  const int32_t lpfOmega = row.magnitudes.lpfOmega;

  // Orientation: one estimator step with the filtered values and the time
  // between two rows (0.02 s at 50 rows per second); the rotation matrix is
  // not needed, so it is not built.
  const Vec3 gyro{static_cast<double>(p.filtered[3]), static_cast<double>(p.filtered[4]),
                  static_cast<double>(p.filtered[5])};
  const Vec3 acc{static_cast<double>(p.filtered[0]), static_cast<double>(p.filtered[1]),
                 static_cast<double>(p.filtered[2])};
  AdvanceAttitude(&p.attitude, gyro, acc, p.attitudeStep);
  const Quaternion& q = *p.attitude.orientation;
  Angles& angles = row.angles;
  angles = AnglesOf(q.s, q.v[0], q.v[1], q.v[2]);
  LevelAngles(&angles, o.rollPitchCompensation != 0, p.rowCount, row.magnitudes.rawAcc, &p.rollOffset,
              &p.pitchOffset);

  const int32_t i = p.historyIndex;
  const int32_t prev = (i - 1) & 63;
  p.history[0][i] = lpfAcc;
  p.history[1][i] = lpfOmega;
  p.history[2][i] = angles.roll;
  p.history[3][i] = angles.pitch;
  p.history[4][i] = angles.yaw;
  row.accDiff = lpfAcc - p.history[0][prev];
  row.omegaDiff = lpfOmega - p.history[1][prev];
  row.rollDiff = angles.roll - p.history[2][prev];
  row.pitchDiff = angles.pitch - p.history[3][prev];
  row.yawDiff = angles.yaw - p.history[4][prev];
  p.historyIndex = (i + 1) & 63;

  if (lpfAcc > o.fallStartThreshold) {
    p.fallCounter = 0;
  } else {
    if (p.fallCounter < INT32_MAX) ++p.fallCounter;
  }

  row.fallCounter = p.fallCounter;
  // One test on the usual path, for both takers of rows.
  if (p.rowsTaken && TakeRow(&p, row, sample->time)) {
    ++p.rowCount;
    return 0;
  }
  char* out = p.output->Reserve(stages::kMaxRowChars);
  out = stages::FormatRow(out, row, o, p.allGroups);
  p.output->Advance(out);

  ++p.rowCount;
  return 0;
}

void AttachSummary(SampleProcessor* processor, SummaryAccumulator* summary) {
  processor->summary = summary;
  processor->rowsTaken = processor->summary != nullptr || processor->sink != nullptr;
  if (summary) summary->Start(processor->rowRate, processor->research ? 2 : 1, processor->timedRows);
}

void RemapAxes(const AxisMap& map, bool wide, SensorSample* sample) {
  const int32_t most = wide ? INT32_MAX : 32767;
  auto take = [&](const int32_t in[3], int32_t* out[3]) {
    for (int i = 0; i < 3; ++i) {
      const int32_t v = in[map.source[i]];
      *out[i] = map.sign[i] > 0 ? v : v < -most ? most : -v;
    }
  };
  const int32_t acc[3] = {sample->accX, sample->accY, sample->accZ};
  const int32_t gyro[3] = {sample->gyroX, sample->gyroY, sample->gyroZ};
  int32_t* accOut[3] = {&sample->accX, &sample->accY, &sample->accZ};
  int32_t* gyroOut[3] = {&sample->gyroX, &sample->gyroY, &sample->gyroZ};
  take(acc, accOut);
  take(gyro, gyroOut);
}

int CloseProcessor(SampleProcessor* processor, std::string* error) {
  ReleaseAttitude(&processor->attitude);
  std::unique_ptr<FeatureFile> file = std::move(processor->output);
  if (!file) return 0;
  return file->Close(error) ? 0 : -1;
}

void AbandonProcessor(SampleProcessor* processor) {
  ReleaseAttitude(&processor->attitude);
  if (processor->output) processor->output->Abandon();
  processor->output.reset();
}
