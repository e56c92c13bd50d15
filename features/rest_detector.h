// The rest detector of the research feature set's attitude filter: a
// sensor is at rest once its angular rate and acceleration have stayed close
// to their own low-passed values (and the low-passed rate within the bounds
// of a plausible gyroscope offset) for a while.  At rest the low-passed rate
// is the gyroscope's offset.  The idea is Laidig and Seel's (VQF, Information
// Fusion 91, 2023): learn the offset only when the sensor is still.  A
// steady turn slower than the offset limit about the vertical cannot be told
// from an offset, and is taken for one.
#ifndef BRELVIK_FEATURES_REST_DETECTOR_H_
#define BRELVIK_FEATURES_REST_DETECTOR_H_

#include "features/unit_quaternion.h"

struct RestSettings {
  double filterTimeConstant = 0.5;  // s, the low-pass the readings are compared with
  double gyroDeviation = 2.0;       // deg/s, the most the rate may differ from its low-pass
  double accDeviation = 0.05;       // g, the most the acceleration may differ from its low-pass
  double offsetLimit = 5.0;         // deg/s, the largest offset on any axis taken for rest
  double minimumTime = 1.0;         // s, how long the readings must stay close
};

struct RestDetector {
  unitq::Vec gyroLowPass{0.0, 0.0, 0.0};  // deg/s
  unitq::Vec accLowPass{0.0, 0.0, 0.0};   // g
  double stillTime = 0.0;                 // s the readings have stayed close
  bool started = false;
  bool atRest = false;
};

// Takes one sample (deg/s, g) dt seconds after the previous one (the first
// sample starts the low-passes at its own values).  Returns whether the
// sensor is at rest now.
bool StepRestDetector(RestDetector* detector, const RestSettings& settings, const unitq::Vec& gyro,
                      const unitq::Vec& acc, double dt);

#endif  // BRELVIK_FEATURES_REST_DETECTOR_H_
