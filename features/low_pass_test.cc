// Filter design and one filter step, in single precision, in both forms:
// started from rest, and settled on the first value.
#include "features/low_pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(LowPass, DefaultDesign) {
  LowPassBank bank;
  InitLowPass(&bank, 50, 5);
  const float wc = 5.0f * 6.28f;
  const float d = 50.0f * 2.0f;
  EXPECT_EQ(bank.wc, wc);
  EXPECT_EQ(bank.a1, (wc - d) / (d + wc));
  EXPECT_EQ(bank.b0, wc / (d + wc));
  EXPECT_EQ(bank.b1, bank.b0);
  EXPECT_NEAR(bank.a1, -0.522, 1e-3);
  EXPECT_NEAR(bank.b0, 0.239, 1e-3);
}

TEST(LowPass, ChannelsAreIndependentAndUnitGainAtRest) {
  LowPassBank bank;
  InitLowPass(&bank, 50, 5);
  float out[6] = {};
  for (int step = 0; step < 200; ++step) {
    for (int c = 0; c < 6; ++c) {
      const float x = static_cast<float>(c);
      LowPassStep(&bank, c, &x, &out[c]);
    }
  }
  for (int c = 0; c < 6; ++c) EXPECT_NEAR(out[c], static_cast<float>(c), 1e-5f) << c;
  EXPECT_EQ(bank.prevInput[5], 5.0f);
  EXPECT_EQ(bank.prevOutput[0], 0.0f);
}

TEST(LowPass, FirstStepIsB0TimesTheInput) {
  LowPassBank bank;
  InitLowPass(&bank, 100, 10);
  const float x = 1.0f;
  float y = 0.0f;
  LowPassStep(&bank, 2, &x, &y);
  EXPECT_EQ(y, bank.b0 * 1.0f);
}

// A rate that is not whole is designed for as it is, not for its whole
// part: 102.4 rows per second gives the coefficients of 102.4.
TEST(LowPass, DesignForARateThatIsNotWhole) {
  LowPassBank bank;
  InitLowPass(&bank, 102.4, 5);
  const float wc = 5.0f * 6.28f;
  const float d = 102.4f * 2.0f;
  EXPECT_EQ(bank.a1, (wc - d) / (d + wc));
  EXPECT_EQ(bank.b0, wc / (d + wc));
  EXPECT_NEAR(bank.b0, 0.1329, 1e-4);  // 102 would give 0.1334
  LowPassBank whole;
  InitLowPass(&whole, 102, 5);
  EXPECT_NE(bank.b0, whole.b0);
}

// The designs the tests of the settled form run on: rows per second and
// cut-off in Hz.
struct Design {
  double rate;
  int32_t cutOff;
};
constexpr Design kDesigns[] = {{50, 5}, {100, 5}, {200, 5}, {25, 5}, {50, 20}, {1000, 3}, {102.4, 5}, {25.6, 5}, {12.5, 5}};

// A filter settled on a value gives exactly that value for as long as the
// input stays at it, for every acceleration and angular rate a 16-bit
// sensor gives: a still sensor's filtered values equal its raw ones on every
// row.  The form started from rest, given the same memories, does not keep
// them all (it drifts by units in the last place), which is why the settled
// filters are stepped in their own form.
TEST(SettledLowPass, KeepsEveryConstantInputExactly) {
  int classicDrifts = 0;
  for (const Design& d : kDesigns) {
    LowPassBank bank;
    InitLowPass(&bank, d.rate, d.cutOff);
    int wrong = 0;
    for (int32_t count = -32768; count <= 32767; ++count) {
      const float inputs[2] = {static_cast<float>(count) / 8192.0f, static_cast<float>(count) / 65.536f};
      for (int c = 0; c < 2; ++c) {
        const float x = inputs[c];
        SettleLowPass(&bank, c, x);
        for (int step = 0; step < 3; ++step) {
          float y = 0.0f;
          SettledLowPassStep(&bank, c, &x, &y);
          if (y != x) ++wrong;
        }
        SettleLowPass(&bank, 5, x);
        float classic = 0.0f;
        LowPassStep(&bank, 5, &x, &classic);
        if (classic != x) ++classicDrifts;
      }
    }
    EXPECT_EQ(wrong, 0) << d.rate << " Hz, cut-off " << d.cutOff << " Hz";
  }
  EXPECT_GT(classicDrifts, 0);
}

// The settled form is the same filter: from rest, its step and sine
// responses follow the first form's to within the rounding of single
// precision.
TEST(SettledLowPass, IsTheSameFilterAsTheFirstForm) {
  for (const Design& d : kDesigns) {
    LowPassBank bank;
    InitLowPass(&bank, d.rate, d.cutOff);
    double largest = 0.0;
    for (int step = 0; step < 400; ++step) {
      const double t = static_cast<double>(step) / d.rate;
      const float inputs[2] = {1.0f, static_cast<float>(std::sin(2.0 * 3.141592653589793 * d.cutOff * t))};
      for (int c = 0; c < 2; ++c) {
        float classic = 0.0f, settled = 0.0f;
        LowPassStep(&bank, c, &inputs[c], &classic);
        SettledLowPassStep(&bank, 3 + c, &inputs[c], &settled);
        largest = std::fmax(largest, std::fabs(static_cast<double>(classic) - static_cast<double>(settled)));
      }
    }
    EXPECT_LT(largest, 1e-5) << d.rate << " Hz, cut-off " << d.cutOff << " Hz";
  }
}

// Settled on a value, the filter then follows a change of the input as the
// first form does from that value: after a step from 1 g to 0 it falls by
// b0 on the first row, then on towards 0.
TEST(SettledLowPass, FollowsAChangeFromTheSettledValue) {
  LowPassBank bank;
  InitLowPass(&bank, 50, 5);
  SettleLowPass(&bank, 0, 1.0f);
  const float zero = 0.0f;
  float y = 1.0f;
  SettledLowPassStep(&bank, 0, &zero, &y);
  EXPECT_NEAR(y, 1.0f - bank.b0, 1e-6f);
  SettledLowPassStep(&bank, 0, &zero, &y);
  EXPECT_LT(y, 1.0f - bank.b0);
  for (int step = 0; step < 200; ++step) SettledLowPassStep(&bank, 0, &zero, &y);
  EXPECT_NEAR(y, 0.0f, 1e-6f);
}

}  // namespace
