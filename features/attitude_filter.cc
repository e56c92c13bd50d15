// The attitude filter's step.  Its quaternions are renormalised after every
// product; the low-pass coefficients are dt / (tau + dt), with no
// exponential.
#include "features/attitude_filter.h"

#include <cmath>

namespace {

using unitq::Quat;
using unitq::Vec;

constexpr double kRadiansPerDegree = 0.017453292519943295;

bool Usable(double v) { return v >= 0.0 && v < 1e300; }

// The rotation with yaw 0 (Z-Y-X) that turns the direction of acc into the
// reference's (0, 0, -1): pitch from acc.x, roll from acc.y and acc.z, with
// the half angles' cosines and sines from the full angles' by square roots.
Quat LevelOf(const Vec& acc) {
  const double n = std::sqrt(acc.x * acc.x + acc.y * acc.y + acc.z * acc.z);
  if (!(n > 0.0) || n > 1e300) return Quat{1.0, 0.0, 0.0, 0.0};
  const double sx = acc.x / n;
  const double horizontal = std::sqrt(acc.y * acc.y + acc.z * acc.z) / n;
  double sinPitch = sx, cosPitch = horizontal;
  double sinRoll = 0.0, cosRoll = 1.0;
  if (horizontal > 0.0) {
    sinRoll = -acc.y / (horizontal * n);
    cosRoll = -acc.z / (horizontal * n);
  }
  auto half = [](double c, double s, double* ch, double* sh) {
    const double cc = (1.0 + c) / 2.0, ss = (1.0 - c) / 2.0;
    *ch = std::sqrt(cc > 0.0 ? cc : 0.0);
    *sh = std::sqrt(ss > 0.0 ? ss : 0.0);
    if (s < 0.0) *sh = -*sh;
  };
  double cp, sp, cr, sr;
  half(cosPitch, sinPitch, &cp, &sp);
  half(cosRoll, sinRoll, &cr, &sr);
  // Ry(pitch) (x) Rx(roll).
  return unitq::Normalised(Quat{cp * cr, cp * sr, sp * cr, -sp * sr});
}

}  // namespace

int InitAttitudeFilter(AttitudeFilter* filter, const AttitudeFilterSettings& settings) {
  *filter = AttitudeFilter{};
  const RestSettings& r = settings.rest;
  if (!Usable(settings.accTimeConstant) || !Usable(settings.fastTimeConstant) ||
      !Usable(settings.settlingTime) || !Usable(settings.correctionTimeConstant) || !(settings.accWeightWidth > 0.0) || !Usable(settings.accWeightWidth) ||
      !Usable(r.filterTimeConstant) || !Usable(r.gyroDeviation) || !Usable(r.accDeviation) ||
      !Usable(r.offsetLimit) || !Usable(r.minimumTime)) {
    return -1;
  }
  filter->settings = settings;
  return 0;
}

int StepAttitudeFilter(AttitudeFilter* filter, const Vec& gyro, const Vec& acc, double dt) {
  if (!(dt > 0.0) || !(dt < 1e300)) return -1;
  AttitudeFilter& f = *filter;
  const AttitudeFilterSettings& s = f.settings;
  const bool atRest = StepRestDetector(&f.rest, s.rest, gyro, acc, dt);
  if (!f.started) {
    f.started = true;
    f.gyroOrientation = Quat{1.0, 0.0, 0.0, 0.0};
    f.accLowPass = acc;
    f.accStage = acc;
    f.inclination = LevelOf(acc);
    f.elapsed = 0.0;
    return 0;
  }
  if (atRest) f.gyroOffset = f.rest.gyroLowPass;

  // Strapdown integration of the rate, the turn on the right.
  const double step = kRadiansPerDegree * dt;
  const Vec turn{(gyro.x - f.gyroOffset.x) * step, (gyro.y - f.gyroOffset.y) * step,
                 (gyro.z - f.gyroOffset.z) * step};
  f.gyroOrientation = unitq::Normalised(unitq::Multiply(f.gyroOrientation, unitq::FromTurn(turn)));

  // The acceleration in the gyro frame, low-passed there; one far from 1 g
  // weighs less.
  const Vec a = unitq::Rotate(f.gyroOrientation, acc);
  const bool fast = f.elapsed < s.settlingTime || atRest;
  const double tau = fast ? s.fastTimeConstant : s.accTimeConstant;
  const double norm = std::sqrt(acc.x * acc.x + acc.y * acc.y + acc.z * acc.z);
  const double off = (norm - 1.0) / s.accWeightWidth;
  // Two first-order stages of half the time constant each: a second-order
  // low-pass, whose transient and ripple under shaking are far smaller.
  const double half = tau / 2.0;
  const double k = dt / (half + dt);
  const double weighted = k;
  f.accStage.x += weighted * (a.x - f.accStage.x);
  f.accStage.y += weighted * (a.y - f.accStage.y);
  f.accStage.z += weighted * (a.z - f.accStage.z);
  f.accLowPass.x += weighted * (f.accStage.x - f.accLowPass.x);
  f.accLowPass.y += weighted * (f.accStage.y - f.accLowPass.y);
  f.accLowPass.z += weighted * (f.accStage.z - f.accLowPass.z);

  // Turn the inclination so that the low-passed acceleration points to the
  // reference's (0, 0, -1): about a horizontal axis, by the half-angle
  // quaternion (1 + cos, sin axis) normalised.
  const Vec e = unitq::Rotate(f.inclination, f.accLowPass);
  const double en = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
  if (en > 0.0 && en < 1e300) {
    const double ex = e.x / en, ey = e.y / en, ez = e.z / en;
    const double w = 1.0 - ez;
    const Quat full = w > 1e-9 ? unitq::Normalised(Quat{w, -ey, ex, 0.0}) : Quat{0.0, 1.0, 0.0, 0.0};
    // Part of the way there: the fraction of one step of a first-order lag,
    // less while the acceleration is far from 1 g.
    const double tauC = fast ? s.fastTimeConstant : s.correctionTimeConstant;
    const double kc = (dt / (tauC + dt)) / (1.0 + off * off);
    const Quat correction =
        unitq::Normalised(Quat{(1.0 - kc) + kc * full.w, kc * full.x, kc * full.y, kc * full.z});
    f.inclination = unitq::Normalised(unitq::Multiply(correction, f.inclination));
  }
  f.elapsed += dt;
  return 0;
}

unitq::Quat AttitudeOf(const AttitudeFilter& filter) {
  return unitq::Normalised(unitq::Multiply(filter.inclination, filter.gyroOrientation));
}
