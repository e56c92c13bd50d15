// The stages of processing one sample, each small enough to inline into the
// per-sample loop and to measure on its own: scaling, filtering and the four
// magnitudes; and the formatting of one feature-file row.  Each stage has a
// form for the first feature set (whole hundredths of a g and whole degrees,
// truncated) and one for the research feature set (settled filters, values
// rounded to hundredths of those units, the row's time).
#ifndef BRELVIK_FEATURES_STAGES_H_
#define BRELVIK_FEATURES_STAGES_H_

#include <cmath>
#include <cstdint>

#include "features/options.h"
#include "features/low_pass.h"
#include "features/orientation.h"
#include "features/row_format.h"
#include "recordings/sensor_sample.h"

namespace stages {

// Truncation toward zero; values outside the 32-bit range saturate and a
// value that is not a number gives 0 (never undefined behaviour).
inline int32_t TruncToInt(float f) {
  if (f > -2147483648.0f && f < 2147483648.0f) return static_cast<int32_t>(f);
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return 0;
}

// The sum of squares in single precision and its square root: the double
// power function's pow(s, 0.5) rounded back to float.  For every
// non-negative float s that value is exactly the correctly rounded float
// square root (checked over all of them by tools/check_sqrt.cc and over a
// large sample by magnitude_test.cc), which std::sqrt on a float gives in
// one instruction.
inline float Magnitude(float u, float v, float w) {
  const float s = (u * u + v * v) + w * w;
  return std::sqrt(s);
}

struct Magnitudes {
  int32_t lpfAcc, rawAcc;      // hundredths of g
  int32_t lpfOmega, rawOmega;  // degrees per second
};

// Scales the sample to g and degrees per second, filters the six channels
// (outputs in filtered[0..5]) and measures the filtered and raw magnitudes.
inline Magnitudes FilterAndMeasure(LowPassBank* bank, const SensorSample& sample, float filtered[6]) {
  const float ax = static_cast<float>(sample.accX) / 8192.0f;
  const float ay = static_cast<float>(sample.accY) / 8192.0f;
  const float az = static_cast<float>(sample.accZ) / 8192.0f;
  const float gx = static_cast<float>(sample.gyroX) / 65.536f;
  const float gy = static_cast<float>(sample.gyroY) / 65.536f;
  const float gz = static_cast<float>(sample.gyroZ) / 65.536f;
  Magnitudes m;
  LowPassStep(bank, 0, &ax, &filtered[0]);
  LowPassStep(bank, 1, &ay, &filtered[1]);
  LowPassStep(bank, 2, &az, &filtered[2]);
  m.lpfAcc = TruncToInt(Magnitude(filtered[0], filtered[1], filtered[2]) * 100.0f);
  m.rawAcc = TruncToInt(Magnitude(ax, ay, az) * 100.0f);
  LowPassStep(bank, 3, &gx, &filtered[3]);
  LowPassStep(bank, 4, &gy, &filtered[4]);
  LowPassStep(bank, 5, &gz, &filtered[5]);
  m.lpfOmega = TruncToInt(Magnitude(filtered[3], filtered[4], filtered[5]));
  m.rawOmega = TruncToInt(Magnitude(gx, gy, gz));
  return m;
}

// The research feature set's magnitudes, each rounded to the nearest
// hundredth of its column's unit.
struct FineMagnitudes {
  int64_t lpfAcc, rawAcc;      // hundredths of hundredths of a g (ten-thousandths)
  int64_t lpfOmega, rawOmega;  // hundredths of a degree per second
};

// Rounds a value that is not negative to the nearest integer, halves up.
// Exact for every such double: below 2^52 the fraction that truncation
// leaves is a double itself, and from there on every double is an integer.
// Values from 2^62 on saturate; not-a-number gives 0.
inline int64_t RoundNonNegative(double v) {
  constexpr double kLimit = 4611686018427387904.0;  // 2^62
  if (!(v < kLimit)) return v >= kLimit ? INT64_MAX : 0;
  const int64_t whole = static_cast<int64_t>(v);
  return whole + ((v - static_cast<double>(whole)) >= 0.5 ? 1 : 0);
}

// A float magnitude in g as ten-thousandths of a g, and one in degrees per
// second as hundredths: the products are exact in double (a float has 24
// significant bits, 10000 has 14 and 100 has 7).
inline int64_t TenThousandths(float g) { return RoundNonNegative(static_cast<double>(g) * 10000.0); }
inline int64_t Hundredths(float dps) { return RoundNonNegative(static_cast<double>(dps) * 100.0); }

// FilterAndMeasure for the research feature set: the same scaling and
// magnitudes, the filters stepped in their settled form; first puts every
// filter into the steady state of this sample before the step, so that the
// first row's filtered values are the sample's own.  scaled receives the
// sample in g and degrees per second (acceleration x-z, angular rate x-z),
// for the attitude filter, which reads the values as they are.
inline FineMagnitudes SettledFilterAndMeasure(LowPassBank* bank, const SensorSample& sample, float scaled[6],
                                              float filtered[6], bool first) {
  scaled[0] = static_cast<float>(sample.accX) / 8192.0f;
  scaled[1] = static_cast<float>(sample.accY) / 8192.0f;
  scaled[2] = static_cast<float>(sample.accZ) / 8192.0f;
  scaled[3] = static_cast<float>(sample.gyroX) / 65.536f;
  scaled[4] = static_cast<float>(sample.gyroY) / 65.536f;
  scaled[5] = static_cast<float>(sample.gyroZ) / 65.536f;
  if (first) {
    for (int c = 0; c < 6; ++c) SettleLowPass(bank, c, scaled[c]);
  }
  for (int c = 0; c < 6; ++c) SettledLowPassStep(bank, c, &scaled[c], &filtered[c]);
  FineMagnitudes m;
  m.lpfAcc = TenThousandths(Magnitude(filtered[0], filtered[1], filtered[2]));
  m.rawAcc = TenThousandths(Magnitude(scaled[0], scaled[1], scaled[2]));
  m.lpfOmega = Hundredths(Magnitude(filtered[3], filtered[4], filtered[5]));
  m.rawOmega = Hundredths(Magnitude(scaled[3], scaled[4], scaled[5]));
  return m;
}

// Everything one row holds.
struct Row {
  SensorSample sample;
  Magnitudes magnitudes;
  int32_t fallCounter;
  Angles angles;
  int32_t accDiff, omegaDiff;
  int32_t rollDiff, pitchDiff, yawDiff;
};

// The longest row: twenty integers with their commas, and the line end.
inline constexpr int kMaxRowChars = 20 * (rowformat::kMaxIntChars + 1) + 1;

// Whether the options select every optional group of columns (fall counter,
// angles, magnitude differences, angle differences), as by default.
inline bool AllGroups(const ConversionOptions& o) {
  return o.fallCounterOut != 0 && o.postureOut != 0 && o.rmsDiffOut != 0 && o.postureDiffOut != 0;
}

// Writes the row's text, its groups as the options select them, at out;
// returns the end of what was written.  allGroups is AllGroups(o), which the
// caller may have worked out once for the file.
inline char* FormatRow(char* out, const Row& row, const ConversionOptions& o, bool allGroups) {
  using rowformat::AppendField;
  const SensorSample& s = row.sample;
  out = rowformat::AppendInt(out, static_cast<int32_t>(s.seqno));
  out = AppendField(out, s.accX);
  out = AppendField(out, s.accY);
  out = AppendField(out, s.accZ);
  out = AppendField(out, s.gyroX);
  out = AppendField(out, s.gyroY);
  out = AppendField(out, s.gyroZ);
  out = AppendField(out, row.magnitudes.lpfAcc);
  out = AppendField(out, row.magnitudes.rawAcc);
  out = AppendField(out, row.magnitudes.lpfOmega);
  out = AppendField(out, row.magnitudes.rawOmega);
  if (allGroups) {
    out = AppendField(out, row.fallCounter);
    out = AppendField(out, row.angles.roll);
    out = AppendField(out, row.angles.pitch);
    out = AppendField(out, row.angles.yaw);
    out = AppendField(out, row.accDiff);
    out = AppendField(out, row.omegaDiff);
    out = AppendField(out, row.rollDiff);
    out = AppendField(out, row.pitchDiff);
    out = AppendField(out, row.yawDiff);
    *out++ = '\n';
    return out;
  }
  if (o.fallCounterOut != 0) out = AppendField(out, row.fallCounter);
  if (o.postureOut != 0) {
    out = AppendField(out, row.angles.roll);
    out = AppendField(out, row.angles.pitch);
    out = AppendField(out, row.angles.yaw);
  }
  if (o.rmsDiffOut != 0) {
    out = AppendField(out, row.accDiff);
    out = AppendField(out, row.omegaDiff);
  }
  if (o.postureDiffOut != 0) {
    out = AppendField(out, row.rollDiff);
    out = AppendField(out, row.pitchDiff);
    out = AppendField(out, row.yawDiff);
  }
  *out++ = '\n';
  return out;
}

inline char* FormatRow(char* out, const Row& row, const ConversionOptions& o) {
  return FormatRow(out, row, o, AllGroups(o));
}

// Everything one row of the research feature set holds.  The magnitudes,
// the angles and every difference are whole hundredths of the unit their
// column is written in.
struct ResearchRow {
  SensorSample sample;
  uint64_t seconds;             // the row's time: whole seconds
  rowformat::Fraction decimals;  // and their decimals
  bool negativeTime = false;     // the time lies before 0
  FineMagnitudes magnitudes;
  int32_t fallCounter;
  FineAngles angles;
  int64_t accDiff, omegaDiff;
  int32_t rollDiff, pitchDiff, yawDiff;
};

// The longest row of the research feature set: seqno, the time, six counts,
// four magnitudes, the fall counter, three angles, five differences, and
// the line end.
inline constexpr int kMaxResearchRowChars = rowformat::kMaxInt64Chars + rowformat::kMaxSecondsFieldChars +
                                            7 * (rowformat::kMaxIntChars + 1) +
                                            12 * rowformat::kMaxHundredthsFieldChars + 1;

// Writes the research row's text, its groups as the options select them, at
// out; returns the end of what was written.
inline char* FormatResearchRow(char* out, const ResearchRow& row, const ConversionOptions& o) {
  using rowformat::AppendField;
  using rowformat::AppendHundredthsField;
  const SensorSample& s = row.sample;
  out = rowformat::AppendInt64(out, s.seqno);
  out = rowformat::AppendSecondsField(out, row.seconds, row.decimals, row.negativeTime);
  out = AppendField(out, s.accX);
  out = AppendField(out, s.accY);
  out = AppendField(out, s.accZ);
  out = AppendField(out, s.gyroX);
  out = AppendField(out, s.gyroY);
  out = AppendField(out, s.gyroZ);
  out = AppendHundredthsField(out, row.magnitudes.lpfAcc);
  out = AppendHundredthsField(out, row.magnitudes.rawAcc);
  out = AppendHundredthsField(out, row.magnitudes.lpfOmega);
  out = AppendHundredthsField(out, row.magnitudes.rawOmega);
  if (o.fallCounterOut != 0) out = AppendField(out, row.fallCounter);
  if (o.postureOut != 0) {
    out = AppendHundredthsField(out, row.angles.roll);
    out = AppendHundredthsField(out, row.angles.pitch);
    out = AppendHundredthsField(out, row.angles.yaw);
  }
  if (o.rmsDiffOut != 0) {
    out = AppendHundredthsField(out, row.accDiff);
    out = AppendHundredthsField(out, row.omegaDiff);
  }
  if (o.postureDiffOut != 0) {
    out = AppendHundredthsField(out, row.rollDiff);
    out = AppendHundredthsField(out, row.pitchDiff);
    out = AppendHundredthsField(out, row.yawDiff);
  }
  *out++ = '\n';
  return out;
}

}  // namespace stages

#endif  // BRELVIK_FEATURES_STAGES_H_
