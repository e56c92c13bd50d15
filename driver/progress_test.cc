// The progress line's text: what it says at each stage of a walk.
#include "driver/progress.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
  const char* name;
  int64_t done, total, rows;
  double seconds;
  const char* text;
};

class ProgressTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgressTextTest, Says) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Progress::Text(c.done, c.total, c.rows, c.seconds), c.text);
}

const TextCase kTexts[] = {
    // Before a moment has passed, no pace and no time left.
    {"first_moment", 1, 4505, 2000, 0.05, "brelvik: 1/4505 recordings"},
    {"nothing_done", 0, 10, 0, 3.0, "brelvik: 0/10 recordings"},
    // 2,000,000 rows in 1 s; 10 done in 1 s, 90 to go: 9 s.
    {"millions", 10, 100, 2000000, 1.0, "brelvik: 10/100 recordings, 2M samples/s, 0:09 left"},
    {"thousands", 1, 3, 12345, 1.0, "brelvik: 1/3 recordings, 12.3k samples/s, 0:02 left"},
    {"units", 1, 2, 950, 1.0, "brelvik: 1/2 recordings, 950 samples/s, 0:01 left"},
    {"billions", 5, 10, 2410000000, 1.0, "brelvik: 5/10 recordings, 2.41G samples/s, 0:01 left"},
    // Rounded up to the next unit, never "1e+03k".
    {"just_under_a_million", 1, 2, 999700, 1.0, "brelvik: 1/2 recordings, 1M samples/s, 0:01 left"},
    {"just_under_a_thousand", 1, 2, 9996, 10.0, "brelvik: 1/2 recordings, 1k samples/s, 0:10 left"},
    // Minutes and hours left.
    {"minutes", 1, 101, 1000, 7.5, "brelvik: 1/101 recordings, 133 samples/s, 12:30 left"},
    {"hours", 1, 1001, 1000, 3.723, "brelvik: 1/1001 recordings, 269 samples/s, 1:02:03 left"},
    // All done: no time left.
    {"all_done", 4, 4, 8000, 2.0, "brelvik: 4/4 recordings, 4k samples/s"},
    // More recordings than the walk counted (added while it ran): no total.
    {"more_than_found", 5, 4, 8000, 2.0, "brelvik: 5 recordings, 4k samples/s"},
};

INSTANTIATE_TEST_SUITE_P(Progress, ProgressTextTest, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
