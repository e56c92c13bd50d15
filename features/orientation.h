// Roll, pitch and yaw from the estimator's quaternion, and their level
// compensation by offsets learned on rows 51 to 60: in whole degrees as the
// first feature set has always written them, and in hundredths of a degree
// as conventional Z-Y-X angles for the research feature set.
#ifndef BRELVIK_FEATURES_ORIENTATION_H_
#define BRELVIK_FEATURES_ORIENTATION_H_

#include <cstdint>

struct Angles {
  int32_t roll, pitch, yaw;
  // Which angles came out as not-a-number and were written as 0.
  bool rollUndefined, pitchUndefined, yawUndefined;
};

// The three angles of the orientation (w, x, y, z), before wrap and
// compensation.  Each argument is formed in double, rounded to float, and
// widened again for the double inverse sine or arc tangent, whose result is
// rounded to float and turned into degrees in double, then truncated.
// The inverse sine's argument is clamped to [-1, 1]; an angle that is still
// not a number is 0.
Angles AnglesOf(double w, double x, double y, double z);

// Applies the pitch wrap and, when compensate is set, the roll and pitch
// offsets (0 while not learned), learning each on the first row of the
// window (rowCount 50 to 59, raw_acc strictly between 95 and 105) whose
// angle is near level.
void LevelAngles(Angles* angles, bool compensate, int64_t rowCount, int32_t rawAcc, int32_t* rollOffset,
                 int32_t* pitchOffset);

// The research feature set's angles, in hundredths of a degree.
//
// The estimator's quaternion (w, x, y, z) turns a vector of brelvik's frame
// into the reference frame, whose z axis points down.  As a rotation matrix
// it is Rz(yaw) Ry(pitch) Rx(roll): yaw, then pitch, then roll, each about
// the axis of its name (the Z-Y-X convention), so that a still sensor reads
// g (sin pitch, -sin roll cos pitch, -cos roll cos pitch) and a level one
// reads roll 0, pitch 0.  Roll and yaw lie in (-180.00, 180.00], pitch in
// [-90.00, 90.00].
struct FineAngles {
  int32_t roll, pitch, yaw;  // hundredths of a degree
  // Which angles came out as not-a-number and were written as 0.
  bool rollUndefined, pitchUndefined, yawUndefined;
};

// roll = atan2(2 (y z + w x), 2 (w w + z z) - 1), pitch = asin(2 (w y - x z)),
// yaw = atan2(2 (x y + w z), 2 (w w + x x) - 1).  Each argument is formed in
// double and rounded to float, the inverse sine or arc tangent is taken in
// double and rounded to float, and that is turned into degrees in double,
// times 100, and rounded to the nearest integer (halves away from zero).
// The inverse sine's argument is clamped to [-1, 1]; -180.00 is written as
// 180.00.
FineAngles FineAnglesOf(double w, double x, double y, double z);

// The level compensation of the research feature set.  Each offset is
// learned once: on the first row of the window (rowCount 50 to 59, raw_acc
// from 96.00 to 104.00, rawAcc in ten-thousandths of a g) whose angle is
// defined and within 20 degrees (roll) or 40 degrees (pitch) of level,
// exclusive; the offset is minus that angle.  That row is written as
// computed; every later row whose angle is defined gets the offset added,
// roll then wrapped into (-180.00, 180.00], pitch held within
// [-90.00, 90.00].
struct Levelling {
  int32_t rollOffset, pitchOffset;  // hundredths of a degree
  bool rollLearned, pitchLearned;
};

void LevelFineAngles(FineAngles* angles, int64_t rowCount, int64_t rawAcc, Levelling* levelling);

// a - b wrapped into (-18000, 18000]: the shorter turn from b to a, in
// hundredths of a degree, for a and b within [-18000, 18000].
inline int32_t AngleDifference(int32_t a, int32_t b) {
  int32_t d = a - b;
  if (d > 18000) d -= 36000;
  if (d <= -18000) d += 36000;
  return d;
}

#endif  // BRELVIK_FEATURES_ORIENTATION_H_
