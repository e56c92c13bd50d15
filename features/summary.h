// The summary of one converted recording: the few numbers a fall study looks
// at first (how hard the largest blow was and when, the longest free fall,
// the fastest turn, the posture before and after), gathered row by row from
// the values of the feature file as they are written, in physical units
// whatever the feature set: g, degrees, degrees per second and seconds.
//
// The accumulator keeps every value in whole units of the finer feature set
// (ten-thousandths of a g, hundredths of a degree), so that its comparisons
// and sums are exact integers and its results the same on every platform;
// the first feature set's whole hundredths of a g and whole degrees are
// multiplied up to them.
#ifndef BRELVIK_FEATURES_SUMMARY_H_
#define BRELVIK_FEATURES_SUMMARY_H_

#include <cstdint>
#include <limits>
#include <memory>

// What a summary says of a recording.  A value that the rows do not define
// (every value of a recording without rows but rows and duration; the start
// of the longest free fall when there was none) is a quiet NaN.
struct RecordingSummary {
  static constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

  int32_t featureSet = 0;         // 1 or 2: the conventions of roll and pitch below
  int64_t rows = 0;               // rows written
  double durationSeconds = 0.0;   // the span of the rows: one row period each
  double peakRawAccG = kUndefined;         // the largest raw_acc
  double peakRawAccSeconds = kUndefined;   // the first row that reached it, from the first row
  double minLpfAccG = kUndefined;          // the smallest lpf_acc
  int64_t longestFallRows = 0;             // the longest run of rows counted by fall_counter
  double longestFallSeconds = 0.0;         // that run in seconds: its rows over the row rate
  double longestFallStartSeconds = kUndefined;  // its first row, from the first row
  double peakRawOmegaDps = kUndefined;     // the largest raw_omega
  // Means of the roll and pitch columns over the first and the last second
  // of rows (the rows of a shorter recording are both), in the feature
  // set's own conventions.  Roll of both sets and the first set's pitch,
  // which wrap at +-180, are averaged as turns from the window's first row
  // and wrapped into (-180, 180], so that a sensor upside down averages to
  // 180 and not to 0.
  double rollStartDeg = kUndefined, pitchStartDeg = kUndefined;
  double rollEndDeg = kUndefined, pitchEndDeg = kUndefined;
  double over2gSeconds = 0.0;  // rows whose raw_acc lies above 2 g, over the row rate
};

// One row's values as the accumulator takes them.
struct SummaryRow {
  int64_t rawAcc, lpfAcc;  // ten-thousandths of a g
  int64_t rawOmega;        // hundredths of a degree per second
  int32_t fallCounter;     // the fall_counter column
  int32_t roll, pitch;     // hundredths of a degree
  double time;             // seconds, the sample's own time; read only when the rows carry times
};

// The most rows over which the posture at the end is averaged: one second of
// rows up to 65,536 rows a second (the rows of that second are kept, four
// bytes per angle); at a higher rate, the last 65,536 rows.  The posture at
// the start is averaged over as many rows.
inline constexpr int64_t kMaxPostureRows = 65536;

class SummaryAccumulator {
 public:
  // Starts a recording whose rows come rowsPerSecond a second (1 or more:
  // the rate the processor uses, whole under the first feature set and real
  // under the second); timedRows: each row carries its time (SummaryRow::
  // time), else row k lies k / rowsPerSecond seconds after the first.
  // featureSet is 1 or 2.  Allocates the window of the last second.
  void Start(double rowsPerSecond, int32_t featureSet, bool timedRows);

  // Takes one row, in the order they are written.
  void Add(const SummaryRow& row);

  // The summary of the rows taken so far.
  RecordingSummary Result() const;

 private:
  // Seconds from the first row to the row at index with the given time.
  double SecondsAfterStart(int64_t index, double time) const;

  double rate_ = 50.0;
  int32_t featureSet_ = 1;
  bool timed_ = false;
  int64_t window_ = 1;  // rows of the posture windows

  int64_t rows_ = 0;
  double firstTime_ = 0.0, lastTime_ = 0.0;
  int64_t peakRawAcc_ = 0, minLpfAcc_ = 0, peakRawOmega_ = 0;
  int64_t peakIndex_ = 0;
  double peakTime_ = 0.0;
  int64_t over2g_ = 0;
  int32_t longestFall_ = 0;
  int64_t longestFallIndex_ = 0;
  double longestFallTime_ = 0.0;
  int64_t runIndex_ = 0;  // the first row of the run fall_counter is counting
  double runTime_ = 0.0;
  // The first second: its first row's angles and the sums of the others'
  // turns from them (or of their values, for the second set's pitch).
  int32_t startRoll_ = 0, startPitch_ = 0;
  int64_t startRollSum_ = 0, startPitchSum_ = 0;
  // The last second: a ring of the last window_ rows' angles.
  std::unique_ptr<int32_t[]> endRoll_, endPitch_;
};

#endif  // BRELVIK_FEATURES_SUMMARY_H_
