// Tests of the configuration files: the line rules, the number conversions,
// the exact log on standard output, the warnings on standard error, the
// name of the file beside the executable, and the platform function that
// finds the executable.
#include "driver/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "features/options.h"
#include "platform/platform.h"
#include "tests/fault_file_system.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// The float infinity that the real-conversion cases expect for a value beyond the float range; it
// is compared by its bits, so +infinity and -infinity stay apart.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Every expected record starts from this and then sets only the fields a case changes, so any
// other field the loader touches shows up as a mismatch in ExpectSameOptions.
ConversionOptions Defaults() {
  ConversionOptions options;
  InitOptions(&options);
  return options;
}

// Compares every field; the real factors and rates by their bits, so that
// -0 and 0 differ.
void ExpectSameOptions(const ConversionOptions& want,
                       const ConversionOptions& got) {
// Each macro appends the field's name to the failure message, so a mismatch says which field
// differs without a trace of its own.
#define BRELVIK_EXPECT_FIELD(f) EXPECT_EQ(want.f, got.f) << #f
// Compares a float by its 32 bits rather than by value: by value -0 and 0 are equal and a NaN
// never equals itself. The message still prints both values as numbers.
#define BRELVIK_EXPECT_REAL(f)                       \
  EXPECT_EQ(std::bit_cast<uint32_t>(want.f),         \
            std::bit_cast<uint32_t>(got.f))          \
      << #f << ": want " << want.f << ", got " << got.f
// The same for the double rates, by 64 bits; std::bit_cast needs source and target of one size, so
// the float macro could not take a double.
#define BRELVIK_EXPECT_RATE(f)                       \
  EXPECT_EQ(std::bit_cast<uint64_t>(want.f),         \
            std::bit_cast<uint64_t>(got.f))          \
      << #f << ": want " << want.f << ", got " << got.f
  // Every field of ConversionOptions has to appear in this list; a field left out of it can change
  // under a test without any expectation noticing.
  BRELVIK_EXPECT_FIELD(fileType);
  BRELVIK_EXPECT_FIELD(seqnoIndex);
  BRELVIK_EXPECT_FIELD(resampleCount);
  BRELVIK_EXPECT_FIELD(accScalingFactor);
  BRELVIK_EXPECT_FIELD(gyroScalingFactor);
  BRELVIK_EXPECT_REAL(accScalingFactorReal);
  BRELVIK_EXPECT_REAL(gyroScalingFactorReal);
  BRELVIK_EXPECT_FIELD(skipDataCount);
  BRELVIK_EXPECT_FIELD(samplingFrequency);
  BRELVIK_EXPECT_RATE(samplingFrequencyReal);
  BRELVIK_EXPECT_FIELD(cutOffFrequency);
  BRELVIK_EXPECT_FIELD(fallStartThreshold);
  BRELVIK_EXPECT_FIELD(fallCounterOut);
  BRELVIK_EXPECT_FIELD(postureOut);
  BRELVIK_EXPECT_FIELD(rmsDiffOut);
  BRELVIK_EXPECT_FIELD(postureDiffOut);
  BRELVIK_EXPECT_FIELD(rollPitchCompensation);
  BRELVIK_EXPECT_FIELD(fullRange);
  BRELVIK_EXPECT_FIELD(attitudeFrequency);
  BRELVIK_EXPECT_RATE(attitudeFrequencyReal);
  BRELVIK_EXPECT_FIELD(attitudeFrequencySet);
  BRELVIK_EXPECT_FIELD(featureSet);
  BRELVIK_EXPECT_FIELD(skipLeadingBlanks);
  BRELVIK_EXPECT_FIELD(noLeadingColumn);
  BRELVIK_EXPECT_FIELD(txtRecordings);
  BRELVIK_EXPECT_FIELD(datRecordings);
  BRELVIK_EXPECT_FIELD(separator);
  BRELVIK_EXPECT_FIELD(timeColumn);
  BRELVIK_EXPECT_FIELD(timeUnit);
  BRELVIK_EXPECT_FIELD(timeUnitName);
  BRELVIK_EXPECT_FIELD(gapLimit);
  BRELVIK_EXPECT_FIELD(gyroFileFrom);
  BRELVIK_EXPECT_FIELD(gyroFileTo);
  // The row lists are compared by size first and then element by element only up to the shorter
  // one, so a size mismatch is reported once and neither vector is read past its end.
  EXPECT_EQ(want.accRows.size(), got.accRows.size());
  EXPECT_EQ(want.gyroRows.size(), got.gyroRows.size());
  for (size_t i = 0; i < want.accRows.size() && i < got.accRows.size(); ++i) {
    EXPECT_EQ(want.accRows[i].column, got.accRows[i].column);
    EXPECT_EQ(want.accRows[i].value, got.accRows[i].value);
  }
  for (size_t i = 0; i < want.gyroRows.size() && i < got.gyroRows.size(); ++i) {
    EXPECT_EQ(want.gyroRows[i].column, got.gyroRows[i].column);
    EXPECT_EQ(want.gyroRows[i].value, got.gyroRows[i].value);
  }
  // The column and axis arrays are taken to be three long, one entry for each of x, y and z.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(want.accColumns[i], got.accColumns[i]) << "accColumns[" << i << "]";
    EXPECT_EQ(want.gyroColumns[i], got.gyroColumns[i]) << "gyroColumns[" << i << "]";
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(want.axes.source[i], got.axes.source[i]) << "axes.source[" << i << "]";
    EXPECT_EQ(want.axes.sign[i], got.axes.sign[i]) << "axes.sign[" << i << "]";
  }
#undef BRELVIK_EXPECT_FIELD
#undef BRELVIK_EXPECT_REAL
#undef BRELVIK_EXPECT_RATE
}

// A folder of its own under the system's temporary folder, removed with
// everything in it at the end.
class TempFolder {
 public:
  // Draws random names until create_directory reports that it made a new folder; a name that
  // already exists returns false and another is drawn, so a folder left by another run is never
  // reused. Any other filesystem error throws out of the constructor.
  TempFolder() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
      path_ = base / ("brelvik-config-test-" + std::to_string(random()));
      if (fs::create_directory(path_)) break;
    }
  }
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // simply left behind.
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Binary mode writes the content byte for byte; in text mode Windows would turn each "\n" into CR
// LF, and the line-end cases would test other bytes than they name. The ASSERT only returns from
// this helper, not from the calling test.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

// What one call gave: its result, both output streams and the record.
struct Outcome {
  int status;
  std::string out;
  std::string err;
  ConversionOptions options;
};

// The record is taken by value, so every call starts from its own copy; passing an earlier
// Outcome's options chains files the way LoadConfigFiles does. Both streams are captured around
// nothing but the one call.
Outcome Load(const std::string& path, ConversionOptions options = Defaults()) {
  Outcome outcome;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  outcome.status = LoadConfigFile(path, &options);
  outcome.out = testing::internal::GetCapturedStdout();
  outcome.err = testing::internal::GetCapturedStderr();
  outcome.options = options;
  return outcome;
}

// The whole log of one file that was read to its end.
std::string Log(const std::string& path, const std::string& values) {
  // The exact frame of a file's log: header with the path as passed, a blank line, the value
  // lines, a blank line, the closing line and one more line feed. For path a.cnf and "  +FileType
  // : 2\n" it gives "LoadConfigFile : a.cnf\n\n  +FileType : 2\n\nLoadConfigFile : Complete.\n\n".
  return "LoadConfigFile : " + path + "\n\n" + values +
         "\nLoadConfigFile : Complete.\n\n";
}

// The warnings for `path`, each given as "<line>: <reason>".
std::string Warnings(const std::string& path,
                     const std::vector<std::string>& lines) {
  // Each item becomes "brelvik: warning: <path>:<item>\n", so {"4: unknown key ..."} yields
  // "...<path>:4: unknown key ...". An empty list gives "", which is what standard error must hold
  // for a file without warnings.
  std::string text;
  for (const std::string& line : lines) {
    text += "brelvik: warning: " + path + ":" + line + "\n";
  }
  return text;
}

// Each test gets a fresh TempFolder as a member, and it is destroyed with the fixture, so every
// file a test writes is removed afterwards.
class ConfigFileTest : public testing::Test {
 protected:
  // Writes `content` to a file of the folder and returns its path.
  std::string Write(const std::string& content,
                    const std::string& name = "test.cnf") {
    // Writing a name that exists replaces it; the loops in Axes, LayoutKeys and others rely on
    // this, each case overwriting test.cnf.
    const fs::path path = folder_.path() / name;
    WriteFile(path, content);
    return path.string();
  }

  TempFolder folder_;
};

// ---------------------------------------------------------------------------
// Line rules: each case is one file, its log between the header and the
// closing line, the record that results, and its warnings.

struct LineCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and made only of
  // letters, digits and underscores.
  const char* name;
  std::string content;
  // Only the value lines; Log adds the header and closing lines around them.
  std::string values;
  // Applied to Defaults() to build the expected record; a plain function pointer, so that the
  // captureless lambdas of the table convert to it.
  void (*expect)(ConversionOptions*);
  // Each "<line>: <reason>" in the form Warnings takes, in the order they are printed.
  std::vector<std::string> warnings;
};

// For the cases whose file must leave the record exactly at its defaults.
void Unchanged(ConversionOptions*) {}

// Each entry is one whole file. The long cases build their content with std::string concatenation,
// so the table is filled in at start-up rather than at compile time.
const LineCase kLineCases[] = {
    // Keys are upper-cased before they are compared.
    {"lower_case_key", "filetype 2\n", "  +FileType : 2\n",
     [](ConversionOptions* o) { o->fileType = 2; }, {}},
    {"upper_case_key", "FILETYPE 2\n", "  +FileType : 2\n",
     [](ConversionOptions* o) { o->fileType = 2; }, {}},
    {"mixed_case_key", "FiLeTyPe 4\n", "  +FileType : 4\n",
     [](ConversionOptions* o) { o->fileType = 4; }, {}},

    // Only a "#" in the very first column makes a comment.
    {"comment", "# FILETYPE 2\n", "", Unchanged, {}},
    {"comment_without_blank", "#FILETYPE 2\n", "", Unchanged, {}},
    {"blank_before_hash", " # FILETYPE 2\n", "", Unchanged,
     {"1: unknown key \"#\"; line ignored"}},
    {"blank_before_hash_and_key", " #FILETYPE 2\n", "", Unchanged,
     {"1: unknown key \"#FILETYPE\" (did you mean FILETYPE?); line ignored"}},

    // Lines without tokens are skipped without a word.
    {"empty_file", "", "", Unchanged, {}},
    {"blank_lines", "\n\n   \n \t \n", "", Unchanged, {}},

    // Tokens are separated by runs of spaces; the rest of the line is
    // ignored.
    {"remark_after_value", "SAMPLINGFREQUENCY 100 Hz\n",
     "  +SamplingFrequency : 100\n",
     [](ConversionOptions* o) { o->samplingFrequency = 100;
       // A SAMPLINGFREQUENCY line stores both forms of the rate from one text, so every case that
       // reads one also sets samplingFrequencyReal; otherwise ExpectSameOptions would report the
       // double still at its default.
       o->samplingFrequencyReal = 100; }, {}},
    {"runs_of_blanks", "    SAMPLINGFREQUENCY     100    remark  \n",
     "  +SamplingFrequency : 100\n",
     [](ConversionOptions* o) { o->samplingFrequency = 100;
       o->samplingFrequencyReal = 100; }, {}},
    {"equals_sign", "SAMPLINGFREQUENCY=100\n", "", Unchanged,
     {"1: key \"SAMPLINGFREQUENCY=100\" without a value (a key and its value "
      "are separated by spaces); line ignored"}},
    {"key_alone", "SAMPLINGFREQUENCY\n", "", Unchanged,
     {"1: key \"SAMPLINGFREQUENCY\" without a value (a key and its value are "
      "separated by spaces); line ignored"}},
    {"key_alone_on_last_line", "SAMPLINGFREQUENCY", "", Unchanged,
     {"1: key \"SAMPLINGFREQUENCY\" without a value (a key and its value are "
      "separated by spaces); line ignored"}},
    {"key_and_blank_on_last_line", "SAMPLINGFREQUENCY ", "", Unchanged,
     {"1: key \"SAMPLINGFREQUENCY\" without a value (a key and its value are "
      "separated by spaces); line ignored"}},
    // The line feed after the blank is the value, and it converts to 0.
    {"key_and_blank", "SAMPLINGFREQUENCY \n", "  +SamplingFrequency : 0\n",
     [](ConversionOptions* o) { o->samplingFrequency = 0;
       // An empty value is logged and stored as 0 in both forms, with a warning; a key followed by
       // nothing at all is ignored instead, as the cases just above show.
       o->samplingFrequencyReal = 0; },
     {"1: key \"SAMPLINGFREQUENCY\" has an empty value; 0 is used"}},
    {"key_and_blanks", "SAMPLINGFREQUENCY    \n", "  +SamplingFrequency : 0\n",
     [](ConversionOptions* o) { o->samplingFrequency = 0;
       o->samplingFrequencyReal = 0; },
     {"1: key \"SAMPLINGFREQUENCY\" has an empty value; 0 is used"}},
    // A tab does not separate.
    {"tab_between_key_and_value", "FILETYPE\t2\n", "", Unchanged,
     {"1: key \"FILETYPE\\t2\" without a value (a key and its value are "
      "separated by spaces); line ignored"}},
    // ... but the conversion skips a tab at the start of the value.
    {"tab_leading_value", "FILETYPE \t2\n", "  +FileType : 2\n",
     [](ConversionOptions* o) { o->fileType = 2; }, {}},
    {"last_line_without_line_feed", "FILETYPE 2", "  +FileType : 2\n",
     [](ConversionOptions* o) { o->fileType = 2; }, {}},
    {"value_not_a_number", "SAMPLINGFREQUENCY Hz\n",
     "  +SamplingFrequency : 0\n",
     [](ConversionOptions* o) { o->samplingFrequency = 0;
       // A value that is no number is still logged and stored as 0, with a warning, rather than
       // being skipped.
       o->samplingFrequencyReal = 0; },
     {"1: value \"Hz\" of key \"SAMPLINGFREQUENCY\" is not a number; 0 is "
      "used"}},
    {"same_key_twice", "SAMPLINGFREQUENCY 100\nsamplingfrequency 200\n",
     "  +SamplingFrequency : 100\n  +SamplingFrequency : 200\n",
     [](ConversionOptions* o) { o->samplingFrequency = 200;
       // A repeated key is logged both times, the later value wins, and the repeat itself is not
       // warned about.
       o->samplingFrequencyReal = 200; }, {}},
    {"unknown_key", "SAMPLINGRATE 100\nCUTOFFFREQUENCY 7\n",
     "  +CutOffFrequency : 7\n",
     [](ConversionOptions* o) { o->cutOffFrequency = 7; },
     {"1: unknown key \"SAMPLINGRATE\"; line ignored"}},
    {"flags_without_keys", "FALLCOUNTEROUT 0\nPOSTUREOUT 0\n", "", Unchanged,
     {"1: unknown key \"FALLCOUNTEROUT\"; line ignored",
      "2: unknown key \"POSTUREOUT\"; line ignored"}},

    // The scaling factors follow the file type in force when they are read.
    {"real_factor_after_file_type_2", "FILETYPE 2\nACCSCALINGFACTOR 0.7\n",
     "  +FileType : 2\n  +AccScalingFactor : 0.700\n",
     [](ConversionOptions* o) {
       o->fileType = 2;
       // The float nearest 0.7 written out to nine digits; it is the same float as 0.7f, while the
       // log rounds it to three decimals as 0.700.
       o->accScalingFactorReal = 0.699999988f;
     },
     {}},
    {"integer_factor_before_file_type_2",
     "ACCSCALINGFACTOR 0.7\nFILETYPE 2\n",
     "  +AccScalingFactor : 0\n  +FileType : 2\n",
     [](ConversionOptions* o) {
       // Read before FILETYPE 2, the factor goes through the whole-number rules: 0.7 stores 0 in
       // the integer field and leaves the real field at its default. The later FILETYPE 2 does not
       // read the line again.
       o->accScalingFactor = 0;
       o->fileType = 2;
     },
     {"1: value \"0.7\" of key \"ACCSCALINGFACTOR\" has characters after its number; 0 is used"}},
    {"integer_factor_truncated", "ACCSCALINGFACTOR 2.5\n",
     "  +AccScalingFactor : 2\n",
     [](ConversionOptions* o) { o->accScalingFactor = 2; },
     {"1: value \"2.5\" of key \"ACCSCALINGFACTOR\" has characters after its number; 2 is used"}},
    {"file_type_4_reads_integers", "FILETYPE 4\nGYROSCALINGFACTOR 0.7\n",
     "  +FileType : 4\n  +GyroScalingFactor : 0\n",
     [](ConversionOptions* o) {
       // FILETYPE 4 reads factors as whole numbers, as type 1 does; in these cases only type 2
       // switches to the real field.
       o->fileType = 4;
       o->gyroScalingFactor = 0;
     },
     {"2: value \"0.7\" of key \"GYROSCALINGFACTOR\" has characters after its number; 0 is used"}},
    {"factor_kept_across_mode_change",
     "FILETYPE 2\nGYROSCALINGFACTOR 1.25\nFILETYPE 1\nGYROSCALINGFACTOR 3\n",
     "  +FileType : 2\n  +GyroScalingFactor : 1.250\n  +FileType : 1\n"
     "  +GyroScalingFactor : 3\n",
     [](ConversionOptions* o) {
       // Both forms survive a change of type: the real factor set under type 2 stays when the type
       // returns to 1, and the later whole factor goes only into the integer field.
       o->fileType = 1;
       o->gyroScalingFactorReal = 1.25f;
       o->gyroScalingFactor = 3;
     },
     {}},
    {"real_factor_empty_value", "FILETYPE 2\nACCSCALINGFACTOR \n",
     "  +FileType : 2\n  +AccScalingFactor : 0.000\n",
     [](ConversionOptions* o) {
       o->fileType = 2;
       // This is +0; a value read as -0 would fail the bit comparison.
       o->accScalingFactorReal = 0.0f;
     },
     {"2: key \"ACCSCALINGFACTOR\" has an empty value; 0 is used"}},

    // CR LF reads as LF.
    {"cr_lf",
     "FILETYPE 2\r\nACCSCALINGFACTOR 0.5\r\n\r\nSAMPLINGFREQUENCY \r\n"
     "CUTOFFFREQUENCY\r\nSKIPDATACOUNT x\r\n",
     "  +FileType : 2\n  +AccScalingFactor : 0.500\n"
     "  +SamplingFrequency : 0\n  +SkipDataCount : 0\n",
     [](ConversionOptions* o) {
       o->fileType = 2;
       o->accScalingFactorReal = 0.5f;
       o->samplingFrequency = 0;
       o->samplingFrequencyReal = 0;
       o->skipDataCount = 0;
     },
     {"4: key \"SAMPLINGFREQUENCY\" has an empty value; 0 is used",
      "5: key \"CUTOFFFREQUENCY\" without a value (a key and its value are "
      "separated by spaces); line ignored",
      "6: value \"x\" of key \"SKIPDATACOUNT\" is not a number; 0 is used"}},
    // A lone CR ends a line, as old Mac editors write them: the first line
    // a comment, the settings after it are all read.
    {"cr_inside_line", "FOO\rBAR 1\n", "", Unchanged,
     {"1: key \"FOO\" without a value (a key and its value are separated by spaces); line ignored",
      "2: unknown key \"BAR\"; line ignored"}},
    {"cr_only_line_ends", "# saved on an old Mac\rSAMPLINGFREQUENCY 100\rCUTOFFFREQUENCY 7\r",
     "  +SamplingFrequency : 100\n  +CutOffFrequency : 7\n",
     [](ConversionOptions* o) {
       // Each lone CR ends a line, so the comment stops at its CR and both settings after it are
       // read rather than swallowed by the comment.
       o->samplingFrequency = 100;
       o->samplingFrequencyReal = 100;
       o->cutOffFrequency = 7;
     },
     {}},
    {"mixed_line_ends", "SAMPLINGFREQUENCY 100\r\n\rCUTOFFFREQUENCY 7\n\r\nFALLSTARTTHRESHOLD 50",
     "  +SamplingFrequency : 100\n  +CutOffFrequency : 7\n  +FallStartThreshold : 50\n",
     [](ConversionOptions* o) {
       // "\r\n\r" reads as two line ends, CR LF and then a lone CR that makes one empty line;
       // "\n\r\n" likewise. The last line has no end at all and is still read.
       o->samplingFrequency = 100;
       o->samplingFrequencyReal = 100;
       o->cutOffFrequency = 7;
       o->fallStartThreshold = 50;
     },
     {}},
    // A UTF-8 byte-order mark (Notepad's) is no part of the first key.
    {"byte_order_mark", "\xEF\xBB\xBFSAMPLINGFREQUENCY 100\nCUTOFFFREQUENCY 7\n",
     "  +SamplingFrequency : 100\n  +CutOffFrequency : 7\n",
     [](ConversionOptions* o) {
       // The mark is taken off before the first line is split, so its first token is the key
       // itself.
       o->samplingFrequency = 100;
       o->samplingFrequencyReal = 100;
       o->cutOffFrequency = 7;
     },
     {}},
    {"byte_order_mark_before_a_comment", "\xEF\xBB\xBF# settings\nSAMPLINGFREQUENCY 100\n",
     "  +SamplingFrequency : 100\n", [](ConversionOptions* o) { o->samplingFrequency = 100;
       // With the mark taken off, the "#" stands in the first column again, so the first line is
       // still a comment.
       o->samplingFrequencyReal = 100; }, {}},
    // Only at the very start: elsewhere the mark is part of a token.
    {"byte_order_mark_later", "CUTOFFFREQUENCY 7\n\xEF\xBB\xBFSAMPLINGFREQUENCY 100\n",
     "  +CutOffFrequency : 7\n", [](ConversionOptions* o) { o->cutOffFrequency = 7; },
     {"2: unknown key \"\xEF\xBB\xBFSAMPLINGFREQUENCY\"; line ignored"}},

    // Lines of any length are read whole.
    {"long_remark_after_value",
     "SAMPLINGFREQUENCY 100" + std::string(5000, ' ') + "Hz\nCUTOFFFREQUENCY 7\n",
     "  +SamplingFrequency : 100\n  +CutOffFrequency : 7\n",
     [](ConversionOptions* o) {
       // Neither a remark 5000 blanks past the value nor the key on the next line is cut at some
       // buffer length and read as a line of its own.
       o->samplingFrequency = 100;
       o->samplingFrequencyReal = 100;
       o->cutOffFrequency = 7;
     },
     {}},
    {"long_value", "SAMPLINGFREQUENCY " + std::string(3000, '0') + "42\n",
     "  +SamplingFrequency : 42\n",
     [](ConversionOptions* o) { o->samplingFrequency = 42;
       // 3000 leading zeros still read as 42, so the conversion is bound by the value, not by a
       // count of digits.
       o->samplingFrequencyReal = 42; }, {}},
    {"long_comment", "#" + std::string(1100, ' ') + "FILETYPE 2\n", "",
     Unchanged, {}},
    {"key_after_long_run_of_blanks",
     std::string(2000, ' ') + "FILETYPE 2\n", "  +FileType : 2\n",
     [](ConversionOptions* o) { o->fileType = 2; }, {}},
};

class LineRuleTest : public ConfigFileTest,
                     public testing::WithParamInterface<LineCase> {};

// For each case: status 0 (the file was read to its end), the exact standard output and error, and
// the whole record.
TEST_P(LineRuleTest, LogRecordAndWarnings) {
  const LineCase& c = GetParam();
  const std::string path = Write(c.content);
  const Outcome outcome = Load(path);
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(Log(path, c.values), outcome.out);
  EXPECT_EQ(Warnings(path, c.warnings), outcome.err);
  ConversionOptions want = Defaults();
  c.expect(&want);
  ExpectSameOptions(want, outcome.options);
}

// The case's name becomes the suffix of the test's name, such as
// Lines/LineRuleTest.LogRecordAndWarnings/cr_lf.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineRuleTest, testing::ValuesIn(kLineCases),
    [](const testing::TestParamInfo<LineCase>& info) {
      return std::string(info.param.name);
    });

// ---------------------------------------------------------------------------
// Every key sets its own field and logs its own label.

struct KeyCase {
  const char* key;
  const char* label;
  // The integer field the key sets whenever no real form applies.
  int32_t ConversionOptions::*field;
  float ConversionOptions::*real_field;  // set while fileType is 2
  double ConversionOptions::*rate_field = nullptr;  // a rate's real form, always set
};

// One entry for each key read as a number; AXES, the layout keys and FEATURESET have tests of
// their own. Entries with four members leave rate_field null through its default member
// initializer.
const KeyCase kKeyCases[] = {
    {"FILETYPE", "FileType", &ConversionOptions::fileType, nullptr},
    {"SEQNOINDEX", "SeqnoIndex", &ConversionOptions::seqnoIndex, nullptr},
    {"RESAMPLECOUNT", "ResampleCount", &ConversionOptions::resampleCount,
     nullptr},
    {"ACCSCALINGFACTOR", "AccScalingFactor",
     &ConversionOptions::accScalingFactor,
     &ConversionOptions::accScalingFactorReal},
    {"GYROSCALINGFACTOR", "GyroScalingFactor",
     &ConversionOptions::gyroScalingFactor,
     &ConversionOptions::gyroScalingFactorReal},
    {"SKIPDATACOUNT", "SkipDataCount", &ConversionOptions::skipDataCount,
     nullptr},
    {"SAMPLINGFREQUENCY", "SamplingFrequency",
     &ConversionOptions::samplingFrequency, nullptr,
     &ConversionOptions::samplingFrequencyReal},
    {"CUTOFFFREQUENCY", "CutOffFrequency", &ConversionOptions::cutOffFrequency,
     nullptr},
    {"FALLSTARTTHRESHOLD", "FallStartThreshold",
     &ConversionOptions::fallStartThreshold, nullptr},
    {"RMSDIFFOUT", "RmsDiffOut", &ConversionOptions::rmsDiffOut, nullptr},
    {"POSTUREDIFFOUT", "PostureDiffOut", &ConversionOptions::postureDiffOut,
     nullptr},
    {"ROLLPITCHCOMPENSATION", "RollPitchCompensation",
     &ConversionOptions::rollPitchCompensation, nullptr},
    {"FULLRANGE", "FullRange", &ConversionOptions::fullRange, nullptr},
    {"ATTITUDEFREQUENCY", "AttitudeFrequency",
     &ConversionOptions::attitudeFrequency, nullptr,
     &ConversionOptions::attitudeFrequencyReal},
    {"SKIPLEADINGBLANKS", "SkipLeadingBlanks",
     &ConversionOptions::skipLeadingBlanks, nullptr},
    {"NOLEADINGCOLUMN", "NoLeadingColumn", &ConversionOptions::noLeadingColumn,
     nullptr},
    {"TXTRECORDINGS", "TxtRecordings", &ConversionOptions::txtRecordings,
     nullptr},
};

// The options after `field` has been read from a file.
ConversionOptions WithKeyRead(ConversionOptions want,
                              int32_t ConversionOptions::*field) {
  // Reading ATTITUDEFREQUENCY also marks it as set; it is the only key in the table for which this
  // helper adds a flag.
  if (field == &ConversionOptions::attitudeFrequency) {
    want.attitudeFrequencySet = true;
  }
  return want;
}

class KeyTest : public ConfigFileTest,
                public testing::WithParamInterface<KeyCase> {};

// A whole value: every key logs "7" without a warning, and a rate holds 7 in both forms.
TEST_P(KeyTest, IntegerValue) {
  const KeyCase& c = GetParam();
  const std::string path = Write(std::string(c.key) + " 7\n");
  const Outcome outcome = Load(path);
  EXPECT_EQ(Log(path, "  +" + std::string(c.label) + " : 7\n"), outcome.out);
  EXPECT_EQ("", outcome.err);
  ConversionOptions want = WithKeyRead(Defaults(), c.field);
  want.*(c.field) = 7;
  if (c.rate_field != nullptr) want.*(c.rate_field) = 7.0;
  ExpectSameOptions(want, outcome.options);
}

// Under FILETYPE 2 only the two factors switch to their real field and a three-decimal log,
// leaving the integer field at its default; every other key still logs and stores a whole 7.
TEST_P(KeyTest, ValueUnderFileType2) {
  const KeyCase& c = GetParam();
  const std::string path = Write("FILETYPE 2\n" + std::string(c.key) + " 7\n");
  const Outcome outcome = Load(path);
  ConversionOptions want = WithKeyRead(Defaults(), c.field);
  want.fileType = 2;
  std::string values = "  +FileType : 2\n  +" + std::string(c.label);
  if (c.real_field != nullptr) {
    want.*(c.real_field) = 7.0f;
    values += " : 7.000\n";
  } else {
    want.*(c.field) = 7;
    values += " : 7\n";
  }
  if (c.rate_field != nullptr) want.*(c.rate_field) = 7.0;
  EXPECT_EQ(Log(path, values), outcome.out);
  EXPECT_EQ("", outcome.err);
  ExpectSameOptions(want, outcome.options);
}

// Under FEATURESET 2 the two rates take real values, logged as read; every
// other key still reads a whole number (the factors one too, without
// FILETYPE 2), and says that it drops the decimals.
TEST_P(KeyTest, ValueUnderFeatureSet2) {
  // Without FILETYPE 2 every key, the factors too, stores the whole 7; the rates also store 7.5 in
  // their real form and log it as read, without the warning the other keys give.
  const KeyCase& c = GetParam();
  const std::string path = Write("FEATURESET 2\n" + std::string(c.key) + " 7.5\n");
  const Outcome outcome = Load(path);
  ConversionOptions want = WithKeyRead(Defaults(), c.field);
  want.featureSet = 2;
  want.*(c.field) = 7;
  std::string values = "  +FeatureSet : 2\n  +" + std::string(c.label);
  if (c.rate_field != nullptr) {
    want.*(c.rate_field) = 7.5;
    values += " : 7.5\n";
    EXPECT_EQ("", outcome.err);
  } else {
    values += " : 7\n";
    EXPECT_EQ(Warnings(path, {"2: value \"7.5\" of key \"" + std::string(c.key) +
                                  "\" has characters after its number; 7 is used"}),
              outcome.err);
  }
  EXPECT_EQ(Log(path, values), outcome.out);
  ExpectSameOptions(want, outcome.options);
}

// Each test is named after its key, such as Keys/KeyTest.IntegerValue/FILETYPE.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.key);
                         });

// ---------------------------------------------------------------------------
// AXES, the one key whose value is text: the 24 proper rotations are taken
// and logged in their canonical form; anything else is warned about and
// leaves the previous value.

struct AxesCase {
  const char* value;
  const char* canonical;  // null: refused
  // The expected map for a taken value: for each output axis the index of its source axis (x 0, y
  // 1, z 2) and its sign; "+x-z+y" gives sources {0, 2, 1} and signs {1, -1, 1}.
  AxisMap map;
};

// A value is a rotation when its letters are a permutation and the signs keep handedness: an odd
// permutation needs an odd number of minus signs, an even one an even number. "-y+x+z" is odd with
// one minus and is taken; "+y+x+z" is odd with none and is refused.
const AxesCase kAxesCases[] = {
    {"+x+y+z", "+x+y+z", {{0, 1, 2}, {1, 1, 1}}},
    {"xyz", "+x+y+z", {{0, 1, 2}, {1, 1, 1}}},
    {"+x-z+y", "+x-z+y", {{0, 2, 1}, {1, -1, 1}}},
    {"+X-Z+Y", "+x-z+y", {{0, 2, 1}, {1, -1, 1}}},
    {"-x-y+z", "-x-y+z", {{0, 1, 2}, {-1, -1, 1}}},  // half a turn about z
    {"yzx", "+y+z+x", {{1, 2, 0}, {1, 1, 1}}},       // an even permutation
    {"-y+x+z", "-y+x+z", {{1, 0, 2}, {-1, 1, 1}}},   // a quarter turn about z
    {"-x-y-z", nullptr, {}},                          // a mirror image
    {"+y+x+z", nullptr, {}},                          // a swap alone mirrors
    {"+x+x+z", nullptr, {}},                          // an axis twice
    {"+x+y", nullptr, {}},                            // two terms
    {"+x+y+z+", nullptr, {}},                         // a sign left over
    {"+x+y+w", nullptr, {}},
    {"++x+y+z", nullptr, {}},
    {"1", nullptr, {}},
};

// Each case rewrites test.cnf and loads it from the defaults again, so the cases do not see each
// other.
TEST_F(ConfigFileTest, Axes) {
  for (const AxesCase& c : kAxesCases) {
    // A valid value first, so that a refused one shows it stays.
    const std::string path =
        Write("AXES -y+x+z\nAXES " + std::string(c.value) + "\n");
    const Outcome outcome = Load(path);
    ConversionOptions want = Defaults();
    // A refused second line leaves the first line's map, sources {1, 0, 2} and signs {-1, 1, 1}.
    want.axes = c.canonical ? c.map : AxisMap{{1, 0, 2}, {-1, 1, 1}};
    std::string log = "  +Axes : -y+x+z\n";
    if (c.canonical) log += "  +Axes : " + std::string(c.canonical) + "\n";
    EXPECT_EQ(Log(path, log), outcome.out) << c.value;
    if (c.canonical) {
      EXPECT_EQ("", outcome.err) << c.value;
    } else {
      EXPECT_EQ(Warnings(path, {"2: value \"" + std::string(c.value) +
                                    "\" of key \"AXES\" is not a rotation of "
                                    "the axes (three terms such as +x-z+y: a "
                                    "sign and x, y or z, each letter once, no "
                                    "mirror image); line ignored"}),
                outcome.err)
          << c.value;
    }
    ExpectSameOptions(want, outcome.options);
  }
}

// The keys of tables of other layouts: each value logged in its canonical
// form, or warned about with what the key takes, leaving the setting as it
// was.
TEST_F(ConfigFileTest, LayoutKeys) {
  struct Case {
    const char* line;
    const char* log;   // null: refused
    const char* takes;  // what the warning says the key takes
    void (*apply)(ConversionOptions*);
  };
  // Where apply does nothing yet a log is expected (SEPARATOR , and TIMECOLUMN 0), the value is
  // logged although the record still equals Defaults(). GAPLIMIT takes signed exponent forms but
  // refuses -0, a value as large as 2e9 and any trailing text.
  const Case cases[] = {
      {"SEPARATOR ;", "Separator : ;", nullptr, [](ConversionOptions* o) { o->separator = ';'; }},
      {"separator Tab", "Separator : tab", nullptr, [](ConversionOptions* o) { o->separator = '\t'; }},
      {"SEPARATOR blanks", "Separator : blanks", nullptr, [](ConversionOptions* o) { o->separator = ' '; }},
      {"SEPARATOR |", "Separator : |", nullptr, [](ConversionOptions* o) { o->separator = '|'; }},
      {"SEPARATOR ,", "Separator : ,", nullptr, [](ConversionOptions*) {}},
      {"SEPARATOR :", nullptr, "a separator (\",\", \";\", \"|\", tab or blanks)", nullptr},
      {"ACCCOLUMNS 3,4,5", "AccColumns : 3,4,5", nullptr,
       [](ConversionOptions* o) { o->accColumns[0] = 3, o->accColumns[1] = 4, o->accColumns[2] = 5; }},
      {"GYROCOLUMNS 9,8,7", "GyroColumns : 9,8,7", nullptr,
       [](ConversionOptions* o) { o->gyroColumns[0] = 9, o->gyroColumns[1] = 8, o->gyroColumns[2] = 7; }},
      {"ACCCOLUMNS 3,4", nullptr, "three different column numbers (1 and up) for x, y and z, such as 3,4,5", nullptr},
      {"ACCCOLUMNS 3,3,5", nullptr, "three different column numbers (1 and up) for x, y and z, such as 3,4,5", nullptr},
      {"ACCCOLUMNS 0,1,2", nullptr, "three different column numbers (1 and up) for x, y and z, such as 3,4,5", nullptr},
      {"GYROCOLUMNS 3,4,x", nullptr, "three different column numbers (1 and up) for x, y and z, such as 3,4,5", nullptr},
      {"TIMECOLUMN 1", "TimeColumn : 1", nullptr, [](ConversionOptions* o) { o->timeColumn = 1; }},
      {"TIMECOLUMN 0", "TimeColumn : 0", nullptr, [](ConversionOptions*) {}},
      {"TIMECOLUMN -1", nullptr, "a column number (1 and up, or 0 for none)", nullptr},
      {"TIMECOLUMN 1.5", nullptr, "a column number (1 and up, or 0 for none)", nullptr},
      {"TIMEUNIT ms", "TimeUnit : ms", nullptr,
       [](ConversionOptions* o) { o->timeUnit = 1e-3, o->timeUnitName = "ms"; }},
      {"TIMEUNIT NS", "TimeUnit : ns", nullptr,
       [](ConversionOptions* o) { o->timeUnit = 1e-9, o->timeUnitName = "ns"; }},
      {"TIMEUNIT us", "TimeUnit : us", nullptr,
       [](ConversionOptions* o) { o->timeUnit = 1e-6, o->timeUnitName = "us"; }},
      {"TIMEUNIT min", nullptr, "a unit of time (s, ms, us or ns)", nullptr},
      {"GAPLIMIT 0.25", "GapLimit : 0.25", nullptr, [](ConversionOptions* o) { o->gapLimit = 0.25; }},
      {"GAPLIMIT -1", nullptr, "a time in seconds (0 or more; 0 for five row periods)", nullptr},
      {"GAPLIMIT 1s", nullptr, "a time in seconds (0 or more; 0 for five row periods)", nullptr},
      {"GAPLIMIT 1e-3", "GapLimit : 0.001", nullptr, [](ConversionOptions* o) { o->gapLimit = 1e-3; }},
      {"GAPLIMIT +2.5E+1", "GapLimit : 25", nullptr, [](ConversionOptions* o) { o->gapLimit = 25; }},
      {"GAPLIMIT 1.2.3", nullptr, "a time in seconds (0 or more; 0 for five row periods)", nullptr},
      {"GAPLIMIT 1e", nullptr, "a time in seconds (0 or more; 0 for five row periods)", nullptr},
      {"GAPLIMIT 1+1", nullptr, "a time in seconds (0 or more; 0 for five row periods)", nullptr},
      {"GAPLIMIT -0", nullptr, "a time in seconds (0 or more; 0 for five row periods)", nullptr},
      {"GAPLIMIT 2e9", nullptr, "a time in seconds (0 or more; 0 for five row periods)", nullptr},
      {"GYROFILE _acc_=_gyro_", "GyroFile : _acc_=_gyro_", nullptr,
       [](ConversionOptions* o) { o->gyroFileFrom = "_acc_", o->gyroFileTo = "_gyro_"; }},
      {"GYROFILE accelerometer/=gyroscope/", "GyroFile : accelerometer/=gyroscope/", nullptr,
       [](ConversionOptions* o) { o->gyroFileFrom = "accelerometer/", o->gyroFileTo = "gyroscope/"; }},
      {"GYROFILE _acc_", nullptr,
       "a part of the recording's path and what replaces it for the angular rate's file, such as _acc_=_gyro_", nullptr},
      {"GYROFILE =_gyro_", nullptr,
       "a part of the recording's path and what replaces it for the angular rate's file, such as _acc_=_gyro_", nullptr},
      {"GYROFILE _a_=_a_", nullptr,
       "a part of the recording's path and what replaces it for the angular rate's file, such as _acc_=_gyro_", nullptr},
      {"ACCROWS 6=0,7=2", "AccRows : 6=0,7=2", nullptr,
       [](ConversionOptions* o) { o->accRows = {{6, "0"}, {7, "2"}}; }},
      {"GYROROWS 1=gyro", "GyroRows : 1=gyro", nullptr, [](ConversionOptions* o) { o->gyroRows = {{1, "gyro"}}; }},
      {"ACCROWS 6=0,6=1", nullptr, "a list of columns and the values they hold, such as 6=0,7=2", nullptr},
      {"ACCROWS 6=", nullptr, "a list of columns and the values they hold, such as 6=0,7=2", nullptr},
      {"ACCROWS 6", nullptr, "a list of columns and the values they hold, such as 6=0,7=2", nullptr},
      {"DATRECORDINGS 1", "DatRecordings : 1", nullptr, [](ConversionOptions* o) { o->datRecordings = 1; }},
  };
  for (const Case& c : cases) {
    // Every line ends in CR LF, so each value also shows that the CR never becomes part of it:
    // "TIMEUNIT ms" must not read as "ms\r".
    const std::string path = Write(std::string(c.line) + "\r\n");
    const Outcome outcome = Load(path);
    ConversionOptions want = Defaults();
    if (c.apply) c.apply(&want);
    // A refused value logs nothing, leaving only the header and closing lines.
    EXPECT_EQ(Log(path, c.log ? "  +" + std::string(c.log) + "\n" : ""), outcome.out) << c.line;
    if (c.log) {
      EXPECT_EQ("", outcome.err) << c.line;
    } else {
      // The warning is rebuilt from the case: the key is what stands before the first blank and
      // the value what follows it, so "GYROFILE _a_=_a_" gives key "GYROFILE" and value "_a_=_a_".
      const std::string line = c.line;
      const size_t space = line.find(' ');
      EXPECT_EQ(Warnings(path, {"1: value \"" + line.substr(space + 1) + "\" of key \"" + line.substr(0, space) +
                                    "\" is not " + c.takes + "; line ignored"}),
                outcome.err)
          << c.line;
    }
    ExpectSameOptions(want, outcome.options);
  }
}

// The values of the table keys are quoted in a warning as every other
// value is (tab, CR, quote and backslash spelled out), and the texts their
// log shows spell out control characters as a warning does.
TEST_F(ConfigFileTest, LayoutKeyValuesQuotedAndLoggedLikeEveryOther) {
  // A refused SEPARATOR value holding a quote, a tab and a backslash, then two taken values with
  // control characters; "\x01" "a" is written as two literals because a hexadecimal escape would
  // otherwise take the following "a" as another digit.
  const std::string path = Write("SEPARATOR \"x\ty\\\nGYROFILE \x01" "a=b\nACCROWS 6=\x7f,7=2\n");
  const Outcome outcome = Load(path);
  // The log spells the control characters out while the record, below, holds the raw bytes.
  EXPECT_EQ(Log(path, "  +GyroFile : \\x01a=b\n  +AccRows : 6=\\x7f,7=2\n"), outcome.out);
  EXPECT_EQ(Warnings(path, {"1: value \"\\\"x\\ty\\\\\" of key \"SEPARATOR\" is not a separator (\",\", \";\", "
                            "\"|\", tab or blanks); line ignored"}),
            outcome.err);
  ConversionOptions want = Defaults();
  want.gyroFileFrom = "\x01" "a";
  want.gyroFileTo = "b";
  want.accRows = {{6, "\x7f"}, {7, "2"}};
  ExpectSameOptions(want, outcome.options);
}

// FEATURESET: 1 or 2; anything else is warned about and the set in force
// stays.
TEST_F(ConfigFileTest, FeatureSet) {
  struct Case {
    const char* value;
    int32_t set;  // 0: refused
  };
  const Case cases[] = {{"1", 1}, {"2", 2}, {"3", 0}, {"0", 0}, {"-1", 0}, {"2x", 0}, {"two", 0}, {"", 0}};
  for (const Case& c : cases) {
    // The first line sets 2, so a refused value shows that 2 stays rather than the default. For
    // the empty value the line is "featureset \n", whose value is empty and refused; the warning
    // quotes the key as typed, in lower case.
    const std::string path = Write("FEATURESET 2\nfeatureset " + std::string(c.value) + "\n");
    const Outcome outcome = Load(path);
    ConversionOptions want = Defaults();
    want.featureSet = c.set != 0 ? c.set : 2;
    std::string log = "  +FeatureSet : 2\n";
    if (c.set != 0) log += "  +FeatureSet : " + std::to_string(c.set) + "\n";
    EXPECT_EQ(Log(path, log), outcome.out) << c.value;
    if (c.set != 0) {
      EXPECT_EQ("", outcome.err) << c.value;
    } else {
      EXPECT_EQ(Warnings(path, {"2: value \"" + std::string(c.value) +
                                    "\" of key \"featureset\" is not a feature set (1 or 2); 2 stays"}),
                outcome.err)
          << c.value;
    }
    ExpectSameOptions(want, outcome.options);
  }
}

// Tries all 48 combinations of letter order and signs, each in a folder of its own, and counts a
// value as taken when "+Axes" appears in its log; standard error is captured only to keep the
// warnings out of the test's output.
TEST(AxesTest, ExactlyTheTwentyFourRotationsAreTaken) {
  // Every sign and letter combination: 6 permutations x 8 sign patterns, of
  // which half are rotations.
  int taken = 0;
  const char* letters[] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
  for (const char* perm : letters) {
    for (int signs = 0; signs < 8; ++signs) {
      std::string value;
      for (int i = 0; i < 3; ++i) {
        // Bit i of signs chooses the sign of term i: signs 5, binary 101, with "xyz" gives
        // "-x+y-z".
        value += (signs >> i) & 1 ? '-' : '+';
        value += perm[i];
      }
      TempFolder folder;
      const fs::path path = folder.path() / "axes.cnf";
      WriteFile(path, "AXES " + value + "\n");
      ConversionOptions options = Defaults();
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      LoadConfigFile(path.string(), &options);
      const std::string out = testing::internal::GetCapturedStdout();
      testing::internal::GetCapturedStderr();
      taken += out.find("+Axes") != std::string::npos;
    }
  }
  EXPECT_EQ(24, taken);
}

TEST_F(ConfigFileTest, AttitudeFrequencyNotAboveZeroIsWarnedAbout) {
  // Each value is logged as its whole reading ("abc" as 0), and the no-rate warning is searched
  // for rather than compared, since "abc" also draws a not-a-number warning. The estimator then
  // steps 0.02 s.
  for (const char* value : {"0", "-5", "abc"}) {
    const std::string path = Write("ATTITUDEFREQUENCY " + std::string(value) + "\n");
    const Outcome outcome = Load(path);
    const std::string read = std::string(value) == "abc" ? "0" : value;
    EXPECT_EQ(Log(path, "  +AttitudeFrequency : " + read + "\n"), outcome.out);
    EXPECT_NE(outcome.err.find(":1: key \"ATTITUDEFREQUENCY\" is " + read +
                               ", not a rate; roll, pitch and yaw assume 50 rows per second"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(0.02, AttitudeStep(outcome.options));
  }
}

TEST(AttitudeStepTest, IsOneOverTheRate) {
  ConversionOptions options = Defaults();
  // Compared exactly: the step for the default rate must be the very double 0.02, which is also
  // what 1.0 / 50.0 gives.
  EXPECT_EQ(0.02, AttitudeStep(options));  // the same double as ever
  options.attitudeFrequency = 200;
  EXPECT_EQ(0.005, AttitudeStep(options));
  options.attitudeFrequency = 3;
  EXPECT_EQ(1.0 / 3.0, AttitudeStep(options));
}

// The research feature set steps by the real rate, the first set by the
// whole one beside it.
TEST(AttitudeStepTest, FollowsTheFeatureSetsFormOfTheRate) {
  ConversionOptions options = Defaults();
  options.attitudeFrequency = 102;
  options.attitudeFrequencyReal = 102.4;
  // Under feature set 1 the whole 102 is used although the real form holds 102.4; changing
  // featureSet switches to the real form without touching either field, and a real rate of 0.5
  // counts as no rate, giving 0.02.
  EXPECT_EQ(1.0 / 102.0, AttitudeStep(options));
  options.featureSet = 2;
  EXPECT_EQ(1.0 / 102.4, AttitudeStep(options));
  options.attitudeFrequencyReal = 200.0;
  EXPECT_EQ(0.005, AttitudeStep(options));
  options.attitudeFrequencyReal = 0.5;  // no rate
  EXPECT_EQ(0.02, AttitudeStep(options));
}

// ---------------------------------------------------------------------------
// Integer conversion, through the SAMPLINGFREQUENCY key.

struct IntegerCase {
  std::string text;
  int32_t value;
  bool is_number;
  bool trailing = false;  // characters after the number: warned about
};

TEST_F(ConfigFileTest, IntegerConversion) {
  // Out of the 32-bit range a value saturates to INT32_MAX or INT32_MIN without a warning. "1e3"
  // reads 1 and "0x1A" reads 0, the rest counting as trailing characters; ".5", "+-1" and "--1"
  // are no numbers, since a digit must follow at most one sign.
  const IntegerCase cases[] = {
      {"100", 100, true},
      {"+100", 100, true},
      {"-100", -100, true},
      {"007", 7, true},
      {"12abc", 12, true, true},
      {"2.5", 2, true, true},
      {"1e3", 1, true, true},
      {"0x1A", 0, true, true},
      {"\t42", 42, true},
      {"2147483647", INT32_MAX, true},
      {"2147483648", INT32_MAX, true},
      {"99999999999999999999999999", INT32_MAX, true},
      {"-2147483648", INT32_MIN, true},
      {"-2147483649", INT32_MIN, true},
      {"-99999999999999999999999999", INT32_MIN, true},
      {"abc", 0, false},
      {"-", 0, false},
      {"+-1", 0, false},
      {"--1", 0, false},
      {".5", 0, false},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE("value \"" + c.text + "\"");
    const std::string path = Write("SAMPLINGFREQUENCY " + c.text + "\n");
    const Outcome outcome = Load(path);
    EXPECT_EQ(Log(path, "  +SamplingFrequency : " + std::to_string(c.value) +
                            "\n"),
              outcome.out);
    EXPECT_EQ(c.value, outcome.options.samplingFrequency);
    // A warning appears exactly when the text is no number or has characters after the number;
    // saturated values print none.
    EXPECT_EQ(!c.is_number || c.trailing, !outcome.err.empty()) << outcome.err;
    if (c.trailing) {
      EXPECT_NE(outcome.err.find(" has characters after its number; " + std::to_string(c.value) + " is used"),
                std::string::npos)
          << outcome.err;
    }
  }
}

// ---------------------------------------------------------------------------
// Real conversion and rounding to float, through ACCSCALINGFACTOR after
// FILETYPE 2.

struct RealCase {
  std::string text;
  float value;
  std::string logged;
  bool is_number;
  bool warned = false;  // a number, with characters after it or beyond the float range
};

TEST_F(ConfigFileTest, RealConversion) {
  const float kLargest = std::numeric_limits<float>::max();
  const std::string kLargestLogged =
      "340282346638528859811704183484516925440.000";
  // Values beyond the float range round as IEEE does: 3.40282356e38 rounds down to the largest
  // float, and the midpoint between that float and 2^128 ties to even, which is infinity.
  // Underflow gives a zero of the value's sign without a warning.
  const RealCase cases[] = {
      {"0.7", 0.7f, "0.700", true},
      {"+1.5", 1.5f, "1.500", true},
      {"-2e1", -20.0f, "-20.000", true},
      {"1E2", 100.0f, "100.000", true},
      {".5", 0.5f, "0.500", true},
      {"-.5", -0.5f, "-0.500", true},
      {"5.", 5.0f, "5.000", true},
      {"2.5e", 2.5f, "2.500", true, true},
      {"2.5e+", 2.5f, "2.500", true, true},
      {"1.5,7", 1.5f, "1.500", true, true},
      {"\t2", 2.0f, "2.000", true},
      // The log shows the stored float, not the double it came from
      // (as doubles, 0.0025 would show 0.003 and 0.0065 would show 0.006).
      {"0.0025", 0.0025f, "0.002", true},
      {"0.0065", 0.0065f, "0.007", true},
      // Decimal only: a hexadecimal prefix stops after the 0.
      {"0x1A", 0.0f, "0.000", true, true},
      {"inf", 0.0f, "0.000", false},
      {"-inf", 0.0f, "0.000", false},
      {"infinity", 0.0f, "0.000", false},
      {"nan", 0.0f, "0.000", false},
      {"+-1", 0.0f, "0.000", false},
      {".", 0.0f, "0.000", false},
      {"e5", 0.0f, "0.000", false},
      // Beyond the float range: IEEE rounding to the nearest float.
      {"1e39", kInfinity, "inf", true, true},
      {"-1e39", -kInfinity, "-inf", true, true},
      {"3.4028235e38", kLargest, kLargestLogged, true},
      {"3.40282356e38", kLargest, kLargestLogged, true},
      {"-3.40282356e38", -kLargest, "-" + kLargestLogged, true},
      {"340282356779733661637539395458142568448", kInfinity, "inf", true, true},
      {"3.4028236e38", kInfinity, "inf", true, true},
      // Beyond the double range.
      {"1e400", kInfinity, "inf", true, true},
      {"-1e400", -kInfinity, "-inf", true, true},
      {"0.000000001e400", kInfinity, "inf", true, true},
      {"1e-400", 0.0f, "0.000", true},
      {"-1e-400", -0.0f, "-0.000", true},
      {"100000e-330", 0.0f, "0.000", true},
      {"1e-50", 0.0f, "0.000", true},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE("value \"" + c.text + "\"");
    const std::string path =
        Write("FILETYPE 2\nACCSCALINGFACTOR " + c.text + "\n");
    const Outcome outcome = Load(path);
    EXPECT_EQ(Log(path, "  +FileType : 2\n  +AccScalingFactor : " + c.logged +
                            "\n"),
              outcome.out);
    EXPECT_EQ(std::bit_cast<uint32_t>(c.value),
              std::bit_cast<uint32_t>(outcome.options.accScalingFactorReal))
        << outcome.options.accScalingFactorReal;
    // The integer factor stays at its default of 1, since under FILETYPE 2 only the real field is
    // written.
    EXPECT_EQ(1, outcome.options.accScalingFactor);
    EXPECT_EQ(!c.is_number || c.warned, !outcome.err.empty()) << outcome.err;
  }
}

// Switches the numeric locale to one with a decimal comma; a conversion that followed the locale
// would read "1.5" as 1 and "1,5" as 1.5. The test skips when no such locale is installed.
TEST_F(ConfigFileTest, RealConversionIgnoresLocale) {
  const char* const kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE",
                                       "German_Germany.1252"};
  const char* chosen = nullptr;
  for (const char* name : kCommaLocales) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma";
  const std::string point = Write("FILETYPE 2\nACCSCALINGFACTOR 1.5\n", "a.cnf");
  const std::string comma = Write("FILETYPE 2\nGYROSCALINGFACTOR 1,5\n", "b.cnf");
  const Outcome with_point = Load(point);
  const Outcome with_comma = Load(comma);
  // Set back to "C" straight after the two loads, so the locale does not leak into later tests
  // whatever the expectations find.
  std::setlocale(LC_NUMERIC, "C");
  // Under the comma locale "1.5" still reads 1.5 and "1,5" stops at the comma as 1, both as under
  // the C locale.
  EXPECT_EQ(1.5f, with_point.options.accScalingFactorReal) << chosen;
  EXPECT_EQ(1.0f, with_comma.options.gyroScalingFactorReal) << chosen;
}

// ---------------------------------------------------------------------------
// The rates, SAMPLINGFREQUENCY and ATTITUDEFREQUENCY: both forms stored from
// the same text; logged and judged as whole numbers under FEATURESET 1 (as
// they always were) and as real numbers under FEATURESET 2.

struct RealRateCase {
  std::string text;
  std::string logged;
  double real;
  int32_t whole;
  std::string warning;  // after "2: ", empty: none
};

TEST_F(ConfigFileTest, RealRateConversion) {
  // The log shows the shortest text that reads back to the same double, in %g style, so "100.0"
  // logs "100" and "1e-9" logs "1e-09". "-0" logs "0" and must store +0 by its bits; out-of-range
  // values saturate to the 32-bit limits in both forms.
  const RealRateCase cases[] = {
      {"102.4", "102.4", 102.4, 102, ""},
      {"25.6", "25.6", 25.6, 25, ""},
      {"12.5", "12.5", 12.5, 12, ""},
      {"+33.333333", "33.333333", 33.333333, 33, ""},
      {"0.1", "0.1", 0.1, 0, ""},  // the shortest text that reads back
      {"1.0000000000000002", "1.0000000000000002", 1.0000000000000002, 1, ""},
      {"100", "100", 100.0, 100, ""},
      {"100.0", "100", 100.0, 100, ""},
      {"1e2", "100", 100.0, 1, ""},
      {".5", "0.5", 0.5, 0, ""},
      {"-2.5", "-2.5", -2.5, -2, ""},
      {"-0", "0", 0.0, 0, ""},  // a zero has no sign
      {"0.0001", "0.0001", 0.0001, 0, ""},
      {"1e-9", "1e-09", 1e-9, 1, ""},
      // Saturated to the 32-bit range, as whole numbers are.
      {"99999999999", "2147483647", 2147483647.0, INT32_MAX, ""},
      {"1e400", "2147483647", 2147483647.0, 1, ""},
      {"-1e400", "-2147483648", -2147483648.0, -1, ""},
      {"102.4Hz", "102.4", 102.4, 102,
       "value \"102.4Hz\" of key \"SAMPLINGFREQUENCY\" has characters after its number; 102.4 is used"},
      {"102,4", "102", 102.0, 102,
       "value \"102,4\" of key \"SAMPLINGFREQUENCY\" has characters after its number; 102 is used"},
      {"fast", "0", 0.0, 0, "value \"fast\" of key \"SAMPLINGFREQUENCY\" is not a number; 0 is used"},
  };
  for (const RealRateCase& c : cases) {
    SCOPED_TRACE("value \"" + c.text + "\"");
    const std::string path = Write("FEATURESET 2\nSAMPLINGFREQUENCY " + c.text + "\n");
    const Outcome outcome = Load(path);
    EXPECT_EQ(Log(path, "  +FeatureSet : 2\n  +SamplingFrequency : " + c.logged + "\n"), outcome.out);
    EXPECT_EQ(Warnings(path, c.warning.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{"2: " + c.warning}),
              outcome.err);
    ConversionOptions want = Defaults();
    want.featureSet = 2;
    // The whole form is read from the same text by the integer rules, so it is not always the real
    // one truncated: "1e2" gives 1 beside 100.0, and "1e400" gives 1 beside 2147483647.0.
    want.samplingFrequency = c.whole;
    want.samplingFrequencyReal = c.real;
    ExpectSameOptions(want, outcome.options);
  }
}

// Under FEATURESET 2 an attitude rate below 1 is no rate, as 0 or less is
// under 1: warned about, and the estimator steps 1/50 s.
TEST_F(ConfigFileTest, AttitudeFrequencyBelowOneIsNoRateUnderFeatureSet2) {
  const struct {
    const char* value;
    const char* logged;
    double step;  // 0: warned about, 0.02
  } cases[] = {{"0.5", "0.5", 0}, {"0", "0", 0}, {"-5", "-5", 0}, {"abc", "0", 0},
               {"0.999", "0.999", 0}, {"1", "1", 1.0}, {"1.5", "1.5", 1.0 / 1.5}, {"102.4", "102.4", 1.0 / 102.4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string path = Write("FEATURESET 2\nATTITUDEFREQUENCY " + std::string(c.value) + "\n");
    const Outcome outcome = Load(path);
    EXPECT_EQ(Log(path, "  +FeatureSet : 2\n  +AttitudeFrequency : " + std::string(c.logged) + "\n"), outcome.out);
    const std::string noRate = ":2: key \"ATTITUDEFREQUENCY\" is " + std::string(c.logged) +
                               ", not a rate; roll, pitch and yaw assume 50 rows per second";
    // The no-rate warning appears exactly for values below 1, 0.999 included; 1 is already a rate.
    EXPECT_EQ(c.step == 0, outcome.err.find(noRate) != std::string::npos) << outcome.err;
    // The flag is set whenever the key was read, even when its value is no rate.
    EXPECT_TRUE(outcome.options.attitudeFrequencySet);
    EXPECT_EQ(c.step == 0 ? 0.02 : c.step, AttitudeStep(outcome.options));
  }
}

// Files read one after another as LoadConfigFiles reads them, noting the
// rate lines, then the rates settled: the whole log and every warning.
Outcome LoadAndSettle(const std::vector<std::string>& paths) {
  // Reads the files into one record as LoadConfigFiles does, then settles; SettleRates must come
  // last, since it decides by the feature set in force once every file is read.
  Outcome outcome;
  ConversionOptions options = Defaults();
  RateLines rates;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  outcome.status = 0;
  // The statuses are OR-ed, so the total stays 0 only when every file returned 0.
  for (const std::string& path : paths) outcome.status |= LoadConfigFile(path, &options, &rates);
  SettleRates(rates, options);
  outcome.out = testing::internal::GetCapturedStdout();
  outcome.err = testing::internal::GetCapturedStderr();
  outcome.options = options;
  return outcome;
}

// Whatever the order of the lines, the rates used are those of the feature
// set in force at the end, and the log ends with them: a rate line read
// under the other set is logged again after the files, and a warning at
// its line says which value is used.  Without FEATURESET 2, nothing of it.
TEST_F(ConfigFileTest, RatesFollowTheFeatureSetInForceAtTheEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // a.cnf, b.cnf, ...
    std::vector<std::string> logs;   // the values logged, one per file
    std::string settled;             // the log after the files
    std::vector<std::string> warnings;  // "<file>:<line>: <text>"
    double sampling, attitude;          // the real forms
    int32_t samplingWhole, attitudeWhole;
    int32_t featureSet;
  };
  // The no-rate warning for a whole reading of 0, as a line like ATTITUDEFREQUENCY 0.5 gives under
  // feature set 1.
  const std::string noRate = "key \"ATTITUDEFREQUENCY\" is 0, not a rate; roll, pitch and yaw assume 50 rows per second";
  // In "research set after the rates" the lines are first read as whole 102 and 12 with
  // trailing-character warnings; settling logs 102.4 and 12.5 again after the files, ended by a
  // blank line, with a second warning at each line. Whole rates such as 100 read alike in both
  // forms, so nothing is settled.
  const Case cases[] = {
      {"first set: whole numbers, as always",
       {"SAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 25.6\n"},
       {"  +SamplingFrequency : 102\n  +AttitudeFrequency : 25\n"},
       "",
       {"a.cnf:1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" has characters after its number; 102 is used",
        "a.cnf:2: value \"25.6\" of key \"ATTITUDEFREQUENCY\" has characters after its number; 25 is used"},
       102.4, 25.6, 102, 25, 1},
      {"research set before the rates",
       {"FEATURESET 2\nSAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 102.4\n"},
       {"  +FeatureSet : 2\n  +SamplingFrequency : 102.4\n  +AttitudeFrequency : 102.4\n"},
       "",
       {},
       102.4, 102.4, 102, 102, 2},
      {"research set after the rates",
       {"SAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 12.5\nFEATURESET 2\n"},
       {"  +SamplingFrequency : 102\n  +AttitudeFrequency : 12\n  +FeatureSet : 2\n"},
       "  +SamplingFrequency : 102.4\n  +AttitudeFrequency : 12.5\n\n",
       {"a.cnf:1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" has characters after its number; 102 is used",
        "a.cnf:2: value \"12.5\" of key \"ATTITUDEFREQUENCY\" has characters after its number; 12 is used",
        "a.cnf:1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" is read as a real number under FEATURESET 2; "
        "102.4 is used",
        "a.cnf:2: value \"12.5\" of key \"ATTITUDEFREQUENCY\" is read as a real number under FEATURESET 2; "
        "12.5 is used"},
       102.4, 12.5, 102, 12, 2},
      {"research set in a later file",
       {"samplingfrequency 25.6\n", "FEATURESET 2\n"},
       {"  +SamplingFrequency : 25\n", "  +FeatureSet : 2\n"},
       "  +SamplingFrequency : 25.6\n\n",
       {"a.cnf:1: value \"25.6\" of key \"samplingfrequency\" has characters after its number; 25 is used",
        "a.cnf:1: value \"25.6\" of key \"samplingfrequency\" is read as a real number under FEATURESET 2; "
        "25.6 is used"},
       25.6, 50.0, 25, 50, 2},
      {"research set after whole rates: nothing to set right",
       {"SAMPLINGFREQUENCY 100\nATTITUDEFREQUENCY 100\n", "FEATURESET 2\n"},
       {"  +SamplingFrequency : 100\n  +AttitudeFrequency : 100\n", "  +FeatureSet : 2\n"},
       "",
       {},
       100.0, 100.0, 100, 100, 2},
      {"a rate line after the research set is the one used",
       {"SAMPLINGFREQUENCY 102.4\nFEATURESET 2\nSAMPLINGFREQUENCY 25.6\n"},
       {"  +SamplingFrequency : 102\n  +FeatureSet : 2\n  +SamplingFrequency : 25.6\n"},
       "",
       {"a.cnf:1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" has characters after its number; 102 is used"},
       25.6, 50.0, 25, 50, 2},
      {"an attitude rate below 1 is no rate in either form",
       {"ATTITUDEFREQUENCY 0.5\n", "FEATURESET 2\n"},
       {"  +AttitudeFrequency : 0\n", "  +FeatureSet : 2\n"},
       "  +AttitudeFrequency : 0.5\n\n",
       {"a.cnf:1: " + noRate,
        "a.cnf:1: value \"0.5\" of key \"ATTITUDEFREQUENCY\" has characters after its number; 0 is used",
        "a.cnf:1: value \"0.5\" of key \"ATTITUDEFREQUENCY\" is read as a real number under FEATURESET 2; 0.5 is "
        "used",
        "a.cnf:1: key \"ATTITUDEFREQUENCY\" is 0.5, not a rate; roll, pitch and yaw assume 50 rows per second"},
       50.0, 0.5, 50, 0, 2},
      {"back to the first set after the rates",
       {"FEATURESET 2\nSAMPLINGFREQUENCY 25.6\nATTITUDEFREQUENCY 1.5\n", "FEATURESET 1\n"},
       {"  +FeatureSet : 2\n  +SamplingFrequency : 25.6\n  +AttitudeFrequency : 1.5\n", "  +FeatureSet : 1\n"},
       "  +SamplingFrequency : 25\n  +AttitudeFrequency : 1\n\n",
       {"a.cnf:2: value \"25.6\" of key \"SAMPLINGFREQUENCY\" is read as a whole number under FEATURESET 1; 25 is used",
        "a.cnf:3: value \"1.5\" of key \"ATTITUDEFREQUENCY\" is read as a whole number under FEATURESET 1; 1 is used"},
       25.6, 1.5, 25, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths;
    std::string log;
    for (size_t i = 0; i < c.files.size(); ++i) {
      // The files are named a.cnf, b.cnf and so on by their index, so the warnings in the table
      // can name them briefly.
      paths.push_back(Write(c.files[i], std::string(1, static_cast<char>('a' + i)) + ".cnf"));
      log += Log(paths.back(), c.logs[i]);
    }
    const Outcome outcome = LoadAndSettle(paths);
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ(log + c.settled, outcome.out);
    std::string warnings;
    for (const std::string& w : c.warnings) {
      // Puts the folder before the file name and keeps everything from the first colon on:
      // "a.cnf:1: ..." becomes "brelvik: warning: <folder>/a.cnf:1: ...".
      warnings += "brelvik: warning: " + (folder_.path() / w.substr(0, w.find(':'))).string() + w.substr(w.find(':')) +
                  "\n";
    }
    EXPECT_EQ(warnings, outcome.err);
    ConversionOptions want = Defaults();
    want.samplingFrequency = c.samplingWhole;
    want.samplingFrequencyReal = c.sampling;
    want.attitudeFrequency = c.attitudeWhole;
    want.attitudeFrequencyReal = c.attitude;
    // The set flag is expected exactly when either form differs from the default 50, which matches
    // the cases with an ATTITUDEFREQUENCY line because none of them sets 50.
    want.attitudeFrequencySet = c.attitude != 50.0 || c.attitudeWhole != 50;
    want.featureSet = c.featureSet;
    ExpectSameOptions(want, outcome.options);
  }
}

// ---------------------------------------------------------------------------
// Warnings name the file and the line; comments and blank lines never warn.

TEST_F(ConfigFileTest, WarningsNameFileAndLine) {
  const std::string path = Write(
      "# settings for the lab\n"        // 1
      "\n"                              // 2
      "FILETYPE 2\n"                    // 3
      "SAMPLINGRATE 100\n"              // 4
      "CUTOFFFREQUENCY\t4\n"            // 5
      "SAMPLINGFREQUENCY fifty\n"       // 6
      "   \n"                           // 7
      " # indented remark\n"            // 8
      "ACCSCALINGFACTOR inf\n"          // 9
      "#ACCSCALINGFACTOR\n"             // 10
      "ROLLPITCHCOMPENSATION 1\n"       // 11
      "RMSDIFFOUT \"0\"\n");            // 12
  const Outcome outcome = Load(path);
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(Log(path,
                "  +FileType : 2\n"
                "  +SamplingFrequency : 0\n"
                "  +AccScalingFactor : 0.000\n"
                "  +RollPitchCompensation : 1\n"
                "  +RmsDiffOut : 0\n"),
            outcome.out);
  EXPECT_EQ(
      Warnings(path,
               {"4: unknown key \"SAMPLINGRATE\"; line ignored",
                "5: key \"CUTOFFFREQUENCY\\t4\" without a value (a key and its "
                "value are separated by spaces); line ignored",
                "6: value \"fifty\" of key \"SAMPLINGFREQUENCY\" is not a "
                "number; 0 is used",
                "8: unknown key \"#\"; line ignored",
                "9: value \"inf\" of key \"ACCSCALINGFACTOR\" is not a number; "
                "0 is used",
                "12: value \"\\\"0\\\"\" of key \"RMSDIFFOUT\" is not a number; "
                "0 is used"}),
      outcome.err);
}

// ---------------------------------------------------------------------------
// Files that cannot be opened or read.

TEST_F(ConfigFileTest, MissingFileIsSilent) {
  // A standard file that does not exist is skipped with -1 and no output, leaving the record
  // untouched.
  const std::string path = (folder_.path() / "absent.cnf").string();
  const Outcome outcome = Load(path);
  EXPECT_EQ(-1, outcome.status);
  EXPECT_EQ("", outcome.out);
  EXPECT_EQ("", outcome.err);
  ExpectSameOptions(Defaults(), outcome.options);
}

TEST_F(ConfigFileTest, DirectoryIsWarnedAbout) {
  // A directory bearing the standard file's name is skipped with -1 like a missing file, but
  // warned about, and nothing is logged.
  const fs::path directory = folder_.path() / "brelvik.cnf";
  fs::create_directory(directory);
  const Outcome outcome = Load(directory.string());
  EXPECT_EQ(-1, outcome.status);
  EXPECT_EQ("", outcome.out);
  EXPECT_EQ("brelvik: warning: " + directory.string() +
                ": is a directory, not a configuration file; skipped\n",
            outcome.err);
}

#if !defined(_WIN32)
// Settings that exist but cannot be read are a failure (-2): running on the
// defaults instead would convert every file silently wrong.
TEST_F(ConfigFileTest, UnreadableFileIsAFailure) {
  const std::string path = Write("FILETYPE 2\n");
  // With every permission removed, a probe open still succeeds for a user the system lets past
  // permissions; the test then skips rather than fail.
  ASSERT_EQ(0, chmod(path.c_str(), 0));
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
    GTEST_SKIP() << "permissions are not enforced for this user (the program test runs it as nobody)";
  }
  const Outcome outcome = Load(path);
  EXPECT_EQ(-2, outcome.status);
  EXPECT_EQ("", outcome.out);
  // Only the prefix is compared, since the reason in brackets is the system's error text.
  const std::string prefix = "brelvik: " + path + ": cannot be read (";
  EXPECT_EQ(prefix, outcome.err.substr(0, prefix.size())) << outcome.err;
  ExpectSameOptions(Defaults(), outcome.options);
}
#endif

#if defined(__linux__)
// Reading the start of a process's own memory fails with an input/output
// error, which stands in for a failing disk.
TEST_F(ConfigFileTest, ReadErrorIsAFailure) {
  const std::string path = "/proc/self/mem";
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "cannot open " << path;
  }
  const Outcome outcome = Load(path);
  EXPECT_EQ(-2, outcome.status);
  EXPECT_EQ(Log(path, ""), outcome.out);
  const std::string prefix = "brelvik: " + path + ":1: read error (";
  EXPECT_EQ(prefix, outcome.err.substr(0, prefix.size())) << outcome.err;
}
#endif

// A read error part way through, put in place of the disk: the lines before
// it are applied, the failure names the line the error cut, and the rest is
// not read.  Runs the same for every user.
TEST_F(ConfigFileTest, InjectedReadErrorKeepsTheLinesBeforeIt) {
  std::string content = "SAMPLINGFREQUENCY 100\n";
  while (content.size() < 70000) content += "# padding to reach past the first read\n";
  // The number of lines before the CUTOFFFREQUENCY line, which must be left unread.
  const size_t complete = static_cast<size_t>(std::count(content.begin(), content.end(), '\n'));
  content += "CUTOFFFREQUENCY 9\n";
  const std::string path = Write(content);
  testutil::FaultFileSystem faulty;
  // Reads of this path are to fail with EIO once 65536 bytes have been read.
  faulty.read = {EIO, path};
  faulty.readBudget = 65536;
  const Outcome outcome = Load(path);
  EXPECT_EQ(-2, outcome.status);
  EXPECT_EQ(100, outcome.options.samplingFrequency);
  EXPECT_EQ(Defaults().cutOffFrequency, outcome.options.cutOffFrequency);
  EXPECT_EQ(Log(path, "  +SamplingFrequency : 100\n"), outcome.out);
  // The lines wholly within the first 64 KiB were read; the error cuts the next.
  size_t before = 0;
  // Counts the line feeds in the first 65536 bytes, which are the lines read whole; the failure
  // names the next one, before + 1. The check below makes sure the cut comes before the
  // CUTOFFFREQUENCY line.
  for (size_t i = 0; i < 65536; ++i) before += content[i] == '\n';
  EXPECT_LT(before, complete);
  EXPECT_EQ("brelvik: " + path + ":" + std::to_string(before + 1) +
                ": read error (Input/output error); nothing is converted\n",
            outcome.err);
}

TEST_F(ConfigFileTest, InjectedOpenErrorIsAFailure) {
  const std::string path = Write("SAMPLINGFREQUENCY 100\n");
  testutil::FaultFileSystem faulty;
  // Opening this path fails with EACCES; since the file is never opened, no log header is written.
  faulty.open = {EACCES, path};
  const Outcome outcome = Load(path);
  EXPECT_EQ(-2, outcome.status);
  EXPECT_EQ("", outcome.out);
  EXPECT_EQ("brelvik: " + path + ": cannot be read (Permission denied); nothing is converted\n", outcome.err);
}

// ---------------------------------------------------------------------------
// The record carries over from file to file.

TEST_F(ConfigFileTest, SecondFileBuildsOnTheFirst) {
  const std::string first =
      Write("FILETYPE 2\nSAMPLINGFREQUENCY 100\nCUTOFFFREQUENCY 4\n", "a.cnf");
  const std::string second =
      Write("ACCSCALINGFACTOR 0.25\nCUTOFFFREQUENCY 8\n", "b.cnf");
  const Outcome one = Load(first);
  // Starting the second load from the first one's record chains them as LoadConfigFiles does:
  // ACCSCALINGFACTOR 0.25 is read as real because FILETYPE 2 came from the first file.
  const Outcome two = Load(second, one.options);
  EXPECT_EQ(Log(second, "  +AccScalingFactor : 0.250\n  +CutOffFrequency : 8\n"),
            two.out);
  ConversionOptions want = Defaults();
  want.fileType = 2;
  want.samplingFrequency = 100;
  want.samplingFrequencyReal = 100;
  want.cutOffFrequency = 8;
  want.accScalingFactorReal = 0.25f;
  ExpectSameOptions(want, two.options);
}

TEST_F(ConfigFileTest, PathLoggedAsPassed) {
  Write("SEQNOINDEX 3\n", "x.cnf");
  fs::create_directory(folder_.path() / "sub");
  // The path goes through "sub/.." and is logged exactly as passed, neither normalised nor
  // resolved.
  const std::string path = (folder_.path() / "sub" / ".." / "x.cnf").string();
  const Outcome outcome = Load(path);
  EXPECT_EQ(Log(path, "  +SeqnoIndex : 3\n"), outcome.out);
}

// ---------------------------------------------------------------------------
// LoadConfigFiles: the file beside the executable, then brelvik.cnf in the
// working directory.

class ConfigFilesTest : public ConfigFileTest {
 protected:
  // Finds the test program's own path; skips when a file beside it already exists, so the test
  // never overwrites or removes a file it did not write; then moves into the temporary folder so
  // that "brelvik.cnf" in the working directory is the test's own.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(platform::ExecutablePath(&executable_, &error)) << error;
    beside_ = ConfigPathBesideExecutable(executable_);
    if (fs::exists(beside_)) {
      GTEST_SKIP() << beside_ << " already exists";
    }
    previous_directory_ = fs::current_path();
    fs::current_path(folder_.path());
  }
  // Runs before the members are destroyed, so the working directory is left before TempFolder
  // removes it.
  void TearDown() override {
    // Empty when SetUp skipped before saving the directory, in which case it was never changed.
    if (!previous_directory_.empty()) fs::current_path(previous_directory_);
    if (wrote_beside_) fs::remove(beside_);
  }

  // Whether the file beside the executable could be written; the folder of
  // the executable may not be writable for this user.
  bool WriteBeside(const std::string& content) {
    std::ofstream out(beside_, std::ios::binary);
    if (!out) return false;
    // Set as soon as the file is opened, so even a file whose writing failed is removed in
    // TearDown.
    wrote_beside_ = true;
    out << content;
    out.close();
    return out.good();
  }

  Outcome LoadBoth() {
    Outcome outcome;
    ConversionOptions options = Defaults();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    outcome.status = LoadConfigFiles(&options);
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.options = options;
    return outcome;
  }

  std::string executable_;
  std::string beside_;
  fs::path previous_directory_;
  bool wrote_beside_ = false;
};

// One test for all three situations, in sequence: the file beside the
// executable is shared by every process of this program, so tests run side
// by side must not each create it.
TEST_F(ConfigFilesTest, BesideExecutableFirstThenWorkingDirectory) {
  {
    SCOPED_TRACE("neither file");
    const Outcome outcome = LoadBoth();
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.out);
    EXPECT_EQ("", outcome.err);
    ExpectSameOptions(Defaults(), outcome.options);
  }
  // A relative path, so it lands in the temporary folder that SetUp made the working directory;
  // the log names it as "brelvik.cnf" too.
  WriteFile("brelvik.cnf", "CUTOFFFREQUENCY 8\nGYROSCALINGFACTOR 0.5\n");
  {
    SCOPED_TRACE("working directory only");
    const Outcome outcome = LoadBoth();
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ(Log("brelvik.cnf",
                  "  +CutOffFrequency : 8\n  +GyroScalingFactor : 0\n"),
              outcome.out);
    // Read as an integer without FILETYPE 2: the ".5" is said to be dropped.
    EXPECT_EQ("brelvik: warning: brelvik.cnf:2: value \"0.5\" of key \"GYROSCALINGFACTOR\" has characters after "
              "its number; 0 is used\n",
              outcome.err);
  }
  // The executable's folder may not be writable; the test then stops after its first two steps.
  if (!WriteBeside("FILETYPE 2\nSAMPLINGFREQUENCY 100\nCUTOFFFREQUENCY 4\n")) {
    GTEST_SKIP() << "cannot write " << beside_;
  }
  {
    SCOPED_TRACE("both files");
    const Outcome outcome = LoadBoth();
    EXPECT_EQ(0, outcome.status);
    // The file beside the executable is read first, so CUTOFFFREQUENCY 8 from the working
    // directory wins over 4, and GYROSCALINGFACTOR 0.5 is read as real because FILETYPE 2 carried
    // over.
    EXPECT_EQ(Log(beside_,
                  "  +FileType : 2\n  +SamplingFrequency : 100\n"
                  "  +CutOffFrequency : 4\n") +
                  Log("brelvik.cnf",
                      "  +CutOffFrequency : 8\n  +GyroScalingFactor : 0.500\n"),
              outcome.out);
    EXPECT_EQ("", outcome.err);
    ConversionOptions want = Defaults();
    want.fileType = 2;
    want.samplingFrequency = 100;
    want.samplingFrequencyReal = 100;
    want.cutOffFrequency = 8;
    want.gyroScalingFactorReal = 0.5f;
    ExpectSameOptions(want, outcome.options);
  }
}

// ---------------------------------------------------------------------------
// The name of the configuration file beside the executable.

TEST(ConfigPathBesideExecutableTest, NameRule) {
  const struct {
    std::string exe;
    std::string config;
  } cases[] = {
      {"/usr/local/bin/brelvik", "/usr/local/bin/brelvik.cnf"},
      {"brelvik", "brelvik.cnf"},
      {"brelvik.exe", "brelvik.cnf"},
      {"BRELVIK.EXE", "BRELVIK.cnf"},
      {"a.Exe", "a.cnf"},
      {"C:\\Program Files\\brelvik\\brelvik.exe",
       "C:\\Program Files\\brelvik\\brelvik.cnf"},
      {"/opt/tools.exe/brelvik", "/opt/tools.exe/brelvik.cnf"},
      {"brelvikexe", "brelvikexe.cnf"},
      {"brelvik.exe.old", "brelvik.exe.old.cnf"},
      {"brelvik.ex", "brelvik.ex.cnf"},
      {"exe", "exe.cnf"},
      {".exe", ".cnf"},
  };
  // Only a final ".exe", in any case, is replaced by "cnf", and the rest of the name keeps its
  // case; ".exe" in a folder name, inside the name or without its dot leaves the name whole, with
  // ".cnf" appended.
  for (const auto& c : cases) {
    EXPECT_EQ(c.config, ConfigPathBesideExecutable(c.exe)) << c.exe;
  }
}

// ---------------------------------------------------------------------------
// The platform function behind it.

TEST(ExecutablePathTest, NamesThisTestProgram) {
  std::string path;
  std::string error;
  ASSERT_TRUE(platform::ExecutablePath(&path, &error)) << error;
  const fs::path executable(path);
  EXPECT_TRUE(executable.is_absolute()) << path;
  EXPECT_TRUE(fs::is_regular_file(executable)) << path;
  // The stem drops a final extension, so the expectation holds for "config_test" and
  // "config_test.exe" alike.
  EXPECT_EQ("config_test", executable.stem().string()) << path;
}

#if !defined(_WIN32)
// Shares the temporary folder of ConfigFileTest for links.
class ReadSymbolicLinkTest : public ConfigFileTest {};

// Targets around the first buffer size and far beyond it.
TEST_F(ReadSymbolicLinkTest, TargetOfAnyLength) {
  // Each target is letters with a "/" at every tenth character; a symbolic link need not point at
  // anything that exists, so no target is created.
  for (const std::size_t length : {1u, 255u, 256u, 257u, 511u, 512u, 3000u}) {
    std::string target;
    for (std::size_t i = 0; i < length; ++i) {
      target += (i % 10 == 9) ? '/' : static_cast<char>('a' + i % 10);
    }
    const fs::path link =
        folder_.path() / ("link" + std::to_string(length));
    fs::create_symlink(target, link);
    std::string read;
    std::string error;
    ASSERT_TRUE(platform::ReadSymbolicLink(link.string(), &read, &error))
        << error;
    EXPECT_EQ(target, read) << "length " << length;
  }
}

TEST_F(ReadSymbolicLinkTest, Failures) {
  const std::string absent = (folder_.path() / "absent").string();
  const std::string plain = Write("not a link\n");
  for (const std::string& link : {absent, plain}) {
    // Starts as "stale" so the test sees the output cleared on failure; the error must name the
    // path given.
    std::string read = "stale";
    std::string error;
    EXPECT_FALSE(platform::ReadSymbolicLink(link, &read, &error)) << link;
    EXPECT_EQ("", read);
    EXPECT_NE(std::string::npos, error.find(link)) << error;
  }
}
#endif

}  // namespace
