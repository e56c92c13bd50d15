// The attitude filter of the research feature set (FEATURESET 2): the
// orientation of the sensor from its angular rate and acceleration as read
// (not low-passed), one row at a time, causal.
//
// It follows Laidig and Seel, "VQF: Highly accurate IMU orientation
// estimation with bias estimation and magnetic disturbance rejection"
// (Information Fusion 91, 2023, arXiv 2203.17024): the angular rate, less
// the gyroscope offset, is integrated into a gyro-only orientation, whose
// frame is almost inertial; the acceleration is turned into that frame and
// low-passed there, where motion does not smear it, so that accelerations
// that are not gravity average out; the inclination is corrected toward
// the low-passed acceleration, never the heading.  The offset is learned
// only at rest (features/rest_detector.h).  An acceleration far from 1 g is
// not gravity alone: the turn toward the low-passed acceleration slows down
// while it lasts.  The filter starts from the inclination of the first
// sample, and uses a short time constant while it settles and at rest.
//
// Every time constant is in seconds, so the behaviour does not depend on
// the rate of the rows.  Only +, -, *, / and sqrt are used.
#ifndef BRELVIK_FEATURES_ATTITUDE_FILTER_H_
#define BRELVIK_FEATURES_ATTITUDE_FILTER_H_

#include "features/rest_detector.h"
#include "features/unit_quaternion.h"

struct AttitudeFilterSettings {
  double accTimeConstant = 3.0;    // s, low-pass of the acceleration in the gyro frame while moving
  double correctionTimeConstant = 0.5;  // s, of the turn toward the low-passed acceleration
  double fastTimeConstant = 0.05;  // s, both while settling and at rest
  double settlingTime = 1.0;       // s from the first sample with the short time constant
  double accWeightWidth = 0.2;     // g: an acceleration this far from 1 g counts half
  RestSettings rest;
};

struct AttitudeFilter {
  AttitudeFilterSettings settings;
  unitq::Quat gyroOrientation{1.0, 0.0, 0.0, 0.0};  // the integrated rate: sensor to gyro frame
  unitq::Quat inclination{1.0, 0.0, 0.0, 0.0};      // gyro frame to the reference, whose z points down
  unitq::Vec accStage{0.0, 0.0, 0.0};               // g, in the gyro frame: the first stage
  unitq::Vec accLowPass{0.0, 0.0, 0.0};             // g, in the gyro frame: the second
  unitq::Vec gyroOffset{0.0, 0.0, 0.0};             // deg/s, learned at rest
  RestDetector rest;
  double elapsed = 0.0;  // s since the first sample
  bool started = false;
};

// A filter with the given settings, before its first sample.  Returns 0, or
// -1 when a time constant or width is negative or not a number (the filter
// is then set up with the default settings).
int InitAttitudeFilter(AttitudeFilter* filter, const AttitudeFilterSettings& settings);

// One row: angular rate gyro (deg/s) and acceleration acc (g, a still level
// sensor reads (0, 0, -1)) in brelvik's frame, dt seconds after the previous
// row.  Returns 0, or -1 with the filter unchanged when dt is not a positive
// number.
int StepAttitudeFilter(AttitudeFilter* filter, const unitq::Vec& gyro, const unitq::Vec& acc, double dt);

// The orientation: turns a vector of brelvik's frame into the reference
// frame, whose z axis points down (as FineAnglesOf reads it).
unitq::Quat AttitudeOf(const AttitudeFilter& filter);

#endif  // BRELVIK_FEATURES_ATTITUDE_FILTER_H_
