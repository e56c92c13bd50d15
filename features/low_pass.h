// Six first-order low-pass filters sharing one set of coefficients: the
// analogue low-pass wc / (s + wc) taken to discrete time by the bilinear
// substitution, computed in single precision.
//
// Two ways of running them: the first feature set starts every filter from
// rest (memories 0) and steps it as y = (b0 x + b1 x') - a1 y'; the research
// feature set starts every filter in the steady state of the first value it
// sees and steps it as y = y' + (b0 (x - y') + b1 (x' - y')), the same
// filter written so that a constant input is kept exactly (the first form
// drifts from it by a few units in the last place: a1 is rounded apart from
// b0 and b1, and so is each product).
#ifndef BRELVIK_FEATURES_LOW_PASS_H_
#define BRELVIK_FEATURES_LOW_PASS_H_

#include <cstdint>

struct LowPassBank {
  float a1;  // feedback coefficient, enters with a minus sign
  float b0;  // coefficient of the current input
  float b1;  // coefficient of the previous input, equal to b0
  float wc;  // cut-off as an angular frequency, 6.28 x cut-off
  float prevInput[6];
  float prevOutput[6];
};

// Designs the filters for the two frequencies (Hz) and clears their memories.
// The sampling frequency is a real number (102.4 rows per second, say); a
// whole one gives the very filter that its whole number always gave.
void InitLowPass(LowPassBank* bank, double samplingFrequency, int32_t cutOffFrequency);

// Filters one value of one channel (0-2 acceleration x-z, 3-5 angular rate x-z).
inline void LowPassStep(LowPassBank* bank, int32_t channel, const float* input, float* output) {
  const float x = *input;
  const float y = (bank->b0 * x + bank->b1 * bank->prevInput[channel]) - bank->a1 * bank->prevOutput[channel];
  *output = y;
  bank->prevOutput[channel] = y;
  bank->prevInput[channel] = x;
}

// Puts channel into the steady state of the constant input x: both memories
// hold x, so that SettledLowPassStep gives exactly x for as long as x stays.
inline void SettleLowPass(LowPassBank* bank, int32_t channel, float x) {
  bank->prevInput[channel] = x;
  bank->prevOutput[channel] = x;
}

// Filters one value of one channel in the research feature set's form: the
// previous output plus the weighted steps of the input and of the previous
// input away from it.  Equal to LowPassStep's filter in exact arithmetic,
// since a1 = 2 b0 - 1 and b1 = b0 by design.
inline void SettledLowPassStep(LowPassBank* bank, int32_t channel, const float* input, float* output) {
  const float x = *input;
  const float previous = bank->prevOutput[channel];
  const float y = previous + (bank->b0 * (x - previous) + bank->b1 * (bank->prevInput[channel] - previous));
  *output = y;
  bank->prevOutput[channel] = y;
  bank->prevInput[channel] = x;
}

#endif  // BRELVIK_FEATURES_LOW_PASS_H_
