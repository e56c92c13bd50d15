// Default feature-file names and name endings.
#include "recordings/output_name.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultOutputName, ReplacesAThreeCharacterEndingElseAppends) {
  const std::pair<const char*, const char*> cases[] = {
      // A dot and three characters other than a dot: replaced.
      {"walk01.csv", "walk01_JUX.csv"},
      {"walk01.dat", "walk01_JUX.csv"},
      {"walk01.txt", "walk01_JUX.csv"},
      {"data/walk01.bin", "data/walk01_JUX.csv"},
      {"./sub/x.csv", "./sub/x_JUX.csv"},
      {"dir/.bin", "dir/_JUX.csv"},
      // Any other name keeps its ending: FILETYPE 4 reads such names as
      // data sets, and data_001 and data_002 must not share an output.
      {"data_001", "data_001_JUX.csv"},
      {"data_002", "data_002_JUX.csv"},
      {"abcd", "abcd_JUX.csv"},
      {"x.da", "x.da_JUX.csv"},
      {"trial.json", "trial.json_JUX.csv"},
      {"v1.2.3", "v1.2.3_JUX.csv"},
      {"x..cs", "x..cs_JUX.csv"},
      // Only the file name proper counts, never a folder's dot.
      {"dir.csv/data_001", "dir.csv/data_001_JUX.csv"},
      {"dir.a/b", "dir.a/b_JUX.csv"},
      {"data/a.b", "data/a.b_JUX.csv"},
      {"abc", "abc_JUX.csv"},
      {"dir.d/ab", "dir.d/ab_JUX.csv"},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(DefaultOutputName(input), output) << input;
}

TEST(EndsWith, WholeEndingsCaseSensitive) {
  EXPECT_TRUE(EndsWith("a.csv", ".csv"));
  EXPECT_TRUE(EndsWith(".csv", ".csv"));
  EXPECT_FALSE(EndsWith("csv", ".csv"));
  EXPECT_FALSE(EndsWith("a.CSV", ".csv"));
  EXPECT_TRUE(EndsWith("a_JUX.csv", kFeatureSuffix));
  EXPECT_FALSE(EndsWith("a_jux.csv", kFeatureSuffix));
}

}  // namespace
