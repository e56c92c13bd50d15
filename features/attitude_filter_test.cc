// The research feature set's attitude filter on motion whose truth is known:
// still sensors in every kind of tilt read it from the first row; a steady
// turn moves the heading by its angle at any rate of the rows; a gyroscope
// offset at rest does not tilt the estimate; shaking without rotation does
// not either; a start far off settles within a second; bad steps and
// settings are refused.  The quaternion helpers are checked against the
// closed forms.
#include "features/attitude_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "features/orientation.h"

namespace {

using unitq::Quat;
using unitq::Vec;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// What a still sensor at roll r and pitch p (degrees, Z-Y-X) reads, in g.
Vec StillReading(double rollDeg, double pitchDeg) {
  const double r = rollDeg * kDeg, p = pitchDeg * kDeg;
  return Vec{std::sin(p), -std::sin(r) * std::cos(p), -std::cos(r) * std::cos(p)};
}

// The angle in degrees between the measured up direction (minus the
// reading of a still sensor) and the one the estimate implies.
double InclinationError(const AttitudeFilter& f, const Vec& stillReading) {
  const Quat q = AttitudeOf(f);
  const Quat inverse{q.w, -q.x, -q.y, -q.z};
  const Vec down = unitq::Rotate(inverse, Vec{0.0, 0.0, -1.0});  // the still reading the estimate expects
  const double n = std::sqrt(stillReading.x * stillReading.x + stillReading.y * stillReading.y +
                             stillReading.z * stillReading.z);
  double c = (down.x * stillReading.x + down.y * stillReading.y + down.z * stillReading.z) / n;
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c) / kDeg;
}

FineAngles AnglesNow(const AttitudeFilter& f) {
  const Quat q = AttitudeOf(f);
  return FineAnglesOf(q.w, q.x, q.y, q.z);
}

AttitudeFilter NewFilter() {
  AttitudeFilter f;
  EXPECT_EQ(InitAttitudeFilter(&f, AttitudeFilterSettings{}), 0);
  return f;
}

TEST(AttitudeFilter, StillSensorReadsItsTiltFromTheFirstRow) {
  struct Case {
    double roll, pitch;
  };
  const Case cases[] = {{0, 0},    {30, 0},   {-30, 0},  {0, 30},    {0, -30},  {90, 0},    {-90, 0},
                        {180, 0},  {150, 60}, {-120, -45}, {10, 89}, {45, -80}, {179, 1}, {-179.5, -10}};
  for (const Case& c : cases) {
    SCOPED_TRACE("roll " + std::to_string(c.roll) + " pitch " + std::to_string(c.pitch));
    AttitudeFilter f = NewFilter();
    const Vec acc = StillReading(c.roll, c.pitch);
    for (int i = 0; i < 100 * 60; ++i) {
      ASSERT_EQ(StepAttitudeFilter(&f, Vec{0.0, 0.0, 0.0}, acc, 0.01), 0);
      ASSERT_LT(InclinationError(f, acc), 0.01) << "row " << i;
      if (i == 0 && std::fabs(c.pitch) < 80) {
        const FineAngles a = AnglesNow(f);
        double roll = a.roll / 100.0 - c.roll;
        if (roll > 180) roll -= 360;
        if (roll < -180) roll += 360;
        EXPECT_NEAR(roll, 0.0, 0.02);
        EXPECT_NEAR(a.pitch / 100.0, c.pitch, 0.02);
        EXPECT_EQ(a.yaw, 0) << "the start has no heading";
      }
    }
  }
}

// Standing level, turning to the left at 90 deg/s for 2 s (brelvik's z
// points down: the rate reads -90 on z): yaw falls by 180 at every rate.
TEST(AttitudeFilter, SteadyTurnMovesYawByItsAngleAtAnyRate) {
  for (int rate : {50, 100, 200, 286}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    AttitudeFilter f = NewFilter();
    const double dt = 1.0 / rate;
    const Vec level{0.0, 0.0, -1.0};
    for (int i = 0; i < rate; ++i) StepAttitudeFilter(&f, Vec{0, 0, 0}, level, dt);
    const double before = AnglesNow(f).yaw / 100.0;
    for (int i = 0; i < 2 * rate; ++i) StepAttitudeFilter(&f, Vec{0, 0, -90.0}, level, dt);
    const double after = AnglesNow(f).yaw / 100.0;
    double turned = after - before;
    if (turned > 0) turned -= 360;
    EXPECT_NEAR(turned, -180.0, 0.5);
    EXPECT_LT(InclinationError(f, level), 0.1);
  }
}

// A still sensor whose gyroscope is 2 deg/s off on one axis or all three:
// the inclination stays within 0.5 degrees for a minute, and the offset is
// learned.
TEST(AttitudeFilter, GyroscopeOffsetAtRestLeavesTheInclination) {
  const Vec offsets[] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {-2, 2, -2}, {1.2, -0.7, 0.4}};
  for (int rate : {50, 286}) {
    for (const Vec& offset : offsets) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " offset " + std::to_string(offset.x) + "," +
                   std::to_string(offset.y) + "," + std::to_string(offset.z));
      AttitudeFilter f = NewFilter();
      const Vec acc = StillReading(20, -35);
      for (int i = 0; i < 60 * rate; ++i) {
        StepAttitudeFilter(&f, offset, acc, 1.0 / rate);
        ASSERT_LT(InclinationError(f, acc), 0.5) << "row " << i;
      }
      EXPECT_NEAR(f.gyroOffset.x, offset.x, 0.01);
      EXPECT_NEAR(f.gyroOffset.y, offset.y, 0.01);
      EXPECT_NEAR(f.gyroOffset.z, offset.z, 0.01);
    }
  }
}

// Still for 2 s, then shaken along one of its axes with 2 g at 3 Hz for
// 30 s, without turning, while tilted: the inclination stays within 3
// degrees, and so do roll and pitch.
TEST(AttitudeFilter, ShakingWithoutRotationKeepsTheInclination) {
  const Vec axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6, 0.8, 0}};
  for (int rate : {50, 200}) {
    for (const Vec& axis : axes) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " axis " + std::to_string(axis.x) + "," +
                   std::to_string(axis.y) + "," + std::to_string(axis.z));
      AttitudeFilter f = NewFilter();
      const Vec still = StillReading(15, 10);
      for (int i = 0; i < 32 * rate; ++i) {
        const double shake = i < 2 * rate ? 0.0 : 2.0 * std::sin(2.0 * kPi * 3.0 * i / rate);
        const Vec acc{still.x + shake * axis.x, still.y + shake * axis.y, still.z + shake * axis.z};
        StepAttitudeFilter(&f, Vec{0.3, -0.2, 0.1}, acc, 1.0 / rate);
        ASSERT_LT(InclinationError(f, still), 3.0) << "row " << i;
        const FineAngles a = AnglesNow(f);
        ASSERT_NEAR(a.roll / 100.0, 15.0, 3.0) << "row " << i;
        ASSERT_NEAR(a.pitch / 100.0, 10.0, 3.0) << "row " << i;
      }
    }
  }
}

// A first sample that shows gravity 90 or 180 degrees away from the truth
// (a knock as the recording starts): the estimate is within 2 degrees of
// the truth after 1 s of stillness.
TEST(AttitudeFilter, StartFarOffSettlesWithinASecond) {
  struct Case {
    Vec first;
    Vec still;
  };
  const Case cases[] = {{StillReading(90, 0), StillReading(0, 0)},
                        {StillReading(0, 0), StillReading(0, 90)},
                        {StillReading(180, 0), StillReading(0, 0)},
                        {StillReading(30, 20), StillReading(-150, -20)}};
  for (int rate : {50, 286}) {
    for (const Case& c : cases) {
      AttitudeFilter f = NewFilter();
      StepAttitudeFilter(&f, Vec{0, 0, 0}, c.first, 1.0 / rate);
      for (int i = 0; i < rate; ++i) StepAttitudeFilter(&f, Vec{0, 0, 0}, c.still, 1.0 / rate);
      EXPECT_LT(InclinationError(f, c.still), 2.0) << "rate " << rate;
    }
  }
}

TEST(AttitudeFilter, RefusesStepsThatAreNoTime) {
  AttitudeFilter f = NewFilter();
  ASSERT_EQ(StepAttitudeFilter(&f, Vec{0, 0, 0}, StillReading(20, 0), 0.02), 0);
  const Quat before = AttitudeOf(f);
  for (double dt : {0.0, -0.02, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(StepAttitudeFilter(&f, Vec{50, 0, 0}, StillReading(0, 0), dt), -1) << dt;
  }
  const Quat after = AttitudeOf(f);
  EXPECT_EQ(before.w, after.w);
  EXPECT_EQ(before.x, after.x);
}

TEST(AttitudeFilter, RefusesSettingsThatAreNoTime) {
  struct Case {
    const char* name;
    double AttitudeFilterSettings::*field;
    double value;
  };
  const Case cases[] = {{"accTimeConstant", &AttitudeFilterSettings::accTimeConstant, -1.0},
                        {"fastTimeConstant", &AttitudeFilterSettings::fastTimeConstant, std::nan("")},
                        {"settlingTime", &AttitudeFilterSettings::settlingTime, -0.5},
                        {"accWeightWidth", &AttitudeFilterSettings::accWeightWidth, 0.0}};
  for (const Case& c : cases) {
    AttitudeFilterSettings s;
    s.*c.field = c.value;
    AttitudeFilter f;
    EXPECT_EQ(InitAttitudeFilter(&f, s), -1) << c.name;
    EXPECT_EQ(f.settings.accTimeConstant, AttitudeFilterSettings{}.accTimeConstant) << c.name;
  }
  AttitudeFilterSettings rest;
  rest.rest.minimumTime = -1.0;
  AttitudeFilter f;
  EXPECT_EQ(InitAttitudeFilter(&f, rest), -1);
}

// The turn quaternion against cos and sin of the half angle, from tiny
// turns to several whole turns (where it halves and squares back).
TEST(UnitQuaternion, TurnMatchesTheClosedForm) {
  for (double angle : {0.0, 1e-9, 0.01, 0.3, 0.5, 1.0, 3.0, 6.0, 20.0, 100.0}) {
    const Vec axis{0.48, -0.6, 0.64};
    const Quat q = unitq::FromTurn(Vec{axis.x * angle, axis.y * angle, axis.z * angle});
    const double c = std::cos(angle / 2), s = std::sin(angle / 2);
    EXPECT_NEAR(q.w, c, 1e-9) << angle;
    EXPECT_NEAR(q.x, s * axis.x, 1e-9) << angle;
    EXPECT_NEAR(q.y, s * axis.y, 1e-9) << angle;
    EXPECT_NEAR(q.z, s * axis.z, 1e-9) << angle;
  }
}

TEST(UnitQuaternion, RotateMatchesTheProduct) {
  const Quat q = unitq::Normalised(Quat{0.3, -0.5, 0.7, 0.2});
  const Vec v{0.2, -1.3, 0.9};
  const Quat p = unitq::Multiply(unitq::Multiply(q, Quat{0, v.x, v.y, v.z}), Quat{q.w, -q.x, -q.y, -q.z});
  const Vec r = unitq::Rotate(q, v);
  EXPECT_NEAR(p.w, 0.0, 1e-12);
  EXPECT_NEAR(r.x, p.x, 1e-12);
  EXPECT_NEAR(r.y, p.y, 1e-12);
  EXPECT_NEAR(r.z, p.z, 1e-12);
  const Quat zero = unitq::Normalised(Quat{0, 0, 0, 0});
  EXPECT_EQ(zero.w, 1.0);
}

}  // namespace
