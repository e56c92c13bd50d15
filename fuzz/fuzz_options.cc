// Settings chosen by the leading bytes of a fuzz input.  Each field takes
// its default from a zero byte, small ordinary values from most others, and
// the values at the ends of its type from a few.
#include "fuzz/fuzz_options.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace fuzz {
namespace {

// The int32_t ends, used by the tables below as far-out values.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Leading columns and the sequence-number column: mostly small, now and
// then far out.
int32_t SmallCount(uint8_t b, const int32_t (&small)[10]) {
  // Bytes 224–255 (32 of 256) pick a far value by their low three bits, e.g. 230 → 230 & 7 = 6 →
  // kMax − 6; any other byte picks small[b % 10], e.g. 23 → small[3].
  static constexpr int32_t kFar[8] = {kMin, -1000, -2, 11, 100, 1000, kMax - 6, kMax};
  if (b >= 224) return kFar[b & 7];
  return small[b % 10];
}

// Bytes below 128 give the neutral factor 1; the rest pick by their low four bits, e.g. 141 → 13 →
// kMin.
int32_t IntegerFactor(uint8_t b) {
  static constexpr int32_t kFactors[16] = {0,     -1,    2,     -2,   3,    7,    100,  -100,
                                           32767, 32768, 65536, 65537, kMax, kMin, 1000003, -3};
  return b < 128 ? 1 : kFactors[b & 15];
}

// As IntegerFactor, with entries that include infinities, NaN, negative zero, the largest float
// and the smallest denormal; bytes below 128 give 1.0f.
float RealFactor(uint8_t b) {
  static const float kFactors[16] = {0.7f,
                                     0.0f,
                                     -1.0f,
                                     2.5f,
                                     -0.001f,
                                     1e-30f,
                                     1e10f,
                                     -1e10f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     -0.0f,
                                     std::numeric_limits<float>::max(),
                                     0.5f,
                                     65536.0f,
                                     std::numeric_limits<float>::denorm_min()};
  return b < 128 ? 1.0f : kFactors[b & 15];
}

// The determinant of the matrix whose row i holds sign[i] in column
// source[i] and zeros elsewhere.
int Determinant(const AxisMap& map) {
  int m[3][3] = {};
  for (int i = 0; i < 3; ++i) m[i][map.source[i]] = map.sign[i];
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The 6 axis permutations times 8 sign patterns give 48 signed permutations, and exactly half have
// determinant +1, so maps fills with 24 rotations; the count guard keeps writes inside the array.
struct Rotations {
  AxisMap maps[24];
  int count = 0;
  Rotations() {
    // Permutations in lexicographic order, signs from all plus: the
    // identity comes first.
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) {
        for (int c = 0; c < 3; ++c) {
          if (a == b || a == c || b == c) continue;
          for (int signs = 0; signs < 8; ++signs) {
            AxisMap map{{static_cast<int8_t>(a), static_cast<int8_t>(b), static_cast<int8_t>(c)},
                        {static_cast<int8_t>(signs & 1 ? -1 : 1), static_cast<int8_t>(signs & 2 ? -1 : 1),
                         static_cast<int8_t>(signs & 4 ? -1 : 1)}};
            if (Determinant(map) == 1 && count < 24) maps[count++] = map;
          }
        }
      }
    }
  }
};

const Rotations& AllRotations() {
  // A function-local static, so the table is built once, on first use.
  static const Rotations rotations;
  return rotations;
}

}  // namespace

// Any index, negative too, wraps into 0..count−1: −1 → ((−1 % 24) + 24) % 24 = 23, and byte 255 →
// 15.
AxisMap Rotation(int index) {
  const Rotations& r = AllRotations();
  return r.maps[((index % r.count) + r.count) % r.count];
}

// Three sign-and-letter pairs, e.g. the identity gives "+x+y+z"; a source outside 0..2 prints '?'.
std::string AxesText(const AxisMap& map) {
  std::string text;
  for (int i = 0; i < 3; ++i) {
    text += map.sign[i] < 0 ? '-' : '+';
    text += "xyz?"[map.source[i] >= 0 && map.source[i] < 3 ? map.source[i] : 3];
  }
  return text;
}

bool SameOptions(const ConversionOptions& a, const ConversionOptions& b) {
  // Compared field by field: the record has padding, whose bytes nothing
  // promises to keep.  A new field must be added here, and to Describe.
  static_assert(sizeof(ConversionOptions) == 328, "a field was added: compare it here and describe it");
  // Reals are compared by their bits, so a NaN equals an identical NaN, while 0.0 and −0.0 differ.
  auto sameReal = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  auto sameRate = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  bool same = a.fileType == b.fileType && a.seqnoIndex == b.seqnoIndex && a.resampleCount == b.resampleCount &&
              a.accScalingFactor == b.accScalingFactor && a.gyroScalingFactor == b.gyroScalingFactor &&
              sameReal(a.accScalingFactorReal, b.accScalingFactorReal) &&
              sameReal(a.gyroScalingFactorReal, b.gyroScalingFactorReal) && a.skipDataCount == b.skipDataCount &&
              a.samplingFrequency == b.samplingFrequency &&
              sameRate(a.samplingFrequencyReal, b.samplingFrequencyReal) && a.cutOffFrequency == b.cutOffFrequency &&
              a.fallStartThreshold == b.fallStartThreshold && a.fallCounterOut == b.fallCounterOut &&
              a.postureOut == b.postureOut && a.rmsDiffOut == b.rmsDiffOut && a.postureDiffOut == b.postureDiffOut &&
              a.rollPitchCompensation == b.rollPitchCompensation && a.fullRange == b.fullRange &&
              a.attitudeFrequency == b.attitudeFrequency &&
              sameRate(a.attitudeFrequencyReal, b.attitudeFrequencyReal) &&
              a.attitudeFrequencySet == b.attitudeFrequencySet &&
              a.skipLeadingBlanks == b.skipLeadingBlanks && a.noLeadingColumn == b.noLeadingColumn &&
              a.txtRecordings == b.txtRecordings && a.featureSet == b.featureSet;
  for (int i = 0; i < 3; ++i) {
    same = same && a.axes.source[i] == b.axes.source[i] && a.axes.sign[i] == b.axes.sign[i];
  }
  // The table keys.
  auto sameDouble = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  // Tags are compared in order; the same tags in another order count as different.
  auto sameTags = [](const std::vector<RowTag>& x, const std::vector<RowTag>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (x[i].column != y[i].column || x[i].value != y[i].value) return false;
    }
    return true;
  };
  same = same && a.separator == b.separator && a.timeColumn == b.timeColumn && sameDouble(a.timeUnit, b.timeUnit) &&
         a.timeUnitName == b.timeUnitName && sameDouble(a.gapLimit, b.gapLimit) && a.gyroFileFrom == b.gyroFileFrom &&
         a.gyroFileTo == b.gyroFileTo && sameTags(a.accRows, b.accRows) && sameTags(a.gyroRows, b.gyroRows) &&
         a.datRecordings == b.datRecordings;
  for (int i = 0; i < 3; ++i) {
    same = same && a.accColumns[i] == b.accColumns[i] && a.gyroColumns[i] == b.gyroColumns[i];
  }
  return same;
}

// Bytes are read in a fixed order: eleven without the extension (first, three counts, four
// factors, flags, frequencies, threshold) and two more with it; the first byte picks the file type
// by its low three bits and also carries the bit flags tested below.
ConversionOptions OptionsFromBytes(ByteReader* bytes) {
  ConversionOptions o;
  InitOptions(&o);
  static constexpr int32_t kFileTypes[8] = {1, 2, 4, 0, 3, -1, 2, kMax};
  const uint8_t first = bytes->Next();
  o.fileType = kFileTypes[first & 7];
  o.skipDataCount = SmallCount(bytes->Next(), {1, 2, 3, 0, -1, 4, 5, 6, 7, 8});
  o.seqnoIndex = SmallCount(bytes->Next(), {0, 1, 2, 3, -1, 4, 5, 6, 7, 8});
  o.resampleCount = SmallCount(bytes->Next(), {0, 2, 3, 1, -1, 4, 5, 7, -2, 10});
  o.accScalingFactor = IntegerFactor(bytes->Next());
  o.gyroScalingFactor = IntegerFactor(bytes->Next());
  o.accScalingFactorReal = RealFactor(bytes->Next());
  o.gyroScalingFactorReal = RealFactor(bytes->Next());

  // Flags: a set bit turns a flag away from its default; bit 5 makes "on"
  // a value other than 1.
  const uint8_t flags = bytes->Next();
  // Bit 32 makes −1 the "on" value; with a zero flags byte every output is on and compensation is
  // off.
  const int32_t on = (flags & 32) ? -1 : 1;
  o.fallCounterOut = (flags & 1) ? 0 : on;
  o.postureOut = (flags & 2) ? 0 : on;
  o.rmsDiffOut = (flags & 4) ? 0 : on;
  o.postureDiffOut = (flags & 8) ? 0 : on;
  o.rollPitchCompensation = (flags & 16) ? on : 0;

  static constexpr int32_t kSampling[16] = {50, 0, -1, 1, 100, 1000, kMax, 25, 3, 200, kMin, 2, 51, 49, 10, 60};
  static constexpr int32_t kCutOff[16] = {5, 0, -1, 1, 25, 50, kMax, 2, 10, 100, kMin, 1000, 49, 24, 3, 6};
  const uint8_t frequencies = bytes->Next();
  // The low nibble picks the sampling rate and the high nibble the cut-off, e.g. 0x21 → sampling
  // 0, cut-off −1.
  o.samplingFrequency = kSampling[frequencies & 15];
  o.cutOffFrequency = kCutOff[frequencies >> 4];
  // The rates' real forms: the whole numbers, or with kRealRatesBit rates
  // that are not whole (and some that are no rate).
  static constexpr double kRealSampling[16] = {102.4, 25.6, 12.5, 0.5,  1.5,  -2.5, 33.333333, 2147483646.5,
                                               1.0000000000000002, 0.1, 999.9, 50.5, 7.25, 1e-9, 1000.001, 1.25};
  // The same nibble indexes the real table, so with kRealRatesBit the whole and real forms differ,
  // e.g. nibble 1 gives whole 0 and real 25.6.
  o.samplingFrequencyReal = (first & kRealRatesBit) != 0 ? kRealSampling[frequencies & 15] : o.samplingFrequency;
  // Keeps the real attitude rate equal to the whole default when the extension below is not read.
  o.attitudeFrequencyReal = o.attitudeFrequency;

  static constexpr int32_t kThresholds[8] = {60, 0, -1, 100, 99, kMax, kMin, 101};
  o.fallStartThreshold = kThresholds[bytes->Next() & 7];
  if ((first & kResearchSetBit) != 0) o.featureSet = 2;
  if ((first & kExtensionBit) == 0) return o;
  // Bit 8 of the first byte selects the research set only when the extension is present;
  // kResearchSetBit selects it either way.
  if (first & 8) o.featureSet = 2;

  // The extension: flags as above (bit 7 makes "on" a value other than 1),
  // the attitude rate from a table, then the mounting.
  const uint8_t more = bytes->Next();
  const int32_t moreOn = (more & 128) ? -1 : 1;
  o.fullRange = (more & 1) ? moreOn : 0;
  o.skipLeadingBlanks = (more & 2) ? moreOn : 0;
  o.noLeadingColumn = (more & 4) ? moreOn : 0;
  o.txtRecordings = (more & 8) ? moreOn : 0;
  static constexpr int32_t kAttitude[8] = {50, 0, -1, 200, kMax, 1, 100, kMin};
  static constexpr double kRealAttitude[8] = {50.0, 0.5, -1.5, 25.6, 2147483647.0, 1.5, 102.4, 12.5};
  // Bits 4–6 pick the attitude rate; index 0 gives 50 and leaves attitudeFrequencySet false.
  const int attitude = (more >> 4) & 7;
  o.attitudeFrequency = kAttitude[attitude];
  o.attitudeFrequencyReal = (first & kRealRatesBit) != 0 ? kRealAttitude[attitude] : o.attitudeFrequency;
  o.attitudeFrequencySet = attitude != 0;
  // The last byte picks one of the 24 rotations through Rotation's wrapping.
  o.axes = Rotation(bytes->Next());
  return o;
}

std::string Describe(const ConversionOptions& o) {
  char text[768];
  // Every scalar field is printed; the rates use %.17g, enough digits to tell any two doubles
  // apart, and snprintf cuts the text at the buffer's 768 bytes.
  std::snprintf(text, sizeof text,
                "fileType %d skipDataCount %d seqnoIndex %d resampleCount %d factors %d %d %g %g "
                "flags %d %d %d %d compensation %d frequencies %d (%.17g) %d threshold %d "
                "fullRange %d attitudeFrequency %d (%.17g)%s skipLeadingBlanks %d noLeadingColumn %d txtRecordings %d "
                "axes %s featureSet %d",
                o.fileType, o.skipDataCount, o.seqnoIndex, o.resampleCount, o.accScalingFactor,
                o.gyroScalingFactor, static_cast<double>(o.accScalingFactorReal),
                static_cast<double>(o.gyroScalingFactorReal), o.fallCounterOut, o.postureOut, o.rmsDiffOut,
                o.postureDiffOut, o.rollPitchCompensation, o.samplingFrequency, o.samplingFrequencyReal,
                o.cutOffFrequency, o.fallStartThreshold, o.fullRange, o.attitudeFrequency, o.attitudeFrequencyReal,
                o.attitudeFrequencySet ? " (set)" : "",
                o.skipLeadingBlanks, o.noLeadingColumn, o.txtRecordings, AxesText(o.axes).c_str(), o.featureSet);
  std::string described = text;
  // The table keys, only those away from their defaults.
  ConversionOptions defaults;
  InitOptions(&defaults);
  auto columns = [](const int32_t c[3]) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
  };
  auto tags = [](const std::vector<RowTag>& list) {
    std::string t;
    for (const RowTag& tag : list) t += (t.empty() ? "" : ",") + std::to_string(tag.column) + "=" + tag.value;
    return t;
  };
  if (o.separator != defaults.separator) {
    // A tab is spelled out because it would be invisible inside quotes.
    described += o.separator == '\t' ? " separator tab" : std::string(" separator '") + o.separator + "'";
  }
  // Column triples are printed only when their first entry is nonzero.
  if (o.accColumns[0] != 0) described += " accColumns " + columns(o.accColumns);
  if (o.gyroColumns[0] != 0) described += " gyroColumns " + columns(o.gyroColumns);
  if (o.timeColumn != 0) described += " timeColumn " + std::to_string(o.timeColumn);
  if (o.timeUnitName != defaults.timeUnitName || o.timeUnit != defaults.timeUnit) {
    char unit[64];
    std::snprintf(unit, sizeof unit, " timeUnit %s (%g s)", o.timeUnitName.c_str(), o.timeUnit);
    described += unit;
  }
  if (o.gapLimit != defaults.gapLimit) {
    char gap[48];
    std::snprintf(gap, sizeof gap, " gapLimit %.17g", o.gapLimit);
    described += gap;
  }
  // The gyro-file pair is printed as from=to when either side is set.
  if (!o.gyroFileFrom.empty() || !o.gyroFileTo.empty()) described += " gyroFile " + o.gyroFileFrom + "=" + o.gyroFileTo;
  if (!o.accRows.empty()) described += " accRows " + tags(o.accRows);
  if (!o.gyroRows.empty()) described += " gyroRows " + tags(o.gyroRows);
  if (o.datRecordings != 0) described += " datRecordings " + std::to_string(o.datRecordings);
  return described;
}

}  // namespace fuzz
