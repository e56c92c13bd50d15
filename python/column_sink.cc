// Rows into columns.
#include "python/column_sink.h"

#include <algorithm>
#include <cstring>

namespace {

// A row's time as the nearest double to the text the feature file holds:
// whole seconds and up to six decimals.  (whole * 10^6 + micro) / 10^6 is
// one correctly rounded division of two exact doubles while the numerator
// stays below 2^53 (285 years); beyond, the text itself is read.
double TimeValue(const stages::ResearchRow& row) {
  const rowformat::Fraction& f = row.decimals;
  const int length = f.text[7];
  uint32_t micro = 0;
  for (int i = 1; i < 7; ++i) micro = micro * 10 + (i < length ? static_cast<uint32_t>(f.text[i] - '0') : 0);
  double value;
  if (row.seconds < 9000000000ull) {
    value = static_cast<double>(row.seconds * 1000000 + micro) / 1e6;
  } else {
    char text[48];
    char* end = rowformat::AppendSecondsField(text, row.seconds, f, false);
    *end = '\0';
    value = std::strtod(text + 1, nullptr);
  }
  return row.negativeTime ? -value : value;
}

}  // namespace

ColumnSink::ColumnSink(const ConversionOptions& options, int64_t expectedRows)
    : columns_(EmptyColumns(options)),
      fallCounter_(options.fallCounterOut != 0),
      posture_(options.postureOut != 0),
      rmsDiff_(options.rmsDiffOut != 0),
      postureDiff_(options.postureDiffOut != 0) {
  capacity_ = std::max<int64_t>(expectedRows, 1);
  for (FeatureColumn& c : columns_.columns) {
    if (c.real) {
      c.reals.resize(static_cast<size_t>(capacity_));
    } else {
      c.integers.resize(static_cast<size_t>(capacity_));
    }
  }
  Grow();
}

// Takes the columns' addresses again (after their first sizing, or after
// they grew).
void ColumnSink::Grow() {
  if (rows_ == capacity_) {
    capacity_ *= 2;
    for (FeatureColumn& c : columns_.columns) {
      if (c.real) {
        c.reals.resize(static_cast<size_t>(capacity_));
      } else {
        c.integers.resize(static_cast<size_t>(capacity_));
      }
    }
  }
  int i = 0, r = 0;
  for (FeatureColumn& c : columns_.columns) {
    if (c.real) {
      reals_[r++] = c.reals.data();
    } else {
      ints_[i++] = c.integers.data();
    }
  }
}

void ColumnSink::TakeRow(const stages::Row& row) {
  if (rows_ == capacity_) Grow();
  nextInt_ = 0;
  const SensorSample& s = row.sample;
  // The first feature set writes the sequence number as a 32-bit integer.
  Int(static_cast<int32_t>(s.seqno));
  Int(s.accX);
  Int(s.accY);
  Int(s.accZ);
  Int(s.gyroX);
  Int(s.gyroY);
  Int(s.gyroZ);
  Int(row.magnitudes.lpfAcc);
  Int(row.magnitudes.rawAcc);
  Int(row.magnitudes.lpfOmega);
  Int(row.magnitudes.rawOmega);
  if (fallCounter_) Int(row.fallCounter);
  if (posture_) {
    Int(row.angles.roll);
    Int(row.angles.pitch);
    Int(row.angles.yaw);
  }
  if (rmsDiff_) {
    Int(row.accDiff);
    Int(row.omegaDiff);
  }
  if (postureDiff_) {
    Int(row.rollDiff);
    Int(row.pitchDiff);
    Int(row.yawDiff);
  }
  ++rows_;
}

void ColumnSink::TakeResearchRow(const stages::ResearchRow& row) {
  if (rows_ == capacity_) Grow();
  nextInt_ = 0;
  nextReal_ = 0;
  const SensorSample& s = row.sample;
  Int(s.seqno);
  Real(TimeValue(row));
  Int(s.accX);
  Int(s.accY);
  Int(s.accZ);
  Int(s.gyroX);
  Int(s.gyroY);
  Int(s.gyroZ);
  Real(FromHundredths(row.magnitudes.lpfAcc));
  Real(FromHundredths(row.magnitudes.rawAcc));
  Real(FromHundredths(row.magnitudes.lpfOmega));
  Real(FromHundredths(row.magnitudes.rawOmega));
  if (fallCounter_) Int(row.fallCounter);
  if (posture_) {
    Real(FromHundredths(row.angles.roll));
    Real(FromHundredths(row.angles.pitch));
    Real(FromHundredths(row.angles.yaw));
  }
  if (rmsDiff_) {
    Real(FromHundredths(row.accDiff));
    Real(FromHundredths(row.omegaDiff));
  }
  if (postureDiff_) {
    Real(FromHundredths(row.rollDiff));
    Real(FromHundredths(row.pitchDiff));
    Real(FromHundredths(row.yawDiff));
  }
  ++rows_;
}

FeatureColumns ColumnSink::Finish() {
  for (FeatureColumn& c : columns_.columns) {
    if (c.real) {
      c.reals.resize(static_cast<size_t>(rows_));
    } else {
      c.integers.resize(static_cast<size_t>(rows_));
    }
  }
  columns_.rows = rows_;
  FeatureColumns result = std::move(columns_);
  columns_ = FeatureColumns{};
  rows_ = capacity_ = 0;
  return result;
}
