// The per-file sample processor: decimation, scaling to g and degrees per
// second, low-pass filtering, magnitudes, the orientation angles with their
// optional level compensation, the free-fall counter, first differences,
// and the feature file's header and rows, in the form of the feature set in
// force (FEATURESET 1, as feature files have always been, or 2, the research
// feature set); and, when a summary is wanted, each row handed to its
// accumulator.  Opened with a row sink instead of a file, it hands each
// row's values to the sink and formats no text.
#ifndef BRELVIK_FEATURES_PROCESSOR_H_
#define BRELVIK_FEATURES_PROCESSOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "features/options.h"
#include "features/attitude_filter.h"
#include "features/feature_file.h"
#include "features/low_pass.h"
#include "features/orientation.h"
#include "features/row_format.h"
#include "features/row_sink.h"
#include "features/summary.h"
#include "recordings/sensor_sample.h"
#include "tesk/attitude_estimator.h"

struct SampleProcessor {
  ConversionOptions options;  // copy taken when the file is opened
  LowPassBank lowPass;
  AttitudeEstimator attitude;  // the first feature set's orientation, from the filtered rate and acceleration
  // 64 bits: a recording of more than 2^31 samples (124 days at 200 Hz)
  // goes on counting.
  int64_t rowCount;           // rows written so far
  int64_t decimationCounter;  // samples offered while decimating
  // Rings of the last 64 values: lpf_acc, lpf_omega, roll, pitch, yaw.
  int32_t history[5][64];
  int32_t historyIndex;  // slot the next processed sample writes
  int32_t fallCounter;   // consecutive samples with lpf_acc not above the threshold, stopping at INT32_MAX
  float filtered[6];     // latest low-pass output per channel
  std::unique_ptr<FeatureFile> output;
  int32_t rollOffset;   // learned roll compensation, 0 while not learned
  int32_t pitchOffset;  // learned pitch compensation, 0 while not learned
  double attitudeStep;  // seconds between two rows, for the attitude estimator
  bool remapAxes;       // the mounting is not the identity
  bool allGroups;       // every optional group of columns is written
  bool wideValues;      // the values may use 32 bits (text at full range), not 16
  bool timedRows;       // each sample carries its time (research rows write it as time_s)
  double rowRate;       // rows per second as the filters are designed for (after any correction)
  // Takes every row written, in physical units, when a summary of the
  // recording is wanted (see AttachSummary); null otherwise.
  SummaryAccumulator* summary = nullptr;
  // Takes every row in place of the feature file (OpenProcessorToSink);
  // null when the rows are written.
  RowSink* sink = nullptr;
  // A summary or a sink takes the rows: one test of the per-row path for
  // both.
  bool rowsTaken = false;

  // The research feature set (FEATURESET 2).
  bool research;          // rows are written in the research feature set's form
  AttitudeFilter attitudeFilter;  // orientation from the rate and acceleration as read
  int64_t rowsPerSecond;  // the rate of the rows, for their time, when it is whole; else 0
  // A rate that is not whole, as a decimal fraction: rowsPerPeriod rows
  // every periodSeconds = 10^periodDecimals seconds (102.4 rows per second:
  // 1024 rows in 10 s), from the rate's text in the log.
  int64_t rowsPerPeriod;
  int32_t periodDecimals;
  uint64_t periodSeconds;
  // The time of the k-th row of each period from the period's start, worked
  // out once for the file when a period has at most kPeriodTableRows rows,
  // else null (and worked out row by row).
  struct PeriodTime {
    uint64_t seconds;
    rowformat::Fraction decimals;
  };
  std::unique_ptr<PeriodTime[]> periodTimes;
  // The decimals of the time of the k-th row of each second, worked out
  // once for the file when there are at most kTimeTableRows rows a second,
  // else null (and worked out row by row).
  std::unique_ptr<rowformat::Fraction[]> timeDecimals;
  // The previous row's values, for the differences (the first row's own,
  // on the first row): lpf_acc in ten-thousandths of a g, lpf_omega in
  // hundredths of a degree per second, the angles in hundredths of a degree.
  int64_t previousLpfAcc, previousLpfOmega;
  int32_t previousRoll, previousPitch, previousYaw;
  Levelling levelling;  // roll and pitch offsets learned, in hundredths of a degree
};

// The most rows per second for which the decimals of the rows' times are
// worked out once for the file (8 bytes each).
inline constexpr int64_t kTimeTableRows = 1000;
// The most rows of a period (at a rate that is not whole) for which their
// times are worked out once for the file (16 bytes each): 102.4, 25.6 and
// 12.5 rows per second have 1024, 256 and 125.
inline constexpr int64_t kPeriodTableRows = 4096;

// Applies the mounting to the sample's acceleration and angular rate alike:
// brelvik's axis i takes the sensor's axis map.source[i] times map.sign[i].
// A negation saturates at the range of the values: the most negative value
// becomes the most positive one (16 bits, or 32 when wide).
void RemapAxes(const AxisMap& map, bool wide, SensorSample* sample);

// The fixed start of every header line of the first feature set.
inline constexpr const char kFeatureHeaderStart[] =
    "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega";
// The fixed start of every header line of the research feature set.
inline constexpr const char kResearchHeaderStart[] =
    "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega";

// Resets the processor, designs its filters (a sampling frequency that is no
// rate in *options, 0 or less, or below 1 as a real number under FEATURESET
// 2, is corrected in both its forms to 50 Hz with a 5 Hz cut-off, for the
// rest of the run), creates the feature file and writes its header.  The
// research feature set uses the real forms of the two rates, the first set
// their whole numbers.  inputName, when
// given, is the recording the file is made from, which is never replaced; with
// defaultOutputName an existing output that is no regular file is refused.
// Returns 0, or -1 with *error filled when the file cannot be created or the
// filter settings are unusable.
int OpenProcessor(SampleProcessor* processor, ConversionOptions* options,
                  const std::string& outputName, std::string* error,
                  const std::string* inputName = nullptr, bool defaultOutputName = false);

// OpenProcessor without a feature file: every row is handed to *sink, as
// numbers, instead of being written (the sink must outlive the processor's
// use).  The same settings, corrections and failures as OpenProcessor.
int OpenProcessorToSink(SampleProcessor* processor, ConversionOptions* options, RowSink* sink, std::string* error);

// The header line of the feature file the options give (their feature set
// and groups of columns), with its line end.
std::string FeatureHeader(const ConversionOptions& options);

// Makes the processor hand every row it writes to *summary, started here
// for the processor's rows (their rate and feature set, and whether they
// carry times).  Called after OpenProcessor and after timedRows is set,
// before the first sample; without it no summary is gathered.  The feature
// file is the same either way.
void AttachSummary(SampleProcessor* processor, SummaryAccumulator* summary);

// Handles one sample: at most one row.  Always 0.
int ProcessSample(SampleProcessor* processor, const SensorSample* sample);

// Finishes the feature file.  0, or -1 with *error filled when writing it failed.
int CloseProcessor(SampleProcessor* processor, std::string* error);

// Gives up on the feature file: nothing of it stays.
void AbandonProcessor(SampleProcessor* processor);

#endif  // BRELVIK_FEATURES_PROCESSOR_H_
