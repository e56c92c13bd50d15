// Angles of the orientation and their compensation.
#include "features/orientation.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// Degrees of a float angle in radians: widened, times 180, divided by pi.
inline double Degrees(float radians) { return (static_cast<double>(radians) * 180.0) / kPi; }

// Truncates degrees toward zero; an undefined value gives 0.
inline int32_t WholeDegrees(double degrees, bool* undefined) {
  *undefined = std::isnan(degrees);
  return *undefined ? 0 : static_cast<int32_t>(degrees);
}

// Hundredths of a degree of a float angle in radians, rounded to the
// nearest (halves away from zero); an undefined value gives 0.  The
// degrees lie within +-180.0001, so the truncation is exact and so is the
// fraction left by it.
inline int32_t HundredthsOfDegree(float radians, bool* undefined) {
  const double hundredths = Degrees(radians) * 100.0;
  *undefined = std::isnan(hundredths);
  if (*undefined) return 0;
  const int32_t whole = static_cast<int32_t>(hundredths);
  const double fraction = hundredths - static_cast<double>(whole);
  if (fraction >= 0.5) return whole + 1;
  if (fraction <= -0.5) return whole - 1;
  return whole;
}

}  // namespace

FineAngles FineAnglesOf(double w, double x, double y, double z) {
  FineAngles a{};
  const float rollY = static_cast<float>(2.0 * (y * z + w * x));
  const float rollX = static_cast<float>(2.0 * (w * w + z * z) - 1.0);
  const float roll = static_cast<float>(std::atan2(static_cast<double>(rollY), static_cast<double>(rollX)));
  a.roll = HundredthsOfDegree(roll, &a.rollUndefined);
  // The arc tangent can return exactly -pi, and a value just above -180 degrees can round to
  // -18000, so both are written as 18000. This keeps roll within (-18000, 18000].
  if (a.roll <= -18000) a.roll = 18000;

  float sine = static_cast<float>(2.0 * (w * y - x * z));
  // A quaternion whose norm drifted above 1 may push the argument past 1.
  if (sine > 1.0f) sine = 1.0f;
  if (sine < -1.0f) sine = -1.0f;
  const float pitch = static_cast<float>(std::asin(static_cast<double>(sine)));
  a.pitch = HundredthsOfDegree(pitch, &a.pitchUndefined);
  // Rounding can still leave pitch a hundredth past ±90 degrees, so it is held within [-9000,
  // 9000].
  if (a.pitch > 9000) a.pitch = 9000;
  if (a.pitch < -9000) a.pitch = -9000;

  const float yawY = static_cast<float>(2.0 * (x * y + w * z));
  const float yawX = static_cast<float>(2.0 * (w * w + x * x) - 1.0);
  const float yaw = static_cast<float>(std::atan2(static_cast<double>(yawY), static_cast<double>(yawX)));
  a.yaw = HundredthsOfDegree(yaw, &a.yawUndefined);
  if (a.yaw <= -18000) a.yaw = 18000;
  return a;
}

// Learned offsets are applied before any learning happens. A row that teaches an offset is
// therefore written as computed, and only later rows get the offset.
void LevelFineAngles(FineAngles* angles, int64_t rowCount, int64_t rawAcc, Levelling* levelling) {
  if (levelling->rollLearned && !angles->rollUndefined) {
    // Adding the offset is done as subtracting its negation, which wraps the result. For example,
    // roll -17500 with offset -1000 gives -18500, which wraps to 17500.
    angles->roll = AngleDifference(angles->roll, -levelling->rollOffset);
  }
  if (levelling->pitchLearned && !angles->pitchUndefined) {
    int32_t pitch = angles->pitch + levelling->pitchOffset;
    if (pitch > 9000) pitch = 9000;
    if (pitch < -9000) pitch = -9000;
    angles->pitch = pitch;
  }
  // Once both offsets are learned, nothing more is learned.
  if (levelling->rollLearned && levelling->pitchLearned) return;
  // rowCount counts from 0, so the window is rows 51 to 60. rawAcc is in ten-thousandths of a g,
  // and both bounds are inclusive.
  const bool inWindow = rowCount >= 50 && rowCount <= 59 && rawAcc >= 9600 && rawAcc <= 10400;
  if (!inWindow) return;
  // The angle bounds are strict. A level row learns an offset of 0 and sets the flag, so it is
  // never learned again.
  if (!levelling->rollLearned && !angles->rollUndefined && angles->roll > -2000 && angles->roll < 2000) {
    levelling->rollOffset = -angles->roll;
    levelling->rollLearned = true;
  }
  if (!levelling->pitchLearned && !angles->pitchUndefined && angles->pitch > -4000 && angles->pitch < 4000) {
    levelling->pitchOffset = -angles->pitch;
    levelling->pitchLearned = true;
  }
}

Angles AnglesOf(double w, double x, double y, double z) {
  Angles a{};
  float sine = static_cast<float>(2.0 * (w * y - x * z));
  // A quaternion whose norm drifted above 1 may push the argument past 1.
  if (sine > 1.0f) sine = 1.0f;
  if (sine < -1.0f) sine = -1.0f;
  const float roll = static_cast<float>(std::asin(static_cast<double>(sine)));
  // Here roll comes from the inverse sine, the quantity FineAnglesOf calls pitch.
  a.roll = WholeDegrees(Degrees(roll), &a.rollUndefined);

  const float pitchY = static_cast<float>(2.0 * (y * z + w * x));
  const float pitchX = static_cast<float>(2.0 * (w * w + z * z) - 1.0);
  const float pitch = static_cast<float>(std::atan2(static_cast<double>(pitchY), static_cast<double>(pitchX)));
  a.pitch = WholeDegrees(Degrees(pitch), &a.pitchUndefined);
  // A level sensor (the identity quaternion) reads pitch -90. An undefined pitch stays 0 rather
  // than becoming -90.
  if (!a.pitchUndefined) a.pitch -= 90;

  const float yawY = static_cast<float>(2.0 * (x * y + w * z));
  const float yawX = static_cast<float>(2.0 * (w * w + x * x) - 1.0);
  const float yaw = static_cast<float>(std::atan2(static_cast<double>(yawY), static_cast<double>(yawX)));
  a.yaw = WholeDegrees(Degrees(yaw), &a.yawUndefined);
  return a;
}

void LevelAngles(Angles* angles, bool compensate, int64_t rowCount, int32_t rawAcc, int32_t* rollOffset,
                 int32_t* pitchOffset) {
  // The raw_acc bounds are exclusive here, unlike the inclusive ones in LevelFineAngles.
  const bool inWindow = rowCount >= 50 && rowCount <= 59 && rawAcc > 95 && rawAcc < 105;
  if (compensate && !angles->rollUndefined) {
    // An offset of 0 also means "not learned". A row that learns 0 (for example roll 0) lets a
    // later row in the window learn again.
    if (*rollOffset != 0) {
      angles->roll += *rollOffset;
    } else if (inWindow && angles->roll > -20 && angles->roll < 20) {
      *rollOffset = -angles->roll;
    }
  }
  // The atan2 result minus 90 lies in (-270, 90]; values below -180 are moved up by 360. For
  // example, -210 becomes 150. This wrap runs even without compensation and before the offset.
  if (angles->pitch < -180) angles->pitch += 360;
  if (compensate && !angles->pitchUndefined) {
    if (*pitchOffset != 0) {
      // The offset is added with no further wrap. For example, -200 wraps to 160, and an offset of
      // -4 then gives 156.
      angles->pitch += *pitchOffset;
    } else if (inWindow && angles->pitch > -40 && angles->pitch < 40) {
      *pitchOffset = -angles->pitch;
    }
  }
}
