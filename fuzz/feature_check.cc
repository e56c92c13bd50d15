// Checking a feature file against the samples it was made from.
#include "fuzz/feature_check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/reference.h"

namespace reference {
namespace {

// Column positions in a row, -1 for a group that is absent.
struct Layout {
  // Each group's first column, assigned by LayoutOf in a fixed order; -1 means its flag is off and
  // the group takes no column.
  int fallCounter = -1, roll = -1, accDiff = -1, rollDiff = -1;
  // The fixed columns (seqno, six values, four magnitudes) come first, so the optional groups
  // begin at index 11.
  int columns = 11;
};

// Appends the groups in header order, each taking as many columns as it has names. With all four
// flags on: fall counter 11, roll 12 to 14, acc_diff 15 and 16, roll_diff 17 to 19, and 20 columns
// in all.
Layout LayoutOf(const ConversionOptions& o) {
  Layout l;
  if (o.fallCounterOut != 0) l.fallCounter = l.columns++;
  if (o.postureOut != 0) {
    l.roll = l.columns;
    l.columns += 3;
  }
  if (o.rmsDiffOut != 0) {
    l.accDiff = l.columns;
    l.columns += 2;
  }
  if (o.postureDiffOut != 0) {
    l.rollDiff = l.columns;
    l.columns += 3;
  }
  return l;
}

// The names of a header line (without its line feed): split at commas, each
// optional name after its ", ".
bool HeaderNames(std::string_view header, std::vector<std::string_view>* names) {
  // The first eleven names must have no leading space; every later one must begin with exactly one
  // space, which is stripped before the name is checked.
  size_t start = 0;
  for (;;) {
    const size_t comma = header.find(',', start);
    // When no comma is left, the length passed is npos, which takes the rest of the header.
    std::string_view name = header.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (names->size() >= 11) {
      if (name.substr(0, 1) != " ") return false;
      name.remove_prefix(1);
    }
    // An empty name (two commas in a row, or a trailing comma) or one with a space inside fails
    // the whole header.
    if (name.empty() || name.find(' ') != std::string_view::npos) return false;
    names->push_back(name);
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

// A field as "%d" writes it: the value, and whether the text is exactly that.
bool ParseDecimal(std::string_view field, int32_t* value) {
  // "-2147483648" is 11 characters, the longest text "%d" can write.
  if (field.empty() || field.size() > 11) return false;
  const std::string text(field);
  char* end = nullptr;
  // strtoll accepts leading blanks, a plus sign and leading zeros. The printed round trip below
  // rejects all of them, so "007" or "+7" fails even though strtoll reads 7.
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || v < INT32_MIN || v > INT32_MAX) return false;
  char printed[16];
  std::snprintf(printed, sizeof printed, "%d", static_cast<int>(v));
  if (text != printed) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// The magnitude of three floats in the processor's units: the float sum of
// squares, its square root by the double power function rounded to float.
float Root(float u, float v, float w) {
  // The sum is formed in float, in this order, and only the root is taken in double. Any other
  // grouping or precision can move a value across a truncation step and make an exact column
  // comparison fail.
  const float s = (u * u + v * v) + w * w;
  return static_cast<float>(std::pow(static_cast<double>(s), 0.5));
}

// 8192 counts per g, in hundredths of a g, truncated toward zero. For example, accX 8192 with the
// rest 0 gives 1.0 g, which is 100.
int32_t RawAcc(const SensorSample& s) {
  const float ax = static_cast<float>(s.accX) / 8192.0f;
  const float ay = static_cast<float>(s.accY) / 8192.0f;
  const float az = static_cast<float>(s.accZ) / 8192.0f;
  return static_cast<int32_t>(Root(ax, ay, az) * 100.0f);
}

// 65.536 counts per degree per second, truncated to whole degrees. gyroX 6554 gives about 100.006,
// which is 100.
int32_t RawOmega(const SensorSample& s) {
  const float gx = static_cast<float>(s.gyroX) / 65.536f;
  const float gy = static_cast<float>(s.gyroY) / 65.536f;
  const float gz = static_cast<float>(s.gyroZ) / 65.536f;
  return static_cast<int32_t>(Root(gx, gy, gz));
}

std::string RowError(size_t row, const std::string& what) { return "row " + std::to_string(row + 1) + ": " + what; }

// The research feature set.

// A field as "%lld" writes it.
bool ParseDecimal64(std::string_view field, int64_t* value) {
  // "-9223372036854775808" is 20 characters. errno catches a value beyond 64 bits, which strtoll
  // clamps.
  if (field.empty() || field.size() > 20) return false;
  const std::string text(field);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  char printed[24];
  std::snprintf(printed, sizeof printed, "%lld", v);
  if (text != printed) return false;
  *value = v;
  return true;
}

// A field of whole hundredths written with exactly two decimals: a minus
// sign only before a value that is not zero, no leading zeros ("-0.50",
// "0.00", "100.00"); the value in hundredths.
bool ParseHundredths(std::string_view field, int64_t* hundredths) {
  const size_t dot = field.find('.');
  // Exactly two characters must follow the point, so "1.5" and "1.500" both fail.
  if (dot == std::string_view::npos || dot + 3 != field.size()) return false;
  const bool negative = field[0] == '-';
  const std::string_view whole = field.substr(negative ? 1 : 0, dot - (negative ? 1 : 0));
  const std::string_view fraction = field.substr(dot + 1);
  // At most 17 whole digits, so the value in hundredths has at most 19 digits and stays inside
  // int64.
  if (whole.empty() || whole.size() > 17 || (whole.size() > 1 && whole[0] == '0')) return false;
  for (const char c : std::string(whole) + std::string(fraction)) {
    if (c < '0' || c > '9') return false;
  }
  int64_t value = 0;
  for (const char c : std::string(whole) + std::string(fraction)) value = value * 10 + (c - '0');
  // "-0.00" is refused, because a minus sign is allowed only before a value that is not zero.
  // "-0.50" gives -50.
  if (negative && value == 0) return false;
  *hundredths = negative ? -value : value;
  return true;
}

// index / (digits / 10^decimals) seconds to the nearest millionth, halves
// up: index * 10^(decimals + 7) / digits in 128 bits, truncated, gives the
// seventh decimal that decides; the trailing zeros and a trailing point
// dropped.
std::string Seconds(uint64_t index, uint64_t digits, int decimals) {
  // A 64-bit index times 10^(decimals + 7) can exceed 64 bits, hence the 128-bit product.
  __extension__ typedef unsigned __int128 Wide;
  Wide scaled = index;
  for (int i = 0; i < decimals + 7; ++i) scaled *= 10;
  const Wide tenMillionths = scaled / digits;
  // For example, a rate of 102.4 (digits 1024, decimals 1) at index 1: 10^8 / 1024 is 97656
  // ten-millionths, and adding 5 then dividing by 10 gives 9766 millionths, "0.009766".
  const uint64_t millionths = static_cast<uint64_t>((tenMillionths + 5) / 10);
  std::string text = std::to_string(millionths / 1000000);
  const uint64_t fraction = millionths % 1000000;
  // A whole number of seconds is written without a point; otherwise six places are printed and the
  // trailing zeros removed.
  if (fraction != 0) {
    char decimalsText[8];
    std::snprintf(decimalsText, sizeof decimalsText, ".%06llu", static_cast<unsigned long long>(fraction));
    text += decimalsText;
    while (text.back() == '0') text.pop_back();
  }
  return text;
}

// index / rate seconds to the nearest millionth, halves up, by long
// division: six decimals and a seventh that decides, then the carry; the
// trailing zeros and a trailing point dropped.
std::string Seconds(uint64_t index, uint64_t rate) {
  // rate must not be 0. The caller passes the integer rate only when there are no decimals, and
  // that rate is either 50 or derived from a real of at least 1.
  uint64_t whole = index / rate;
  uint64_t rest = index % rate;
  int digits[7];
  for (int& d : digits) {
    rest *= 10;
    d = static_cast<int>(rest / rate);
    rest %= rate;
  }
  // Rounds half up on the seventh digit. For index 2 at rate 3 the digits are 6666666, so the
  // sixth becomes 7, giving "0.666667". A carry out of the first digit goes into the whole part,
  // so 0.9999995 becomes 1.
  bool carry = digits[6] >= 5;
  for (int i = 5; i >= 0 && carry; --i) {
    digits[i] += 1;
    carry = digits[i] == 10;
    if (carry) digits[i] = 0;
  }
  if (carry) ++whole;
  std::string text = std::to_string(whole) + ".";
  for (int i = 0; i < 6; ++i) text += static_cast<char>('0' + digits[i]);
  while (text.back() == '0') text.pop_back();
  // Drops the point when all six decimals were zeros, so index 50 at rate 50 gives "1".
  if (text.back() == '.') text.pop_back();
  return text;
}

// The magnitude of the raw values rounded to hundredths of the column's
// unit: ten-thousandths of a g, hundredths of a degree per second.
int64_t FineRawAcc(const SensorSample& s) {
  const float ax = static_cast<float>(s.accX) / 8192.0f;
  const float ay = static_cast<float>(s.accY) / 8192.0f;
  const float az = static_cast<float>(s.accZ) / 8192.0f;
  // Uses the same float magnitude as RawAcc, but rounds it to the nearest (halves away from zero)
  // ten-thousandth of a g instead of truncating it.
  return static_cast<int64_t>(std::round(static_cast<double>(Root(ax, ay, az)) * 10000.0));
}

int64_t FineRawOmega(const SensorSample& s) {
  const float gx = static_cast<float>(s.gyroX) / 65.536f;
  const float gy = static_cast<float>(s.gyroY) / 65.536f;
  const float gz = static_cast<float>(s.gyroZ) / 65.536f;
  return static_cast<int64_t>(std::round(static_cast<double>(Root(gx, gy, gz)) * 100.0));
}

// The shorter turn from b to a, in hundredths of a degree.
int64_t Turn(int64_t a, int64_t b) {
  // The result lies in (-18000, 18000]. For a = 17900 and b = -17900, the difference 35800 becomes
  // -200, the short way across 180 degrees.
  int64_t d = a - b;
  while (d > 18000) d -= 36000;
  while (d <= -18000) d += 36000;
  return d;
}

std::string CheckResearchFeatureFile(std::string_view text, const ConversionOptions& o,
                                     const std::vector<SensorSample>& offered, bool wide) {
  const size_t headerEnd = text.find('\n');
  if (headerEnd == std::string_view::npos) return "no complete header line";
  // The research header must match byte for byte, so no looser outline check is needed here.
  if (text.substr(0, headerEnd + 1) != ExpectedHeader(o)) {
    return "the header line is not the one the flags select: " + std::string(text.substr(0, headerEnd));
  }
  // Columns: seqno, time_s, six values, four magnitudes, then the groups.
  Layout layout = LayoutOf(o);
  // time_s sits at index 1, so every optional group starts one column later than in the first
  // feature set, and there is one more column in total.
  auto shift = [](int& column) {
    if (column >= 0) ++column;
  };
  shift(layout.fallCounter);
  shift(layout.roll);
  shift(layout.accDiff);
  shift(layout.rollDiff);
  ++layout.columns;
  // The rows' rate: the real form of SAMPLINGFREQUENCY, 50 below 1.
  uint64_t rateDigits = 50;
  int rateDecimals = 0;
  // A rate below 1, or one that is not a number (the comparison is then false), leaves the default
  // of 50 rows per second.
  if (o.samplingFrequencyReal >= 1.0) ShortestDecimal(o.samplingFrequencyReal, &rateDigits, &rateDecimals);
  // The threshold is moved into hundredths to match the filtered magnitudes parsed by
  // ParseHundredths.
  const int64_t threshold = static_cast<int64_t>(o.fallStartThreshold) * 100;

  const std::vector<SensorSample> rows = ProcessedSamples(o, offered, wide);
  std::string_view rest = text.substr(headerEnd + 1);
  std::vector<int64_t> previous;
  int64_t fallCounter = 0;
  size_t row = 0;
  for (; !rest.empty(); ++row) {
    const size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) return RowError(row, "the last row has no line feed");
    const std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf + 1);
    // Reaching a row beyond the processed samples fails at once. Too few rows is caught only after
    // the loop.
    if (row >= rows.size()) return RowError(row, "more rows than processed samples (" + std::to_string(rows.size()) + ")");

    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
      const size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (static_cast<int>(fields.size()) != layout.columns) {
      return RowError(row, std::to_string(fields.size()) + " fields where the header names " +
                               std::to_string(layout.columns));
    }
    // Whole numbers: seqno, the six values, the fall counter; everything
    // else but the time in hundredths.
    std::vector<int64_t> v(fields.size(), 0);
    for (int c = 0; c < layout.columns; ++c) {
      // Column 1 is compared as text against the expected time, because its number of decimals
      // varies.
      if (c == 1) continue;
      // The fall counter is a whole count. Every other column except time_s is a value in
      // hundredths.
      const bool whole = c == 0 || (c >= 2 && c <= 7) || c == layout.fallCounter;
      const bool ok = whole ? ParseDecimal64(fields[c], &v[c]) : ParseHundredths(fields[c], &v[c]);
      if (!ok) {
        return RowError(row, std::string(whole ? "a field that is no decimal integer" : "a field that is no "
                                                                                     "value with two decimals") +
                                 ": \"" + std::string(fields[c]) + "\"");
      }
    }
    const std::string time = rateDecimals == 0 ? Seconds(row, rateDigits) : Seconds(row, rateDigits, rateDecimals);
    if (fields[1] != time) return RowError(row, "time_s " + std::string(fields[1]) + ", expected " + time);
    for (int c = 2; c < 8; ++c) {
      // Without wideValues, the six values must fit in 16 bits. With it, they only have to fit in
      // 32 bits.
      if (!wide && (v[c] < -32768 || v[c] > 32767)) return RowError(row, "a sample column outside -32768..32767");
      if (v[c] < INT32_MIN || v[c] > INT32_MAX) return RowError(row, "a sample column outside 32 bits");
    }
    const SensorSample& s = rows[row];
    // The seqno keeps all 64 bits here, while the first feature set casts it to 16 bits.
    const SensorSample written{v[0], static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3]), static_cast<int32_t>(v[4]),
                               static_cast<int32_t>(v[5]), static_cast<int32_t>(v[6]), static_cast<int32_t>(v[7])};
    if (!SameSample(written, s)) {
      return RowError(row, "sample columns " + Describe(written) + " where the input gives " + Describe(s));
    }
    const int64_t lpfAcc = v[8], rawAcc = v[9], lpfOmega = v[10], rawOmega = v[11];
    if (rawAcc != FineRawAcc(s)) {
      return RowError(row, "raw_acc " + std::string(fields[9]) + ", expected " + std::to_string(FineRawAcc(s)) +
                               " hundredths");
    }
    if (rawOmega != FineRawOmega(s)) {
      return RowError(row, "raw_omega " + std::string(fields[11]) + ", expected " + std::to_string(FineRawOmega(s)) +
                               " hundredths");
    }
    if (lpfAcc < 0 || lpfOmega < 0) return RowError(row, "a negative filtered magnitude");
    // The filters start in the steady state of the first sample.
    if (row == 0 && (lpfAcc != rawAcc || lpfOmega != rawOmega)) {
      return RowError(row, "the first row's filtered magnitudes are not its raw ones");
    }
    // Counts consecutive rows whose filtered acceleration is at or below the threshold, and resets
    // to 0 above it. With a threshold of 50 (5000 hundredths), filtered values 4000, 4000 and 6000
    // give 1, 2 and 0.
    fallCounter = lpfAcc > threshold ? 0 : fallCounter + 1;
    if (layout.fallCounter >= 0 && v[layout.fallCounter] != fallCounter) {
      return RowError(row, "fall_counter " + std::to_string(v[layout.fallCounter]) + ", expected " +
                               std::to_string(fallCounter));
    }
    if (layout.accDiff >= 0) {
      // previous is empty on row 0, so that row must not index it; its differences are defined as
      // 0.
      const int64_t accDiff = row == 0 ? 0 : lpfAcc - previous[8];
      const int64_t omegaDiff = row == 0 ? 0 : lpfOmega - previous[10];
      if (v[layout.accDiff] != accDiff || v[layout.accDiff + 1] != omegaDiff) {
        return RowError(row, "acc_diff or omega_diff is not the difference from the previous row (0 on the first)");
      }
    }
    if (layout.roll >= 0) {
      const int64_t roll = v[layout.roll], pitch = v[layout.roll + 1], yaw = v[layout.roll + 2];
      // In hundredths of a degree: roll and yaw in (-180, 180], pitch in [-90, 90].
      if (roll <= -18000 || roll > 18000 || pitch < -9000 || pitch > 9000 || yaw <= -18000 || yaw > 18000) {
        return RowError(row, "an angle out of its range");
      }
      if (layout.rollDiff >= 0) {
        for (int a = 0; a < 3; ++a) {
          const int64_t want = row == 0 ? 0 : Turn(v[layout.roll + a], previous[layout.roll + a]);
          if (v[layout.rollDiff + a] != want) {
            return RowError(row, "an angle difference is not the shorter turn from the previous row (0 on the first)");
          }
        }
      }
    }
    // The whole parsed row is kept, so the next row reads its filtered magnitudes and angles by
    // column index.
    previous = v;
  }
  // Fewer rows than processed samples means the file ended early.
  if (row != rows.size()) {
    return std::to_string(row) + " rows where " + std::to_string(rows.size()) + " samples were processed";
  }
  return "";
}

}  // namespace

std::string ExpectedHeader(const ConversionOptions& o) {
  // The research header has no space after its commas and includes time_s. The first set writes
  // its optional names after ", ", which is what HeaderNames expects.
  if (o.featureSet == 2) {
    std::string header = "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega";
    if (o.fallCounterOut != 0) header += ",fall_counter";
    if (o.postureOut != 0) header += ",roll,pitch,yaw";
    if (o.rmsDiffOut != 0) header += ",acc_diff,omega_diff";
    if (o.postureDiffOut != 0) header += ",roll_diff,pitch_diff,yaw_diff";
    return header + "\n";
  }
  std::string header = "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega";
  if (o.fallCounterOut != 0) header += ", fall_counter";
  if (o.postureOut != 0) header += ", roll, pitch, yaw";
  if (o.rmsDiffOut != 0) header += ", acc_diff, omega_diff";
  if (o.postureDiffOut != 0) header += ", roll_diff, pitch_diff, yaw_diff";
  return header + "\n";
}

SensorSample Mounted(const AxisMap& axes, bool wide, const SensorSample& s) {
  // Negation saturates at this top value. For narrow samples, -(-32768) becomes 32767; for wide
  // ones, -(-2^31) becomes 2^31 - 1.
  const int64_t top = wide ? 2147483647 : 32767;
  const int64_t acc[3] = {s.accX, s.accY, s.accZ};
  const int64_t gyro[3] = {s.gyroX, s.gyroY, s.gyroZ};
  int32_t out[6];
  for (int i = 0; i < 3; ++i) {
    // Output axis i takes source axis k with sign i. The same map turns the accelerometer and the
    // gyroscope.
    const int k = axes.source[i];
    // -(-2^31) is 2^31 here, without overflow; only that one exceeds the top.
    out[i] = static_cast<int32_t>(axes.sign[i] < 0 ? std::min(-acc[k], top) : acc[k]);
    out[3 + i] = static_cast<int32_t>(axes.sign[i] < 0 ? std::min(-gyro[k], top) : gyro[k]);
  }
  return SensorSample{s.seqno, out[0], out[1], out[2], out[3], out[4], out[5]};
}

std::vector<SensorSample> ProcessedSamples(const ConversionOptions& o, const std::vector<SensorSample>& offered,
                                           bool wide) {
  // A resample count below 2 keeps every sample. Otherwise indices 0, step, 2·step and so on are
  // kept: 5 samples with a count of 2 keep 0, 2 and 4.
  const size_t step = o.resampleCount < 2 ? 1 : static_cast<size_t>(o.resampleCount);
  std::vector<SensorSample> kept;
  // Mounting is applied only to the samples that are kept, in the order they are offered.
  for (size_t i = 0; i < offered.size(); i += step) kept.push_back(Mounted(o.axes, wide, offered[i]));
  return kept;
}

std::string CheckFeatureFile(std::string_view text, const ConversionOptions& o,
                             const std::vector<SensorSample>& offered, bool wide) {
  // The research set is checked by its own reader; the rest of this function handles only the
  // first feature set.
  if (o.featureSet == 2) return CheckResearchFeatureFile(text, o, offered, wide);
  const size_t headerEnd = text.find('\n');
  if (headerEnd == std::string_view::npos) return "no complete header line";
  const std::string_view header = text.substr(0, headerEnd);
  constexpr std::string_view kFixed = "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega";
  // The fixed-names prefix and the separator outline are checked before the exact comparison, so a
  // failure gives a more specific message than a bare mismatch.
  if (header.substr(0, kFixed.size()) != kFixed) {
    return "the header line does not begin with the fixed names: " + std::string(header);
  }
  std::vector<std::string_view> names;
  if (!HeaderNames(header, &names)) return "the header line's names are not separated as they should be";
  if (text.substr(0, headerEnd + 1) != ExpectedHeader(o)) {
    return "the header line is not the one the flags select: " + std::string(header);
  }
  const Layout layout = LayoutOf(o);
  // Cannot differ if the exact comparison passed; it ties the name count to the Layout used for
  // indexing below.
  if (static_cast<int>(names.size()) != layout.columns) return "the header names a wrong number of columns";

  const std::vector<SensorSample> rows = ProcessedSamples(o, offered, wide);
  std::string_view rest = text.substr(headerEnd + 1);
  // Starts at zeros, so on the first row acc_diff and the angle differences equal the row's own
  // values.
  std::vector<int32_t> previous(static_cast<size_t>(layout.columns), 0);
  int32_t fallCounter = 0;
  size_t row = 0;
  for (; !rest.empty(); ++row) {
    const size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) return RowError(row, "the last row has no line feed");
    const std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf + 1);
    if (row >= rows.size()) return RowError(row, "more rows than processed samples (" + std::to_string(rows.size()) + ")");

    std::vector<int32_t> v;
    size_t start = 0;
    for (;;) {
      const size_t comma = line.find(',', start);
      const std::string_view field = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
      int32_t value;
      // Every field in this set is a "%d" integer. One bad field fails the row before the field
      // count is compared.
      if (!ParseDecimal(field, &value)) return RowError(row, "a field that is no decimal integer: \"" + std::string(field) + "\"");
      v.push_back(value);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (v.size() != names.size()) {
      return RowError(row, std::to_string(v.size()) + " fields where the header names " + std::to_string(names.size()));
    }
    for (int c = 0; c < 7; ++c) {
      // The seqno column must always fit in 16 bits; the six values need to fit only when the
      // samples are not wide.
      if ((c == 0 || !wide) && (v[c] < -32768 || v[c] > 32767)) {
        return RowError(row, "a sample column outside -32768..32767");
      }
    }
    const SensorSample& s = rows[row];
    // In this set, columns 7 to 10 are lpf_acc, raw_acc, lpf_omega and raw_omega. The seqno is
    // cast to 16 bits for comparison with the processed sample.
    const SensorSample written{static_cast<int16_t>(v[0]), v[1], v[2], v[3], v[4], v[5], v[6]};
    if (!SameSample(written, s)) {
      return RowError(row, "sample columns " + Describe(written) + " where the input gives " + Describe(s));
    }
    if (v[8] != RawAcc(s)) return RowError(row, "raw_acc " + std::to_string(v[8]) + ", expected " + std::to_string(RawAcc(s)));
    if (v[10] != RawOmega(s)) {
      return RowError(row, "raw_omega " + std::to_string(v[10]) + ", expected " + std::to_string(RawOmega(s)));
    }
    if (v[7] < 0 || v[9] < 0) return RowError(row, "a negative filtered magnitude");
    // The same run count as in the research set, compared here against the threshold directly in
    // the first set's units.
    fallCounter = v[7] > o.fallStartThreshold ? 0 : fallCounter + 1;
    if (layout.fallCounter >= 0 && v[layout.fallCounter] != fallCounter) {
      return RowError(row, "fall_counter " + std::to_string(v[layout.fallCounter]) + ", expected " +
                               std::to_string(fallCounter));
    }
    if (layout.accDiff >= 0) {
      if (v[layout.accDiff] != v[7] - previous[7] || v[layout.accDiff + 1] != v[9] - previous[9]) {
        return RowError(row, "acc_diff or omega_diff is not the difference from the previous row");
      }
    }
    if (layout.roll >= 0) {
      // Level offsets are learned only from angles within 20 (roll) and
      // 40 (pitch) degrees of level.
      const bool compensated = o.rollPitchCompensation != 0;
      const int32_t roll = v[layout.roll], pitch = v[layout.roll + 1], yaw = v[layout.roll + 2];
      // Compensation widens the ranges by the largest offsets it can learn: 19 more for roll, 39
      // more for pitch.
      const int32_t rollLimit = compensated ? 90 + 19 : 90, pitchLimit = compensated ? 180 + 39 : 180;
      if (roll < -rollLimit || roll > rollLimit || pitch < -pitchLimit || pitch > pitchLimit || yaw < -180 ||
          yaw > 180) {
        return RowError(row, "an angle out of its range");
      }
      if (layout.rollDiff >= 0) {
        for (int a = 0; a < 3; ++a) {
          // Here the difference is plain subtraction, with no wrap, unlike Turn in the research
          // set.
          if (v[layout.rollDiff + a] != v[layout.roll + a] - previous[layout.roll + a]) {
            return RowError(row, "an angle difference is not the difference from the previous row");
          }
        }
      }
    }
    previous = v;
  }
  // A file that stops after its header with samples still to come fails here.
  if (row != rows.size()) {
    return std::to_string(row) + " rows where " + std::to_string(rows.size()) + " samples were processed";
  }
  return "";
}

}  // namespace reference
