// Design of the low-pass filters.
#include "features/low_pass.h"

void InitLowPass(LowPassBank* bank, double samplingFrequency, int32_t cutOffFrequency) {
  // 6.28 stands for 2 pi; every step is rounded to float.  A whole rate
  // below 2^53 is exact as a double, and rounds to the same float as the
  // whole number does.
  bank->wc = static_cast<float>(cutOffFrequency) * 6.28f;
  const float d = static_cast<float>(samplingFrequency) * 2.0f;
  bank->a1 = (bank->wc - d) / (d + bank->wc);
  bank->b0 = bank->wc / (d + bank->wc);
  bank->b1 = bank->b0;
  for (int c = 0; c < 6; ++c) {
    bank->prevInput[c] = 0.0f;
    bank->prevOutput[c] = 0.0f;
  }
}
