// The run's conversion settings: one record, owned by main for the whole
// run, filled with defaults, then changed by the configuration files and
// handed by address to every conversion.
#ifndef BRELVIK_FEATURES_OPTIONS_H_
#define BRELVIK_FEATURES_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

// How the sensor is mounted: brelvik's axis i (x, y, z) is the sensor's axis
// source[i] (0, 1, 2) times sign[i] (+1 or -1).  Always a proper rotation.
struct AxisMap {
  int8_t source[3];
  int8_t sign[3];
};

// Whether the map leaves every axis as it is.
inline bool IsIdentity(const AxisMap& map) {
  for (int i = 0; i < 3; ++i) {
    if (map.source[i] != i || map.sign[i] != 1) return false;
  }
  return true;
}

// Rows of a table selected by what some of their fields hold: every
// column (1-based) must hold the text given, blanks around it aside.
struct RowTag {
  int32_t column;
  std::string value;
};

struct ConversionOptions {
  int32_t fileType;               // 1 integer text, 2 real text, 4 as 1 plus data sets by name
  int32_t seqnoIndex;             // 1-based leading column holding the sequence number
  int32_t resampleCount;          // keep every N-th sample
  int32_t accScalingFactor;       // integer multiplier of acceleration counts
  int32_t gyroScalingFactor;      // integer multiplier of angular-rate counts
  float accScalingFactorReal;     // real multiplier of acceleration values (FILETYPE 2)
  float gyroScalingFactorReal;    // real multiplier of angular-rate values (FILETYPE 2)
  int32_t skipDataCount;          // leading columns before the six sensor values
  int32_t samplingFrequency;      // Hz, as a whole number (FEATURESET 1)
  double samplingFrequencyReal;   // Hz, the same value as a real number (FEATURESET 2)
  int32_t cutOffFrequency;        // Hz
  int32_t fallStartThreshold;     // hundredths of g
  int32_t fallCounterOut;         // emit fall_counter
  int32_t postureOut;             // emit roll, pitch, yaw
  int32_t rmsDiffOut;             // emit acc_diff, omega_diff
  int32_t postureDiffOut;         // emit roll_diff, pitch_diff, yaw_diff
  int32_t rollPitchCompensation;  // learn and apply level offsets

  // Extensions, each off by default (the program then behaves exactly as
  // without them).
  int32_t fullRange;            // keep text values at 32 bits instead of cutting them to 16
  int32_t attitudeFrequency;    // Hz: rows per second that the attitude estimator sees
  double attitudeFrequencyReal; // Hz, the same value as a real number (FEATURESET 2)
  bool attitudeFrequencySet;    // ATTITUDEFREQUENCY was read from a configuration file
  int32_t skipLeadingBlanks;    // pass over spaces and tabs at the start of a line
  int32_t noLeadingColumn;      // the six values are fields 1 to 6
  int32_t txtRecordings;        // names ending in ".txt" are text recordings too
  AxisMap axes;                 // the sensor's mounting
  int32_t featureSet;           // 1: the feature file as it always was; 2: the research feature set

  // Tables of other layouts (read by the table reader when any of these is
  // set; see UsesTableLayout in recordings/table_layout.h).
  char separator;               // ',' (as always), ';', '\t', '|', or ' ' for runs of blanks
  int32_t accColumns[3];        // 1-based fields of the acceleration's x, y, z; 0: where SKIPDATACOUNT puts them
  int32_t gyroColumns[3];       // of the angular rate's; 0: after the acceleration, or its columns in its own rows
  int32_t timeColumn;           // 1-based field of each row's time; 0: rows come at a fixed rate
  double timeUnit;              // seconds per unit of the time column
  std::string timeUnitName;     // "s", "ms", "us" or "ns"
  double gapLimit;              // seconds: a longer step between two times is a gap; 0: five row periods
  std::string gyroFileFrom;     // GYROFILE: the angular rate's file is the recording's path
  std::string gyroFileTo;       //   with the last gyroFileFrom replaced by gyroFileTo
  std::vector<RowTag> accRows;  // ACCROWS: the rows of the acceleration
  std::vector<RowTag> gyroRows; // GYROROWS: the rows of the angular rate
  int32_t datRecordings;        // names ending in ".dat" are text recordings too
};

// Writes the default of every field; returns 0.
int InitOptions(ConversionOptions* options);

// The two rates, SAMPLINGFREQUENCY and ATTITUDEFREQUENCY, are kept in both
// forms, read from the same text: the first feature set uses the whole
// number, the research feature set the real one (sensors run at 102.4, 25.6
// or 12.5 rows per second).  A whole rate is one from 1 on, and so is a real
// rate: below 1, as at 0 or less, there is no rate and 50 is used (a real
// value below 1 reads as the whole number 0 or less, too).
inline bool IsRealRate(double hz) { return hz >= 1.0; }

// The time step of the attitude estimator in seconds: 1.0 / the attitude
// frequency of the feature set in force, or 1.0 / 50 (0.02) when that is no
// rate.
double AttitudeStep(const ConversionOptions& options);

// A real rate as the log and the messages show it: the shortest decimal that
// reads back as the same double, without an exponent ("102.4", "50",
// "2147483647", "-3"), except for values nearer 0 than 0.0001 or beyond
// 10^17 in size ("1e-05"; the configuration stores none beyond 2^31).
std::string RateText(double hz);

#endif  // BRELVIK_FEATURES_OPTIONS_H_
