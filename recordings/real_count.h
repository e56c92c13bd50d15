// A real value of a text recording (FILETYPE 2) as the sensor's count: the
// value times its real factor, in double, rounded to the nearest whole
// number (halves away from zero) under FEATURESET 2 or truncated toward
// zero under 1, then cut to 16 bits, or kept at 32 under FULLRANGE.  The
// text reader stores every real value it parses this way, and values handed
// over as numbers (arrays) are stored by the same rule, so that the same
// numbers give the same counts whichever way they came.
#ifndef BRELVIK_RECORDINGS_REAL_COUNT_H_
#define BRELVIK_RECORDINGS_REAL_COUNT_H_

#include <cstdint>

#include "recordings/number_fields.h"

// The count of product (a value times its factor).  *inRange is false when
// the count lay outside -32768..32767 and was cut (never at full range).  A
// product whose count falls outside 32 bits, or that is not a number, gives
// 0.
template <bool rounded>
inline int32_t RealCount(double product, bool fullRange, bool* inRange) {
  if constexpr (rounded) {
    if (product > -2147483648.5 && product < 2147483647.5) {
      int64_t whole = static_cast<int64_t>(product);
      // The fraction of a double below 2^31 is exact.
      const double fraction = product - static_cast<double>(whole);
      if (fraction >= 0.5) {
        ++whole;
      } else if (fraction <= -0.5) {
        --whole;
      }
      const int32_t rounded32 = static_cast<int32_t>(whole);
      *inRange = fullRange || (rounded32 >= -32768 && rounded32 <= 32767);
      return fullRange ? rounded32 : numbers::Low16(static_cast<uint32_t>(rounded32));
    }
    *inRange = fullRange;
    return 0;
  } else {
    if (product > -2147483649.0 && product < 2147483648.0) {
      const int32_t whole = static_cast<int32_t>(product);
      *inRange = fullRange || (whole >= -32768 && whole <= 32767);
      return fullRange ? whole : numbers::Low16(static_cast<uint32_t>(whole));
    }
    *inRange = fullRange;
    return 0;
  }
}

#endif  // BRELVIK_RECORDINGS_REAL_COUNT_H_
