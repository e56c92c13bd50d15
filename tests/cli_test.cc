// The program as a user runs it: output names, refused names, the two-name
// form, exit statuses and what reaches stdout and stderr.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/run_program.h"
#include "tests/test_util.h"

namespace {

using testutil::Lines;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::RunResult;
using testutil::TempDir;
using testutil::WriteFile;
namespace fs = std::filesystem;

const char kRecording[] = "seqno,ax,ay,az,gx,gy,gz\n1,0,0,8192,0,0,0\n2,0,0,8192,0,0,0\n";

// A data set of the given number of records, its first record at offset.
std::string DataSet(int records, uint32_t offset = 24) {
  // The explicit length of 20 keeps the three trailing NUL bytes; a constructor taking only the
  // pointer would stop at the first NUL and leave the header short.
  std::string s("QK DataSet V1.0.0\0\0\0", 20);
  // The offset goes in as four bytes, lowest first: 24 gives 0x18,0,0,0, so the first record
  // starts right after the 24-byte header. 0x80000000 gives 0,0,0,0x80.
  for (int i = 0; i < 4; ++i) s += static_cast<char>((offset >> (8 * i)) & 0xff);
  // Each record is 12 bytes, and the explicit length keeps its NULs. DataSet(3) is 20 + 4 + 3 * 12
  // = 60 bytes, the size the past-the-end message quotes.
  for (int i = 0; i < records; ++i) s += std::string("\x01\0\x02\0\0\x20\0\0\0\0\0\0", 12);
  return s;
}

// Every test gets a fresh temporary folder. Run uses that folder as the working directory, so each
// relative name in the arguments, and the brelvik.cnf a test writes there, resolves inside it.
class CliTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args) { return RunProgram(BRELVIK_PROGRAM, args, dir_.path()); }
  TempDir dir_;
};

// With one name, the output goes in the input's folder as its stem plus _JUX.csv. The stdout line
// repeats both names as given. The three lines are the header plus one per recording row.
TEST_F(CliTest, OneNameWritesTheFeatureFileBesideIt) {
  fs::create_directory(dir_.path() / "data");
  WriteFile(dir_.path() / "data" / "walk01.csv", kRecording);
  RunResult r = Run({"data/walk01.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "data/walk01.csv -> data/walk01_JUX.csv\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(ReadFile(dir_.path() / "data" / "walk01_JUX.csv")).size(), 3u);
}

// The second name is used as it stands, even without the _JUX suffix, and no default feature file
// is made beside the input.
TEST_F(CliTest, TwoNamesWriteWhateverOutputIsGiven) {
  WriteFile(dir_.path() / "walk01.csv", kRecording);
  RunResult r = Run({"walk01.csv", "out.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "walk01.csv -> out.txt\n");
  EXPECT_EQ(Lines(ReadFile(dir_.path() / "out.txt")).size(), 3u);
  EXPECT_FALSE(fs::exists(dir_.path() / "walk01_JUX.csv"));
}

// A _JUX.csv input is refused even when an output is named. The status is 2, x.csv is never
// created, and the feature file is left byte for byte.
TEST_F(CliTest, FeatureFileNameIsRefused) {
  WriteFile(dir_.path() / "walk01_JUX.csv", kRecording);
  const std::string before = ReadFile(dir_.path() / "walk01_JUX.csv");
  RunResult r = Run({"walk01_JUX.csv", "x.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("walk01_JUX.csv"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("feature file"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_.path() / "x.csv"));
  EXPECT_EQ(ReadFile(dir_.path() / "walk01_JUX.csv"), before);
}

TEST_F(CliTest, DataSetsNamedWithoutADotEndingGetAFeatureFileEach) {
  // Under FILETYPE 4 any named file is a data set: data_001 and data_002
  // must not share data_JUX.csv.
  WriteFile(dir_.path() / "brelvik.cnf", "FILETYPE 4\n");
  // One record and two records give feature files of 2 and 3 lines. The different counts show that
  // each file came from its own data set.
  WriteFile(dir_.path() / "data_001", DataSet(1));
  WriteFile(dir_.path() / "data_002", DataSet(2));
  for (const char* name : {"data_001", "data_002"}) {
    RunResult r = Run({name});
    EXPECT_EQ(r.status, 0) << r.err;
    // The leading newline makes the match start a line. It also requires earlier output, here the
    // configuration log that brelvik.cnf produces.
    EXPECT_NE(r.out.find(std::string("\n") + name + " -> " + name + "_JUX.csv\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Lines(ReadFile(dir_.path() / "data_001_JUX.csv")).size(), 2u);
  EXPECT_EQ(Lines(ReadFile(dir_.path() / "data_002_JUX.csv")).size(), 3u);
  EXPECT_FALSE(fs::exists(dir_.path() / "data_JUX.csv"));
}

// A rerun over an unreadable data set fails before writing, so the feature file from the good run
// survives unchanged.
TEST_F(CliTest, DataSetWhoseFirstRecordLiesPastItsEndKeepsThePreviousFeatureFile) {
  WriteFile(dir_.path() / "walk01.bin", DataSet(3));
  RunResult first = Run({"walk01.bin"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string previous = ReadFile(dir_.path() / "walk01_JUX.csv");
  // Three records give a header plus three rows.
  ASSERT_EQ(Lines(previous).size(), 4u);
  struct Case {
    uint32_t offset;
    const char* shown;
  };
  // The expected text shows 0x80000000 as the unsigned 2147483648, so the offset must be read as
  // unsigned.
  for (const Case& c : {Case{1000, "1000"}, Case{0x80000000u, "2147483648"}}) {
    WriteFile(dir_.path() / "walk01.bin", DataSet(3, c.offset));
    RunResult r = Run({"walk01.bin"});
    EXPECT_EQ(r.status, 2) << c.shown;
    EXPECT_EQ(r.out, "") << c.shown;
    // 60 bytes is 20 + 4 + 3 * 12. The file size stays the same for both offsets, because only the
    // offset field changes.
    EXPECT_EQ(r.err, std::string("brelvik: walk01.bin: not a data set: its first record would lie at offset ") +
                         c.shown + ", past its end (60 bytes)\n");
    EXPECT_EQ(ReadFile(dir_.path() / "walk01_JUX.csv"), previous) << c.shown;
  }
}

// The usage text is expected after every usage error's reason, and at the start of --help output.
const char kUsage[] =
    "Usage: brelvik <csv_file> [<jux_file>]\n"
    "       brelvik <file_selector>\n"
    "       brelvik -r [<file_selector>]\n";

// A usage error: why, then the usage, on stderr; status 1; the
// configuration is not read and nothing is converted.
TEST_F(CliTest, UsageErrorsSayWhyWithoutReadingConfiguration) {
  // With a configuration present, any reading of it would print the LoadConfigFile log. The empty
  // stdout in every case therefore proves it was not read.
  WriteFile(dir_.path() / "brelvik.cnf", "FILETYPE 2\n");
  WriteFile(dir_.path() / "walk01.csv", kRecording);
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{}, "no recording named"},
      {{"a", "b", "c"},
       "3 names given, where one recording and its output, or one selector, are taken; quote a selector with "
       "wildcards ('*.csv') so that the shell passes it whole instead of the files it matches"},
      {{"-r", "*.csv", "*.bin"},
       "2 names after -r, which takes at most one selector; quote a selector with wildcards ('*.csv') so that the "
       "shell passes it whole"},
      {{"--bogus"},
       "unknown option '--bogus' (brelvik --help lists the options; a file whose name begins with '-' is named "
       "after '--' or as ./--bogus)"},
      {{"--", "walk01.csv", "-out.csv"}, "the output '-out.csv' begins with '-'; name it as ./-out.csv if that is meant"},
      {{"-"}, "standard input ('-') is read only with an output named: brelvik - out_JUX.csv"},
      {{"-j", "0", "walk01.csv"}, "option '-j' takes a number of conversions at once from 1 to 256, not '0'"},
      {{"walk01.csv", "--config"}, "option '--config' needs a value"},
  };
  // Each case must give exit status 1, nothing on stdout, and stderr of exactly "brelvik: ", the
  // reason, a newline, then the usage.
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.reason;
    EXPECT_EQ(r.out, "") << c.reason;
    EXPECT_EQ(r.err, "brelvik: " + std::string(c.reason) + "\n" + kUsage);
  }
  // No case converted anything, though walk01.csv exists and several cases name it.
  EXPECT_FALSE(fs::exists(dir_.path() / "walk01_JUX.csv"));
}

TEST_F(CliTest, HelpAndVersion) {
  WriteFile(dir_.path() / "brelvik.cnf", "FILETYPE 2\n");
  // Anywhere on the line, and nothing is converted (no file named --help).
  WriteFile(dir_.path() / "walk01.csv", kRecording);
  // The third list puts --help after a file name: help still wins wherever it stands.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, std::vector<std::string>{"--help"},
                                               std::vector<std::string>{"walk01.csv", "--help"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 0);
    // rfind at position 0 finds a match only at the very start, so this checks that stdout begins
    // with the usage.
    EXPECT_EQ(r.out.rfind(kUsage, 0), 0u) << r.out;
    for (const char* text : {"-q, --quiet", "--config FILE", "--profile NAME", "--strict", "--list", "-j N",
                             "--summary FILE", "--version", "/etc/brelvik.cnf", "man brelvik"}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(r.err, "");
  }
  // --help must not have been taken as an output name.
  EXPECT_FALSE(fs::exists(dir_.path() / "--help"));
  EXPECT_FALSE(fs::exists(dir_.path() / "walk01_JUX.csv"));
  RunResult v = Run({"--version"});
  EXPECT_EQ(v.status, 0);
  // BRELVIK_VERSION is pasted as a string literal, so the line must match the built version
  // exactly.
  EXPECT_EQ(v.out, "brelvik " BRELVIK_VERSION "\n");
}

// These failures come after argument parsing, so they use status 2 rather than 1.
TEST_F(CliTest, FailuresAreReportedWithTheFileAndStatus2) {
  WriteFile(dir_.path() / "walk01.dat", kRecording);
  struct Case {
    std::vector<std::string> args;
    const char* stderrText;
  };
  // walk01.dat holds valid CSV but is still not a recording by its name. walk01.CSV differs from a
  // real file only in case and is not found.
  const Case cases[] = {
      {{"walk01.dat"}, "brelvik: walk01.dat: not a recording"},
      {{"missing.csv"}, "brelvik: missing.csv: no such file, and no recording matches it as a selector"},
      {{"walk01_JUX.csv"}, "brelvik: walk01_JUX.csv: is a feature file"},
      {{"walk01.CSV"}, "brelvik: walk01.CSV: no such file, and no recording matches it as a selector"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    // Only the start of stderr is compared, so text after the message is allowed.
    EXPECT_EQ(r.err.rfind(c.stderrText, 0), 0u) << r.err;
  }
  // None of the failing names left a feature file behind.
  EXPECT_FALSE(fs::exists(dir_.path() / "walk01_JUX.csv"));
}

// The program copied into a folder of its own, with a configuration beside it.
class ConfigurationTest : public CliTest {
 protected:
  // The program is copied into bin, so the configuration beside it is bin/brelvik.cnf, which the
  // log names as program_ + ".cnf". The recording goes in work, the usual working directory.
  void SetUp() override {
    fs::create_directory(dir_.path() / "bin");
    fs::create_directory(dir_.path() / "work");
    program_ = (dir_.path() / "bin" / "brelvik").string();
    fs::copy_file(BRELVIK_PROGRAM, program_);
    WriteFile(dir_.path() / "work" / "walk01.csv", kRecording);
  }
  // RunIn runs the copy rather than BRELVIK_PROGRAM, from a working directory the test chooses.
  RunResult RunIn(const fs::path& cwd, const std::vector<std::string>& args) {
    return RunProgram(program_, args, cwd);
  }
  std::string program_;
};

// The file beside the program is read first and the working directory's second. RMSDIFFOUT 1 from
// the second wins, which the acc_diff header column confirms.
TEST_F(ConfigurationTest, BothFilesInOrderTheSecondOverriding) {
  WriteFile(dir_.path() / "bin" / "brelvik.cnf", "RMSDIFFOUT 0\nFALLSTARTTHRESHOLD 70\n");
  WriteFile(dir_.path() / "work" / "brelvik.cnf", "RMSDIFFOUT 1\n");
  RunResult r = RunIn(dir_.path() / "work", {"walk01.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "LoadConfigFile : " + program_ + ".cnf\n\n"
                   "  +RmsDiffOut : 0\n"
                   "  +FallStartThreshold : 70\n"
                   "\nLoadConfigFile : Complete.\n\n"
                   "LoadConfigFile : brelvik.cnf\n\n"
                   "  +RmsDiffOut : 1\n"
                   "\nLoadConfigFile : Complete.\n\n"
                   "walk01.csv -> walk01_JUX.csv\n");
  const auto lines = Lines(ReadFile(dir_.path() / "work" / "walk01_JUX.csv"));
  EXPECT_NE(lines.at(0).find("acc_diff"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

// Run from bin, both lookups name the same file, so it is read and logged twice with identical
// blocks.
TEST_F(ConfigurationTest, TheProgramsOwnFolderReadsTheSameFileTwice) {
  WriteFile(dir_.path() / "bin" / "brelvik.cnf", "SEQNOINDEX 1\n");
  fs::copy_file(dir_.path() / "work" / "walk01.csv", dir_.path() / "bin" / "walk01.csv");
  RunResult r = RunIn(dir_.path() / "bin", {"walk01.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string block = "\n  +SeqnoIndex : 1\n\nLoadConfigFile : Complete.\n\n";
  EXPECT_EQ(r.out, "LoadConfigFile : " + program_ + ".cnf\n" + block + "LoadConfigFile : brelvik.cnf\n" + block +
                       "walk01.csv -> walk01_JUX.csv\n");
  // With SEQNOINDEX 1, the first data row starts with "1,", the sequence number of the recording's
  // first row.
  EXPECT_EQ(Lines(ReadFile(dir_.path() / "bin" / "walk01_JUX.csv")).at(1).substr(0, 2), "1,");
}

TEST_F(ConfigurationTest, NoConfigurationMeansNoLogAndTheDefaults) {
  RunResult r = RunIn(dir_.path() / "work", {"walk01.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "walk01.csv -> walk01_JUX.csv\n");
  // The exact first data row under the defaults. Compare the "1," that SEQNOINDEX 1 gives in the
  // test above.
  EXPECT_EQ(Lines(ReadFile(dir_.path() / "work" / "walk01_JUX.csv")).at(1), "0,0,0,8192,0,0,0,23,100,0,0,1,0,-90,0,23,0,0,-90,0");
}

TEST_F(ConfigurationTest, MistakesAreWarnedAboutOnStderrOnly) {
  WriteFile(dir_.path() / "work" / "brelvik.cnf",
            "# settings\n\nSAMPLINGFREQUENCY=100\nCUTOFF 5\nSEQNOINDEX\t1\nFALLSTARTTHRESHOLD x\n");
  RunResult r = RunIn(dir_.path() / "work", {"walk01.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "LoadConfigFile : brelvik.cnf\n\n  +FallStartThreshold : 0\n\nLoadConfigFile : Complete.\n\n"
                   "walk01.csv -> walk01_JUX.csv\n");
  for (const char* where : {"brelvik.cnf:3:", "brelvik.cnf:4:", "brelvik.cnf:5:", "brelvik.cnf:6:"}) {
    EXPECT_NE(r.err.find(where), std::string::npos) << where << "\n" << r.err;
  }
  EXPECT_EQ(r.err.find("brelvik.cnf:1:"), std::string::npos);
  EXPECT_EQ(r.err.find("brelvik.cnf:2:"), std::string::npos);
}

// A negative cut-off stops the conversion with status 2, after its stdout line was printed, and
// leaves no output file.
TEST_F(ConfigurationTest, NegativeCutOffIsRefusedWithAReason) {
  WriteFile(dir_.path() / "work" / "brelvik.cnf", "CUTOFFFREQUENCY -5\n");
  RunResult r = RunIn(dir_.path() / "work", {"walk01.csv"});
  EXPECT_EQ(r.status, 2);
  // The name is tried as a file, then as a selector, which does not try the
  // same file again: one attempt, one report.
  EXPECT_NE(r.out.find("walk01.csv -> walk01_JUX.csv\n"), std::string::npos) << r.out;
  // A "./walk01.csv" line would appear only if the selector pass had tried the same file a second
  // time.
  EXPECT_EQ(r.out.find("./walk01.csv"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "brelvik: walk01.csv: the cut-off frequency -5 Hz is negative; the low-pass filter would be unstable\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "work" / "walk01_JUX.csv"));
}

// Each run converts two recordings through one selector, yet stderr must hold exactly one warning
// or none.
TEST_F(ConfigurationTest, DifferingRatesAreWarnedAboutOncePerRun) {
  struct Case {
    const char* cnf;
    const char* warning;  // empty: none
  };
  const Case cases[] = {
      {"SAMPLINGFREQUENCY 100\n", ""},  // ATTITUDEFREQUENCY not set: as ever
      {"SAMPLINGFREQUENCY 200\nATTITUDEFREQUENCY 200\n", ""},
      {"SAMPLINGFREQUENCY 0\nATTITUDEFREQUENCY 50\n", ""},  // 0 stands for 50
      {"SAMPLINGFREQUENCY 100\nATTITUDEFREQUENCY 50\n",
       "brelvik: warning: the filters are designed for 100 rows per second (SAMPLINGFREQUENCY) but roll, pitch "
       "and yaw assume 50 (ATTITUDEFREQUENCY)\n"},
      // The research feature set compares the real rates, the first set the
      // whole ones.
      {"FEATURESET 2\nSAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 102.4\n", ""},
      {"FEATURESET 2\nSAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 102\n",
       "brelvik: warning: the filters are designed for 102.4 rows per second (SAMPLINGFREQUENCY) but roll, pitch "
       "and yaw assume 102 (ATTITUDEFREQUENCY)\n"},
      {"FEATURESET 2\nSAMPLINGFREQUENCY 0.5\nATTITUDEFREQUENCY 25.6\n",  // below 1 stands for 50
       "brelvik: warning: the filters are designed for 50 rows per second (SAMPLINGFREQUENCY) but roll, pitch "
       "and yaw assume 25.6 (ATTITUDEFREQUENCY)\n"},
      {"SAMPLINGFREQUENCY 102\nATTITUDEFREQUENCY 102.4\n",
       "brelvik: warning: brelvik.cnf:2: value \"102.4\" of key \"ATTITUDEFREQUENCY\" has characters after its "
       "number; 102 is used\n"},
  };
  WriteFile(dir_.path() / "work" / "walk02.csv", kRecording);
  for (const Case& c : cases) {
    WriteFile(dir_.path() / "work" / "brelvik.cnf", c.cnf);
    // Selector matches are named with a "./" prefix, which the stdout check below relies on.
    RunResult r = RunIn(dir_.path() / "work", {"*.csv"});
    EXPECT_EQ(r.status, 0) << c.cnf;
    EXPECT_EQ(r.err, c.warning) << c.cnf;
    // The configuration log must end before the first conversion line.
    EXPECT_NE(r.out.find("LoadConfigFile : Complete.\n\n./walk01.csv -> ./walk01_JUX.csv\n"), std::string::npos)
        << r.out;
  }
}

// Under the first feature set a rate line with decimals reads, logs, warns
// and converts exactly as its whole number always did.
TEST_F(ConfigurationTest, FirstFeatureSetReadsRatesAsWholeNumbers) {
  // 300 rows with varying ax and az, and gz stepping up from row 100, so rate-dependent features
  // would show any difference between the two runs.
  std::string recording = "seqno,ax,ay,az,gx,gy,gz\n";
  for (int i = 0; i < 300; ++i) {
    recording += std::to_string(i) + "," + std::to_string(300 * (i % 7)) + ",0," + std::to_string(8192 - 50 * (i % 9)) +
                 ",0,0," + std::to_string(i < 100 ? 0 : 5898) + "\n";
  }
  // This replaces the two-row recording from SetUp.
  WriteFile(dir_.path() / "work" / "walk01.csv", recording);
  WriteFile(dir_.path() / "work" / "brelvik.cnf", "SAMPLINGFREQUENCY 102\nATTITUDEFREQUENCY 102\n");
  const RunResult whole = RunIn(dir_.path() / "work", {"walk01.csv", "whole_JUX.csv"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  WriteFile(dir_.path() / "work" / "brelvik.cnf", "SAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 102.4\n");
  const RunResult real = RunIn(dir_.path() / "work", {"walk01.csv", "real_JUX.csv"});
  ASSERT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(real.out, "LoadConfigFile : brelvik.cnf\n\n  +SamplingFrequency : 102\n  +AttitudeFrequency : 102\n"
                      "\nLoadConfigFile : Complete.\n\nwalk01.csv -> real_JUX.csv\n");
  EXPECT_EQ(real.err,
            "brelvik: warning: brelvik.cnf:1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" has characters after its "
            "number; 102 is used\n"
            "brelvik: warning: brelvik.cnf:2: value \"102.4\" of key \"ATTITUDEFREQUENCY\" has characters after its "
            "number; 102 is used\n");
  // Under the first feature set, 102.4 must behave exactly like 102, down to every byte of output.
  EXPECT_EQ(ReadFile(dir_.path() / "work" / "real_JUX.csv"), ReadFile(dir_.path() / "work" / "whole_JUX.csv"));
}

// Under the research feature set the rates are real numbers whatever the
// order of the lines: with FEATURESET 2 in the working directory's file,
// after the rates in the file beside the program, the rates are logged and
// warned about as whole numbers where they are read, then logged again
// with the values used after both files, with a warning at each line; the
// time column counts in 102.4 rows per second.
TEST_F(ConfigurationTest, ResearchFeatureSetReadsRatesAsRealNumbersInEitherFile) {
  // These rates are read before FEATURESET 2 is known, so they are first taken as 102 and logged
  // that way.
  WriteFile(dir_.path() / "bin" / "brelvik.cnf", "SAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 102.4\n");
  WriteFile(dir_.path() / "work" / "brelvik.cnf", "FEATURESET 2\n");
  RunResult r = RunIn(dir_.path() / "work", {"walk01.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string beside = program_ + ".cnf";
  EXPECT_EQ(r.out, "LoadConfigFile : " + beside + "\n\n"
                   "  +SamplingFrequency : 102\n"
                   "  +AttitudeFrequency : 102\n"
                   "\nLoadConfigFile : Complete.\n\n"
                   "LoadConfigFile : brelvik.cnf\n\n"
                   "  +FeatureSet : 2\n"
                   "\nLoadConfigFile : Complete.\n\n"
                   "  +SamplingFrequency : 102.4\n"
                   "  +AttitudeFrequency : 102.4\n"
                   "\n"
                   "walk01.csv -> walk01_JUX.csv\n");
  // Each rate line gets two warnings: one when first read as 102, and one when re-read as a real
  // number.
  EXPECT_EQ(r.err, "brelvik: warning: " + beside + ":1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" has characters "
                   "after its number; 102 is used\n"
                   "brelvik: warning: " + beside + ":2: value \"102.4\" of key \"ATTITUDEFREQUENCY\" has characters "
                   "after its number; 102 is used\n"
                   "brelvik: warning: " + beside + ":1: value \"102.4\" of key \"SAMPLINGFREQUENCY\" is read as a "
                   "real number under FEATURESET 2; 102.4 is used\n"
                   "brelvik: warning: " + beside + ":2: value \"102.4\" of key \"ATTITUDEFREQUENCY\" is read as a "
                   "real number under FEATURESET 2; 102.4 is used\n");
  const auto lines = Lines(ReadFile(dir_.path() / "work" / "walk01_JUX.csv"));
  ASSERT_EQ(lines.size(), 3u);
  // lines[2] is the second data row. 1 / 102.4 = 0.009765625, written with six decimals as
  // 0.009766.
  EXPECT_EQ(lines[2].substr(0, 11), "1,0.009766,");  // the second sample, 1 / 102.4 s

  // FEATURESET 2 first: read as real numbers at once, without a word.
  WriteFile(dir_.path() / "bin" / "brelvik.cnf", "FEATURESET 2\n");
  // The same settings in the reverse file order: FEATURESET 2 is known before the rates are read.
  WriteFile(dir_.path() / "work" / "brelvik.cnf", "SAMPLINGFREQUENCY 102.4\nATTITUDEFREQUENCY 102.4\n");
  r = RunIn(dir_.path() / "work", {"walk01.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "LoadConfigFile : " + beside + "\n\n"
                   "  +FeatureSet : 2\n"
                   "\nLoadConfigFile : Complete.\n\n"
                   "LoadConfigFile : brelvik.cnf\n\n"
                   "  +SamplingFrequency : 102.4\n"
                   "  +AttitudeFrequency : 102.4\n"
                   "\nLoadConfigFile : Complete.\n\n"
                   "walk01.csv -> walk01_JUX.csv\n");
  EXPECT_EQ(r.err, "");
  // Both orders must produce the same feature file.
  EXPECT_EQ(Lines(ReadFile(dir_.path() / "work" / "walk01_JUX.csv")), lines);
}

}  // namespace
