// Which names are recordings, named and in a walk.
#include "recordings/name_kind.h"

#include <gtest/gtest.h>

namespace {

// Each case fixes one name, FILETYPE and TXTRECORDINGS setting, and checks both uses.
TEST(KindOfName, Table) {
  struct Case {
    const char* name;
    int fileType;
    bool txt;
    NameKind named, inWalk;
  };
  using K = NameKind;
  // For example, "walk01.txt" under FILETYPE 4 without the key is a data set when named but kOther
  // in a walk, and ".txt" alone is a recording because only the ending counts.
  const Case cases[] = {
      {"walk01.csv", 1, false, K::kTextRecording, K::kTextRecording},
      {"walk01_JUX.csv", 1, false, K::kFeatureFile, K::kFeatureFile},
      {"walk01_JUX.csv", 1, true, K::kFeatureFile, K::kFeatureFile},
      {"walk01.CSV", 1, false, K::kOther, K::kOther},
      {"walk01.bin", 1, false, K::kDataSet, K::kDataSet},
      {"walk01.dat", 4, false, K::kDataSet, K::kOther},
      {"walk01.txt", 1, false, K::kOther, K::kOther},
      {"walk01.txt", 4, false, K::kDataSet, K::kOther},
      {"walk01.txt", 1, true, K::kTextRecording, K::kTextRecording},
      {"walk01.txt", 4, true, K::kTextRecording, K::kTextRecording},
      {"walk01.TXT", 1, true, K::kOther, K::kOther},
      {".txt", 1, true, K::kTextRecording, K::kTextRecording},
  };
  for (const Case& c : cases) {
    ConversionOptions o;
    // The two fields under test are set after InitOptions, so they override whatever it sets.
    InitOptions(&o);
    o.fileType = c.fileType;
    o.txtRecordings = c.txt ? 1 : 0;
    // The name, file type and key are streamed so a failure shows which case broke.
    EXPECT_EQ(KindOfName(c.name, o, NameUse::kNamed), c.named) << c.name << " " << c.fileType << " " << c.txt;
    EXPECT_EQ(KindOfName(c.name, o, NameUse::kInWalk), c.inWalk) << c.name << " " << c.fileType << " " << c.txt;
  }
}

}  // namespace
