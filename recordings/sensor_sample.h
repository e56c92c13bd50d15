// One raw sensor sample as read from a recording, in the sensor's counts.
#ifndef BRELVIK_RECORDINGS_SENSOR_SAMPLE_H_
#define BRELVIK_RECORDINGS_SENSOR_SAMPLE_H_

#include <cstdint>

// The six values lie in -32768..32767, except for text recordings read at
// full range, whose values may take all of 32 bits.  The sequence number
// is wrapped to 16 bits under FEATURESET 1; under 2 it is kept whole.
// Readers of rows with times give the time too.
struct SensorSample {
  int64_t seqno;
  int32_t accX, accY, accZ;     // 8192 counts per g
  int32_t gyroX, gyroY, gyroZ;  // 65.536 counts per degree per second
  // Seconds, in the recording's own time base, of a sample made from rows
  // that carry times; unused otherwise.
  double time = 0.0;
};

#endif  // BRELVIK_RECORDINGS_SENSOR_SAMPLE_H_
