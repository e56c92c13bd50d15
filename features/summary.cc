// The summary accumulator: exact integer extremes, counts and sums while the
// rows come, turned into physical units once, at the end.
#include "features/summary.h"

#include <cmath>

namespace {

// 2 g in ten-thousandths of a g.
constexpr int64_t kTwoG = 20000;

// The turn from b to a in hundredths of a degree, wrapped into (-18000,
// 18000]: the shorter one, whatever the two angles (the first feature set's
// compensated angles may lie beyond +-180).
int64_t Turn(int32_t a, int32_t b) {
  int64_t d = (static_cast<int64_t>(a) - b) % 36000;
  if (d > 18000) d -= 36000;
  if (d <= -18000) d += 36000;
  return d;
}

// The mean of a window in degrees: its first row's angle plus the mean of
// the others' steps from it (turns when the angle wraps), in hundredths;
// an angle that wraps is then wrapped into (-180, 180].
double WindowMean(int32_t first, int64_t sumOfSteps, int64_t rows, bool wraps) {
  double mean = (static_cast<double>(first) + static_cast<double>(sumOfSteps) / static_cast<double>(rows)) / 100.0;
  if (wraps) {
    if (mean > 180.0) mean -= 360.0;
    if (mean <= -180.0) mean += 360.0;
  }
  return mean;
}

}  // namespace

void SummaryAccumulator::Start(double rowsPerSecond, int32_t featureSet, bool timedRows) {
  *this = SummaryAccumulator{};
  rate_ = rowsPerSecond >= 1.0 ? rowsPerSecond : 50.0;
  featureSet_ = featureSet;
  timed_ = timedRows;
  // The rows of the first second: those whose index k has k / rate below 1.
  const double rows = std::ceil(rate_);
  window_ = rows < static_cast<double>(kMaxPostureRows) ? static_cast<int64_t>(rows) : kMaxPostureRows;
  endRoll_ = std::make_unique<int32_t[]>(static_cast<size_t>(window_));
  endPitch_ = std::make_unique<int32_t[]>(static_cast<size_t>(window_));
}

void SummaryAccumulator::Add(const SummaryRow& row) {
  const int64_t index = rows_;
  // The second feature set's pitch lies within [-90, 90] and never wraps.
  const bool pitchWraps = featureSet_ != 2;
  if (index == 0) {
    firstTime_ = row.time;
    peakRawAcc_ = row.rawAcc;
    peakTime_ = row.time;
    minLpfAcc_ = row.lpfAcc;
    peakRawOmega_ = row.rawOmega;
    startRoll_ = row.roll;
    startPitch_ = row.pitch;
  } else {
    if (row.rawAcc > peakRawAcc_) {
      peakRawAcc_ = row.rawAcc;
      peakIndex_ = index;
      peakTime_ = row.time;
    }
    if (row.lpfAcc < minLpfAcc_) minLpfAcc_ = row.lpfAcc;
    if (row.rawOmega > peakRawOmega_) peakRawOmega_ = row.rawOmega;
    if (index < window_) {
      startRollSum_ += Turn(row.roll, startRoll_);
      startPitchSum_ += pitchWraps ? Turn(row.pitch, startPitch_) : static_cast<int64_t>(row.pitch) - startPitch_;
    }
  }
  lastTime_ = row.time;
  if (row.rawAcc > kTwoG) ++over2g_;
  if (row.fallCounter == 1) {
    runIndex_ = index;
    runTime_ = row.time;
  }
  if (row.fallCounter > longestFall_) {
    longestFall_ = row.fallCounter;
    longestFallIndex_ = runIndex_;
    longestFallTime_ = runTime_;
  }
  const size_t slot = static_cast<size_t>(index % window_);
  endRoll_[slot] = row.roll;
  endPitch_[slot] = row.pitch;
  rows_ = index + 1;
}

double SummaryAccumulator::SecondsAfterStart(int64_t index, double time) const {
  return timed_ ? time - firstTime_ : static_cast<double>(index) / rate_;
}

RecordingSummary SummaryAccumulator::Result() const {
  RecordingSummary s;
  s.featureSet = featureSet_;
  s.rows = rows_;
  s.over2gSeconds = static_cast<double>(over2g_) / rate_;
  s.longestFallRows = longestFall_;
  s.longestFallSeconds = static_cast<double>(longestFall_) / rate_;
  if (rows_ == 0) return s;

  s.durationSeconds = timed_ ? (lastTime_ - firstTime_) + 1.0 / rate_ : static_cast<double>(rows_) / rate_;
  s.peakRawAccG = static_cast<double>(peakRawAcc_) / 10000.0;
  s.peakRawAccSeconds = SecondsAfterStart(peakIndex_, peakTime_);
  s.minLpfAccG = static_cast<double>(minLpfAcc_) / 10000.0;
  s.peakRawOmegaDps = static_cast<double>(peakRawOmega_) / 100.0;
  if (longestFall_ > 0) s.longestFallStartSeconds = SecondsAfterStart(longestFallIndex_, longestFallTime_);

  const bool pitchWraps = featureSet_ != 2;
  const int64_t startRows = rows_ < window_ ? rows_ : window_;
  s.rollStartDeg = WindowMean(startRoll_, startRollSum_, startRows, true);
  s.pitchStartDeg = WindowMean(startPitch_, startPitchSum_, startRows, pitchWraps);

  // The last window, from its oldest row.
  const int64_t first = rows_ - startRows;
  const int32_t roll0 = endRoll_[static_cast<size_t>(first % window_)];
  const int32_t pitch0 = endPitch_[static_cast<size_t>(first % window_)];
  int64_t rollSum = 0, pitchSum = 0;
  for (int64_t k = first + 1; k < rows_; ++k) {
    const size_t slot = static_cast<size_t>(k % window_);
    rollSum += Turn(endRoll_[slot], roll0);
    pitchSum += pitchWraps ? Turn(endPitch_[slot], pitch0) : static_cast<int64_t>(endPitch_[slot]) - pitch0;
  }
  s.rollEndDeg = WindowMean(roll0, rollSum, startRows, true);
  s.pitchEndDeg = WindowMean(pitch0, pitchSum, startRows, pitchWraps);
  return s;
}
