// Tests of the feature-file checks: a correct file passes, and each kind of
// fault that the conversion targets look for is reported.
#include "fuzz/feature_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/reference.h"

namespace {

// Options start from InitOptions with both posture outputs off, so header_ holds the fixed names
// and then the fall-counter and difference groups; samples_ are fed to CheckFeatureFile unmounted
// and undecimated, as offered.
class FeatureCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    InitOptions(&o_);
    o_.postureOut = 0;
    o_.postureDiffOut = 0;
    // Two samples: the first with only accZ 8192, the second adding gyroX 6554; row1_ and row2_
    // show raw_acc 100 for the 8192 and raw_omega 100 for the 6554.
    samples_ = {{0, 0, 0, 8192, 0, 0, 0}, {1, 0, 0, 8192, 6554, 0, 0}};
  }
  std::string Check(const std::string& text) { return reference::CheckFeatureFile(text, o_, samples_); }

  ConversionOptions o_;
  std::vector<SensorSample> samples_;
  // Each optional group starts with ", ", which is why " fall_counter", " acc_diff" and "
  // omega_diff" carry a leading blank while the fixed names do not.
  const std::string header_ =
      "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega, fall_counter, acc_diff, "
      "omega_diff\n";
  // The first row's differences are taken against zero: acc_diff 23 is lpf_acc 23 minus 0, and
  // omega_diff 0 is lpf_omega 0 minus 0.
  const std::string row1_ = "0,0,0,8192,0,0,0,23,100,0,0,1,23,0\n";
  // Differences from the previous row: acc_diff 37 is 60 − 23 and omega_diff 23 is 23 − 0;
  // fall_counter counts on from 1 to 2.
  const std::string row2_ = "1,0,0,8192,6554,0,0,60,100,23,100,2,37,23\n";
};

TEST_F(FeatureCheck, CorrectFilePasses) {
  EXPECT_EQ(Check(header_ + row1_ + row2_), "");
  // With no samples, a file holding only the header line is the whole expected output.
  samples_.clear();
  EXPECT_EQ(Check(header_), "");
}

TEST_F(FeatureCheck, FaultsAreReported) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Each text breaks one rule: header presence or form, line endings, row and field counts, "%d"
  // spelling of integers, value ranges, the mounted sample, or one of the derived columns.
  const Case cases[] = {
      {"no header", row1_ + row2_},
      {"two header lines", header_ + header_ + row1_ + row2_},
      {"header without the diff group", header_.substr(0, header_.find(", acc_diff")) + "\n" + row1_ + row2_},
      {"header group without its blank", header_.substr(0, header_.find(", acc_diff")) + ",acc_diff, omega_diff\n" +
                                              row1_ + row2_},
      {"last row without line feed", header_ + row1_ + row2_.substr(0, row2_.size() - 1)},
      {"a row missing", header_ + row1_},
      {"a row too many", header_ + row1_ + row2_ + row2_},
      {"a field too few", header_ + "0,0,0,8192,0,0,0,23,100,0,0,1,23\n" + row2_},
      {"a field too many", header_ + "0,0,0,8192,0,0,0,23,100,0,0,1,23,0,0\n" + row2_},
      {"leading zero", header_ + "0,0,0,08192,0,0,0,23,100,0,0,1,23,0\n" + row2_},
      {"minus zero", header_ + "-0,0,0,8192,0,0,0,23,100,0,0,1,23,0\n" + row2_},
      {"plus sign", header_ + "0,+0,0,8192,0,0,0,23,100,0,0,1,23,0\n" + row2_},
      {"a blank", header_ + "0,0,0,8192,0,0,0,23,100,0,0,1,23, 0\n" + row2_},
      {"a CR", header_ + "0,0,0,8192,0,0,0,23,100,0,0,1,23,0\r\n" + row2_},
      {"beyond 32 bits", header_ + "0,0,0,8192,0,0,0,23,100,0,0,1,23,4294967296\n" + row2_},
      {"16-bit column out of range", header_ + "0,0,0,40000,0,0,0,23,100,0,0,1,23,0\n" + row2_},
      {"another sample", header_ + "0,0,0,8191,0,0,0,23,100,0,0,1,23,0\n" + row2_},
      {"wrong raw_acc", header_ + "0,0,0,8192,0,0,0,23,99,0,0,1,23,0\n" + row2_},
      {"wrong raw_omega", header_ + row1_ + "1,0,0,8192,6554,0,0,60,100,23,99,2,37,23\n"},
      {"wrong fall_counter", header_ + row1_ + "1,0,0,8192,6554,0,0,60,100,23,100,0,37,23\n"},
      {"wrong acc_diff", header_ + row1_ + "1,0,0,8192,6554,0,0,60,100,23,100,2,60,23\n"},
      {"wrong omega_diff", header_ + row1_ + "1,0,0,8192,6554,0,0,60,100,23,100,2,37,0\n"},
  };
  // The case's name is streamed into the failure so that a case that slips through can be
  // identified.
  for (const Case& c : cases) EXPECT_NE(Check(c.text), "") << c.what;
}

TEST_F(FeatureCheck, AnglesAndTheirDifferences) {
  // Only the angle groups are selected, so the header ends with roll, pitch, yaw and their
  // differences, and a single sample is checked.
  o_.fallCounterOut = 0;
  o_.rmsDiffOut = 0;
  o_.postureOut = 1;
  o_.postureDiffOut = 1;
  samples_.resize(1);
  const std::string header =
      "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega, roll, pitch, yaw, roll_diff, "
      "pitch_diff, yaw_diff\n";
  // For accZ 8192 alone, roll 0 and pitch −90 pass, and the first row's differences equal the
  // angles themselves (−90 − 0).
  EXPECT_EQ(Check(header + "0,0,0,8192,0,0,0,23,100,0,0,0,-90,0,0,-90,0\n"), "");
  // A pitch_diff of 0 for the first row is rejected because it must be −90, the angle against
  // zero.
  EXPECT_NE(Check(header + "0,0,0,8192,0,0,0,23,100,0,0,0,-90,0,0,0,0\n"), "");
  // Roll 91 is rejected here, and below, pitch −181 is rejected as outside its range.
  EXPECT_NE(Check(header + "0,0,0,8192,0,0,0,23,100,0,0,91,-90,0,91,-90,0\n"), "");
  EXPECT_NE(Check(header + "0,0,0,8192,0,0,0,23,100,0,0,0,-181,0,0,-181,0\n"), "");
  // With rollPitchCompensation set, roll 100 and pitch −200 pass, so the angle range checks shown
  // above do not hold under compensation.
  o_.rollPitchCompensation = 1;
  EXPECT_EQ(Check(header + "0,0,0,8192,0,0,0,23,100,0,0,100,-200,0,100,-200,0\n"), "");
}

TEST_F(FeatureCheck, MountedValuesInTheSampleColumns) {
  // A quarter turn about z: brelvik's x is the sensor's -y, its y the
  // sensor's x.  The magnitudes stay.
  o_.axes = AxisMap{{1, 0, 2}, {-1, 1, 1}};
  // With this mounting the second sample's gyroX 6554 lands in gyroY: brelvik's x is −(sensor y) =
  // −0 = 0 and its y is sensor x = 6554; the magnitude columns are unchanged.
  const std::string row2 = "1,0,0,8192,0,6554,0,60,100,23,100,2,37,23\n";
  EXPECT_EQ(Check(header_ + row1_ + row2), "");
  // The unmounted row2_ is rejected once a mounting other than the identity is set.
  EXPECT_NE(Check(header_ + row1_ + row2_), "");
  // A half turn negates both x and y, so gyroX 6554 becomes −6554.
  o_.axes = AxisMap{{0, 1, 2}, {-1, -1, 1}};  // half a turn about z
  EXPECT_EQ(Check(header_ + row1_ + "1,0,0,8192,-6554,0,0,60,100,23,100,2,37,23\n"), "");
}

TEST_F(FeatureCheck, WideValuesOnlyWhenTheRecordingIsWide) {
  // accX 40000 fits only a wide sample; the row shows raw_acc 488 and lpf_acc 100 for it.
  samples_ = {{0, 40000, 0, 0, 0, 0, 0}};
  const std::string row = "0,40000,0,0,0,0,0,100,488,0,0,0,100,0\n";
  EXPECT_EQ(reference::CheckFeatureFile(header_ + row, o_, samples_, true), "");
  EXPECT_NE(reference::CheckFeatureFile(header_ + row, o_, samples_, false), "");
  // 40001 is in range when wide but is not the sample offered, so it is rejected.
  EXPECT_NE(reference::CheckFeatureFile(header_ + "0,40001,0,0,0,0,0,100,488,0,0,0,100,0\n", o_, samples_, true), "");
  // The sequence number is 16 bits, wide or not.
  samples_ = {{0, 0, 0, 0, 0, 0, 0}};
  // A seqno of 40000 fails even when wide, while 0 passes under the same flag.
  EXPECT_NE(reference::CheckFeatureFile(header_ + "40000,0,0,0,0,0,0,100,0,0,0,0,100,0\n", o_, samples_, true), "");
  EXPECT_EQ(reference::CheckFeatureFile(header_ + "0,0,0,0,0,0,0,100,0,0,0,0,100,0\n", o_, samples_, true), "");
}

// The research feature set (FEATURESET 2).
class ResearchFeatureCheck : public FeatureCheck {
 protected:
  void SetUp() override {
    FeatureCheck::SetUp();
    // Everything else from FeatureCheck is kept; only the feature set changes, and the member
    // header_ and rows below hide the base ones.
    o_.featureSet = 2;
  }
  const std::string header_ =
      "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega,fall_counter,acc_diff,"
      "omega_diff\n";
  // In the first row the filtered magnitudes equal the raw ones (100.00) and both differences are
  // 0.00, unlike the first set's rows.
  const std::string row1_ = "0,0,0,0,8192,0,0,0,100.00,100.00,0.00,0.00,0,0.00,0.00\n";
  // time_s 0.02 is row index 1 over the rate 50; raw_omega 100.01 is the magnitude rounded to
  // hundredths, and omega_diff 23.90 is 23.90 − 0.00.
  const std::string row2_ = "1,0.02,0,0,8192,6554,0,0,100.00,100.00,23.90,100.01,0,0.00,23.90\n";
};

TEST_F(ResearchFeatureCheck, CorrectFilePasses) {
  EXPECT_EQ(Check(header_ + row1_ + row2_), "");
  samples_.clear();
  EXPECT_EQ(Check(header_), "");
}

TEST_F(ResearchFeatureCheck, FaultsAreReported) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The first row up to and including fall_counter, so that cases only vary its last two
  // difference fields.
  const std::string first = "0,0,0,0,8192,0,0,0,100.00,100.00,0.00,0.00,0,";
  const Case cases[] = {
      {"the first set's header", "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega, "
                                 "fall_counter, acc_diff, omega_diff\n" + row1_ + row2_},
      {"no time column", "seqno,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega,fall_counter,"
                         "acc_diff,omega_diff\n" + row1_ + row2_},
      {"a field too few", header_ + first + "0.00\n" + row2_},
      {"a time with a trailing zero", header_ + row1_ + "1,0.020,0,0,8192,6554,0,0,100.00,100.00,23.90,100.01,0,0.00,23.90\n"},
      {"a time off by a row", header_ + row1_ + "1,0.04,0,0,8192,6554,0,0,100.00,100.00,23.90,100.01,0,0.00,23.90\n"},
      {"the first time with a point", header_ + "0,0.,0,0,8192,0,0,0,100.00,100.00,0.00,0.00,0,0.00,0.00\n" + row2_},
      {"one decimal", header_ + "0,0,0,0,8192,0,0,0,100.0,100.00,0.00,0.00,0,0.00,0.00\n" + row2_},
      {"no decimals", header_ + "0,0,0,0,8192,0,0,0,100,100.00,0.00,0.00,0,0.00,0.00\n" + row2_},
      {"minus zero", header_ + first + "-0.00,0.00\n" + row2_},
      {"a leading zero", header_ + "0,0,0,0,8192,0,0,0,0100.00,100.00,0.00,0.00,0,0.00,0.00\n" + row2_},
      {"a count with decimals", header_ + "0,0,0.00,0,8192,0,0,0,100.00,100.00,0.00,0.00,0,0.00,0.00\n" + row2_},
      {"raw_omega truncated", header_ + row1_ + "1,0.02,0,0,8192,6554,0,0,100.00,100.00,23.90,100.00,0,0.00,23.90\n"},
      {"a first row not settled", header_ + "0,0,0,0,8192,0,0,0,23.90,100.00,0.00,0.00,0,0.00,0.00\n" + row2_},
      {"a first row's difference", header_ + first + "0.00,0.01\n" + row2_},
      {"a wrong difference", header_ + row1_ + "1,0.02,0,0,8192,6554,0,0,100.00,100.00,23.90,100.01,0,0.00,23.89\n"},
      {"a false free fall", header_ + row1_ + "1,0.02,0,0,8192,6554,0,0,100.00,100.00,23.90,100.01,1,0.00,23.90\n"},
      {"another seqno", header_ + "1,0,0,0,8192,0,0,0,100.00,100.00,0.00,0.00,0,0.00,0.00\n" + row2_},
  };
  for (const Case& c : cases) EXPECT_NE(Check(c.text), "") << c.what;
}

TEST_F(ResearchFeatureCheck, FallCounterAgainstHundredthsOfHundredths) {
  // lpf_acc is compared in hundredths with threshold × 100: 10000 against 100 × 100 = 10000, so
  // the counter runs 1, 2.
  o_.fallStartThreshold = 100;  // 100.00 is not above it
  EXPECT_EQ(Check(header_ + "0,0,0,0,8192,0,0,0,100.00,100.00,0.00,0.00,1,0.00,0.00\n" +
                  "1,0.02,0,0,8192,6554,0,0,100.00,100.00,23.90,100.01,2,0.00,23.90\n"),
            "");
  // At 99 the threshold is 9900 hundredths, below 10000, so fall_counter stays 0 in both rows.
  o_.fallStartThreshold = 99;
  EXPECT_EQ(Check(header_ + row1_ + row2_), "");
}

TEST_F(ResearchFeatureCheck, AnglesAndTheirShorterTurns) {
  o_.fallCounterOut = 0;
  o_.rmsDiffOut = 0;
  o_.postureOut = 1;
  o_.postureDiffOut = 1;
  const std::string header =
      "seqno,time_s,accX,accY,accZ,gyroX,gyroY,gyroZ,lpf_acc,raw_acc,lpf_omega,raw_omega,roll,pitch,yaw,roll_diff,"
      "pitch_diff,yaw_diff\n";
  const std::string start = "0,0,0,0,8192,0,0,0,100.00,100.00,0.00,0.00,";
  const std::string next = "1,0.02,0,0,8192,6554,0,0,100.00,100.00,23.90,100.01,";
  // The shorter turns: roll 179 → −179 is 2.00, not −358.00; pitch −90 → 90 is 180.00; yaw 180.00
  // → −179.99 is 0.01.
  EXPECT_EQ(Check(header + start + "179.00,-90.00,180.00,0.00,0.00,0.00\n" + next + "-179.00,90.00,-179.99,2.00,180.00,0.01\n"),
            "");
  // The long way round for roll, −358.00, is rejected.
  EXPECT_NE(Check(header + start + "179.00,-90.00,180.00,0.00,0.00,0.00\n" + next + "-179.00,90.00,-179.99,-358.00,180.00,0.01\n"),
            "");
  // −180.00 lies outside (−180, 180], so roll may not take it.
  EXPECT_NE(Check(header + start + "-180.00,0.00,0.00,0.00,0.00,0.00\n" + next + "0.00,0.00,0.00,180.00,0.00,0.00\n"), "");
  // Pitch 90.01 lies outside [−90, 90].
  EXPECT_NE(Check(header + start + "0.00,90.01,0.00,0.00,0.00,0.00\n" + next + "0.00,0.00,0.00,0.00,-90.01,0.00\n"), "");
}

TEST_F(ResearchFeatureCheck, SequenceNumbersWholeAndTimeAtTheRate) {
  // Sequence numbers far outside 16 bits and negative ones are printed whole under this feature
  // set.
  samples_ = {{5000000000, 0, 0, 8192, 0, 0, 0}, {-7, 0, 0, 8192, 0, 0, 0}, {0, 0, 0, 8192, 0, 0, 0}};
  o_.samplingFrequency = 3;
  o_.samplingFrequencyReal = 3.0;
  const std::string values = ",0,0,8192,0,0,0,100.00,100.00,0.00,0.00,0,0.00,0.00\n";
  // At rate 3 the times are 1/3 and 2/3 rounded to millionths: 0.333333 and 0.666667.
  EXPECT_EQ(Check(header_ + "5000000000,0" + values + "-7,0.333333" + values + "0,0.666667" + values), "");
  // 705032704 is 5000000000 − 4294967296, i.e. the number cut to 32 bits, and it is rejected.
  EXPECT_NE(Check(header_ + "705032704,0" + values + "-7,0.333333" + values + "0,0.666667" + values), "");
  // 0.333334 is one millionth off the rounded 1/3.
  EXPECT_NE(Check(header_ + "5000000000,0" + values + "-7,0.333334" + values + "0,0.666667" + values), "");
}

// The research feature set's time counts in the real form of the rate (its
// whole number is the first set's): 1 / 25.6 s is 0.0390625, a half that
// rounds up; a real form below 1 is no rate, and 50 is used.
TEST_F(ResearchFeatureCheck, TimeAtTheRealRate) {
  samples_ = {{0, 0, 0, 8192, 0, 0, 0}, {1, 0, 0, 8192, 0, 0, 0}, {2, 0, 0, 8192, 0, 0, 0}};
  const std::string values = ",0,0,8192,0,0,0,100.00,100.00,0.00,0.00,0,0.00,0.00\n";
  auto file = [&](const char* second, const char* third) {
    return header_ + "0,0" + values + "1," + second + values + "2," + third + values;
  };
  o_.samplingFrequency = 25;
  o_.samplingFrequencyReal = 25.6;
  // 2 / 25.6 is exactly 0.078125, so it needs no rounding; 1 / 25.6 is 0.0390625, and its half
  // rounds up to 0.039063.
  EXPECT_EQ(Check(file("0.039063", "0.078125")), "");
  EXPECT_NE(Check(file("0.039062", "0.078125")), "");
  // Times computed at the whole rate 25 (0.04, 0.08) are rejected once the real form differs.
  EXPECT_NE(Check(file("0.04", "0.08")), "");
  o_.samplingFrequencyReal = 102.4;
  // 1 / 102.4 = 0.009765625 → 0.009766, and 2 / 102.4 = 0.01953125 → 0.019531.
  EXPECT_EQ(Check(file("0.009766", "0.019531")), "");
  o_.samplingFrequencyReal = 0.5;
  // 0.5 is below 1, so the rate 50 is used: 0.02 and 0.04.
  EXPECT_EQ(Check(file("0.02", "0.04")), "");
}

TEST(Mounted, TurnsBothSensorsAndSaturatesItsNegation) {
  struct Case {
    AxisMap axes;
    bool wide;
    SensorSample in, out;
  };
  // In order: the identity; y and z swapped with the new y negated; a cycle; −(−32768) saturating
  // to 32767 when narrow; the same reaching 32768 and INT32_MIN → INT32_MAX when wide; and a full
  // reversal with all signs negative. seqno is never changed.
  const Case cases[] = {
      {{{0, 1, 2}, {1, 1, 1}}, false, {5, 1, 2, 3, 4, 5, 6}, {5, 1, 2, 3, 4, 5, 6}},
      {{{0, 2, 1}, {1, -1, 1}}, false, {0, 10, -8192, 30, 40, 50, 60}, {0, 10, -30, -8192, 40, -60, 50}},
      {{{1, 2, 0}, {1, 1, 1}}, false, {7, 1, 2, 3, 4, 5, 6}, {7, 2, 3, 1, 5, 6, 4}},
      {{{0, 1, 2}, {-1, -1, 1}}, false, {0, -32768, 32767, 0, -32768, -1, 0}, {0, 32767, -32767, 0, 32767, 1, 0}},
      {{{0, 1, 2}, {-1, -1, 1}}, true, {0, -32768, 32767, 0, INT32_MIN, -1, 0}, {0, 32768, -32767, 0, INT32_MAX, 1, 0}},
      {{{2, 1, 0}, {-1, -1, -1}}, true, {0, 1, INT32_MIN, INT32_MAX, 0, 0, 0}, {0, -INT32_MAX, INT32_MAX, -1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const SensorSample m = reference::Mounted(c.axes, c.wide, c.in);
    // SameSample is used because SensorSample is compared field by field here, and Describe prints
    // both samples when they differ.
    EXPECT_TRUE(reference::SameSample(m, c.out)) << reference::Describe(m) << " for " << reference::Describe(c.in);
  }
}

TEST(ProcessedSamples, DecimatedThenMounted) {
  ConversionOptions o;
  InitOptions(&o);
  // resampleCount 2 keeps samples 0 and 2; the mapping makes brelvik's x the sensor's y, its y the
  // sensor's −x and its z the sensor's z.
  o.resampleCount = 2;
  o.axes = AxisMap{{1, 0, 2}, {1, -1, 1}};
  const std::vector<SensorSample> offered = {
      {0, -32768, 1, 2, 3, -32768, 5}, {1, 9, 9, 9, 9, 9, 9}, {2, 1, 2, 3, 4, 5, 6}};
  const std::vector<SensorSample> narrow = reference::ProcessedSamples(o, offered);
  ASSERT_EQ(narrow.size(), 2u);
  // Sample 0: accY 1, −(−32768) saturating to 32767, accZ 2; gyroY −32768, −gyroX −3, gyroZ 5.
  EXPECT_EQ(reference::Describe(narrow[0]), "0,1,32767,2,-32768,-3,5");
  EXPECT_EQ(reference::Describe(narrow[1]), "2,2,-1,3,5,-4,6");
  const std::vector<SensorSample> wide = reference::ProcessedSamples(o, offered, true);
  // Wide values do not saturate, so the negation gives 32768.
  EXPECT_EQ(reference::Describe(wide[0]), "0,1,32768,2,-32768,-3,5");
}

TEST(ProcessedSamples, EveryNthFromTheFirst) {
  ConversionOptions o;
  InitOptions(&o);
  std::vector<SensorSample> offered;
  for (int16_t i = 0; i < 10; ++i) offered.push_back({i, 0, 0, 0, 0, 0, 0});
  struct Case {
    int32_t resampleCount;
    std::vector<int16_t> kept;
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {-4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {3, {0, 3, 6, 9}},                   {10, {0}},                           {2147483647, {0}},
  };
  for (const Case& c : cases) {
    o.resampleCount = c.resampleCount;
    std::vector<int16_t> kept;
    for (const SensorSample& s : reference::ProcessedSamples(o, offered)) kept.push_back(s.seqno);
    EXPECT_EQ(kept, c.kept) << c.resampleCount;
  }
}

}  // namespace
