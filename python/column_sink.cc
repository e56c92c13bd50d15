// Rows into columns.
#include "python/column_sink.h"

#include <charconv>
#include <cstdlib>

namespace {

// A row's time as the nearest double to the text the feature file holds:
// whole seconds and up to six decimals.  (whole * 10^6 + micro) / 10^6 is
// one correctly rounded division of two exact doubles while the numerator
// stays below 2^53 (285 years); beyond, the text itself is read.
double TimeValue(const stages::ResearchRow& row) {
  const rowformat::Fraction& f = row.decimals;
  // Positions from length onward read as 0, so with length 3 only text[1] and text[2] count: the
  // digits 2 and 5 give micro 250000.
  const int length = f.text[7];
  uint32_t micro = 0;
  for (int i = 1; i < 7; ++i) micro = micro * 10 + (i < length ? static_cast<uint32_t>(f.text[i] - '0') : 0);
  double value;
  // Below 9e9 seconds, seconds * 10^6 + micro stays under 9.0e15, which is less than 2^53 (about
  // 9.007e15), so the sum is an exact double.
  if (row.seconds < 9000000000ull) {
    value = static_cast<double>(row.seconds * 1000000 + micro) / 1e6;
  } else {
    char text[48];
    char* end = rowformat::AppendSecondsField(text, row.seconds, f, false);
    std::from_chars(text + 1, end, value);
  }
  // The sign is applied last, so a zero time with negativeTime set gives -0.0.
  return row.negativeTime ? -value : value;
}

}  // namespace

ColumnSink::ColumnSink(const ConversionOptions& options, int64_t expectedRows)
    : columns_(ColumnsFor(options, expectedRows)),
      fallCounter_(options.fallCounterOut != 0),
      posture_(options.postureOut != 0),
      rmsDiff_(options.rmsDiffOut != 0),
      postureDiff_(options.postureDiffOut != 0) {
  // Unless room is already full, Grow enlarges nothing here; it only stores the column addresses
  // that the row methods write through.
  Grow();
}

void ColumnSink::Grow() {
  // ints_ and reals_ are taken again after every growth, so rows written later go to the columns'
  // current storage.
  if (columns_.rows == columns_.capacity()) columns_.Grow(2 * columns_.capacity(), columns_.rows);
  for (int c = 0; c < columns_.integerColumns(); ++c) ints_[c] = columns_.integers(c);
  for (int c = 0; c < columns_.realColumns(); ++c) reals_[c] = columns_.reals(c);
  capacity_ = columns_.capacity();
}

void ColumnSink::TakeRow(const stages::Row& row) {
  // Compared with the cached capacity_ rather than asking the columns, so each row costs one
  // comparison until room runs out.
  if (columns_.rows == capacity_) Grow();
  const int64_t r = columns_.rows;
  int c = 0;
  // Each put fills the next whole-number column. The calls must follow the column order the
  // options set, and a group left out under its flag shifts later groups down without leaving
  // gaps.
  auto put = [&](int64_t value) { ints_[c++][r] = value; };
  const SensorSample& s = row.sample;
  // The first feature set writes the sequence number as a 32-bit integer.
  put(static_cast<int32_t>(s.seqno));
  put(s.accX);
  put(s.accY);
  put(s.accZ);
  put(s.gyroX);
  put(s.gyroY);
  put(s.gyroZ);
  put(row.magnitudes.lpfAcc);
  put(row.magnitudes.rawAcc);
  put(row.magnitudes.lpfOmega);
  put(row.magnitudes.rawOmega);
  if (fallCounter_) put(row.fallCounter);
  if (posture_) {
    put(row.angles.roll);
    put(row.angles.pitch);
    put(row.angles.yaw);
  }
  if (rmsDiff_) {
    put(row.accDiff);
    put(row.omegaDiff);
  }
  if (postureDiff_) {
    put(row.rollDiff);
    put(row.pitchDiff);
    put(row.yawDiff);
  }
  ++columns_.rows;
}

void ColumnSink::TakeResearchRow(const stages::ResearchRow& row) {
  if (columns_.rows == capacity_) Grow();
  const int64_t r = columns_.rows;
  int whole = 0, real = 0;
  auto put = [&](int64_t value) { ints_[whole++][r] = value; };
  // Whole numbers and reals are counted apart, so seqno goes to ints_[0] and the time to
  // reals_[0].
  auto putHundredths = [&](int64_t hundredths) { reals_[real++][r] = FromHundredths(hundredths); };
  const SensorSample& s = row.sample;
  put(s.seqno);
  reals_[real++][r] = TimeValue(row);
  put(s.accX);
  put(s.accY);
  put(s.accZ);
  put(s.gyroX);
  put(s.gyroY);
  put(s.gyroZ);
  putHundredths(row.magnitudes.lpfAcc);
  putHundredths(row.magnitudes.rawAcc);
  putHundredths(row.magnitudes.lpfOmega);
  putHundredths(row.magnitudes.rawOmega);
  if (fallCounter_) put(row.fallCounter);
  if (posture_) {
    putHundredths(row.angles.roll);
    putHundredths(row.angles.pitch);
    putHundredths(row.angles.yaw);
  }
  if (rmsDiff_) {
    putHundredths(row.accDiff);
    putHundredths(row.omegaDiff);
  }
  if (postureDiff_) {
    putHundredths(row.rollDiff);
    putHundredths(row.pitchDiff);
    putHundredths(row.yawDiff);
  }
  ++columns_.rows;
}

FeatureColumns ColumnSink::Finish() {
  // The columns move out, and columns_ gets a fresh default value, so the sink no longer holds the
  // rows it returned.
  FeatureColumns result = std::move(columns_);
  columns_ = FeatureColumns{};
  return result;
}
