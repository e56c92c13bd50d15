// The rest detector: still readings are rest once they have stayed close
// for the minimum time, whatever the offset within its limit; a rate beyond
// the limit, a shake or a jump in the readings is motion and starts the
// wait again.
#include "features/rest_detector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using unitq::Vec;

TEST(RestDetector, StillReadingsAreRestAfterTheMinimumTime) {
  struct Case {
    const char* name;
    Vec gyro;
    double shakeG;  // 3 Hz along x
    bool rest;
  };
  const Case cases[] = {{"still", {0, 0, 0}, 0.0, true},
                        {"offset within the limit", {2.0, -4.9, 1.0}, 0.0, true},
                        {"steady turn beyond the limit", {0, 0, 20.0}, 0.0, false},
                        {"offset beyond the limit on one axis", {0, 5.5, 0}, 0.0, false},
                        {"shaken by 0.2 g", {0, 0, 0}, 0.2, false}};
  for (int rate : {50, 286}) {
    for (const Case& c : cases) {
      RestDetector d;
      const RestSettings s;
      bool rest = false;
      double firstRest = -1.0;
      for (int i = 0; i < 3 * rate; ++i) {
        const double shake = c.shakeG * std::sin(2.0 * 3.14159265358979 * 3.0 * i / rate);
        rest = StepRestDetector(&d, s, c.gyro, Vec{shake, 0.0, -1.0}, 1.0 / rate);
        if (rest && firstRest < 0) firstRest = static_cast<double>(i) / rate;
      }
      EXPECT_EQ(rest, c.rest) << c.name << " at " << rate;
      if (c.rest) {
        EXPECT_NEAR(firstRest, s.minimumTime, 2.0 / rate) << c.name << " at " << rate;
        EXPECT_NEAR(d.gyroLowPass.y, c.gyro.y, 1e-9) << c.name;
      }
    }
  }
}

TEST(RestDetector, AJumpInTheRateStartsTheWaitAgain) {
  RestDetector d;
  const RestSettings s;
  for (int i = 0; i < 100; ++i) StepRestDetector(&d, s, Vec{0, 0, 0}, Vec{0, 0, -1}, 0.02);
  ASSERT_TRUE(d.atRest);
  EXPECT_FALSE(StepRestDetector(&d, s, Vec{3.0, 0, 0}, Vec{0, 0, -1}, 0.02));
  EXPECT_EQ(d.stillTime, 0.0);
}

}  // namespace
