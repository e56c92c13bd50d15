// The rest detector's step: first-order low-passes whose coefficient
// dt / (tau + dt) needs no exponential, deviations compared squared.
#include "features/rest_detector.h"

namespace {

inline double Square(double v) { return v * v; }

// Both bounds are strict, so a low-passed rate exactly at the limit does not count as within it.
inline bool Within(double limit, double v) { return -limit < v && v < limit; }

}  // namespace

bool StepRestDetector(RestDetector* detector, const RestSettings& settings, const unitq::Vec& gyro,
                      const unitq::Vec& acc, double dt) {
  RestDetector& d = *detector;
  // The first sample only seeds both low-passes and reports no rest.
  if (!d.started) {
    d.gyroLowPass = gyro;
    d.accLowPass = acc;
    d.stillTime = 0.0;
    d.started = true;
    d.atRest = false;
    return false;
  }
  // With tau 0.5 s and dt 0.02 s, k = 0.02 / 0.52 ≈ 0.038.
  const double k = dt / (settings.filterTimeConstant + dt);
  d.gyroLowPass.x += k * (gyro.x - d.gyroLowPass.x);
  d.gyroLowPass.y += k * (gyro.y - d.gyroLowPass.y);
  d.gyroLowPass.z += k * (gyro.z - d.gyroLowPass.z);
  d.accLowPass.x += k * (acc.x - d.accLowPass.x);
  d.accLowPass.y += k * (acc.y - d.accLowPass.y);
  d.accLowPass.z += k * (acc.z - d.accLowPass.z);
  // The deviation is taken against the low-pass after this sample's update.
  const double gyroDeviation =
      Square(gyro.x - d.gyroLowPass.x) + Square(gyro.y - d.gyroLowPass.y) + Square(gyro.z - d.gyroLowPass.z);
  const double accDeviation =
      Square(acc.x - d.accLowPass.x) + Square(acc.y - d.accLowPass.y) + Square(acc.z - d.accLowPass.z);
  // Squared sums are compared with squared limits, so no square root is needed.
  const bool close = gyroDeviation < Square(settings.gyroDeviation) && accDeviation < Square(settings.accDeviation) &&
                     Within(settings.offsetLimit, d.gyroLowPass.x) && Within(settings.offsetLimit, d.gyroLowPass.y) &&
                     Within(settings.offsetLimit, d.gyroLowPass.z);
  // Any sample that is not close resets the wait to zero.
  d.stillTime = close ? d.stillTime + dt : 0.0;
  // At dt 0.02 and minimumTime 1.0, rest comes after about fifty close steps.
  d.atRest = d.stillTime >= settings.minimumTime;
  return d.atRest;
}
