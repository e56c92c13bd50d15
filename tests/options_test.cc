// The command line's options as a researcher uses them: a quiet run, a
// configuration or an installed profile named on the line, a strict run, a
// list of what would be converted, standard input, the summary table, the
// counts at the end of a walk, and what near misses of names and keys say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;
using testutil::Lines;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::RunResult;
using testutil::TempDir;
using testutil::WriteFile;

const char kRecording[] = "seqno,ax,ay,az,gx,gy,gz\n1,0,0,8192,0,0,0\n2,0,0,8192,0,0,0\n";

class OptionsTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args) { return RunProgram(BRELVIK_PROGRAM, args, dir_.path()); }
  TempDir dir_;
};

// -q: stdout holds nothing of the log or the progress, so a feature file
// written to standard output is all it holds; stderr is as without it.
TEST_F(OptionsTest, QuietLeavesStandardOutputToTheFeatureFile) {
  WriteFile(dir_.path() / "brelvik.cnf", "FEATURESET 2\n");
  WriteFile(dir_.path() / "walk01.csv", kRecording + std::string("x,1,1,1,1,1,1\n"));
  const RunResult loud = Run({"walk01.csv"});
  const RunResult quiet = Run({"-q", "walk01.csv"});
  EXPECT_NE(loud.out, "");
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, loud.err);
  EXPECT_EQ(quiet.status, 0);
#if !defined(_WIN32)
  const RunResult piped = Run({"--quiet", "walk01.csv", "/dev/stdout"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, ReadFile(dir_.path() / "walk01_JUX.csv"));
#endif
}

// --config and --profile are read after the standard files, in order; one
// that is not there fails the run before anything is converted.
TEST_F(OptionsTest, ConfigurationsAndProfilesNamedOnTheLine) {
  WriteFile(dir_.path() / "walk01.csv", kRecording);
  WriteFile(dir_.path() / "brelvik.cnf", "CUTOFFFREQUENCY 3\n");
  WriteFile(dir_.path() / "a.cnf", "CUTOFFFREQUENCY 4\nFEATURESET 2\n");
  WriteFile(dir_.path() / "b.cnf", "CUTOFFFREQUENCY 6\n");
  const RunResult r = Run({"--config", "a.cnf", "--config=b.cnf", "walk01.csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  const size_t three = r.out.find("+CutOffFrequency : 3"), four = r.out.find("+CutOffFrequency : 4"),
               six = r.out.find("+CutOffFrequency : 6");
  ASSERT_NE(six, std::string::npos) << r.out;
  EXPECT_LT(three, four);
  EXPECT_LT(four, six);
  EXPECT_EQ(ReadFile(dir_.path() / "walk01_JUX.csv").rfind("seqno,time_s,", 0), 0u);  // a.cnf's FEATURESET 2

  const RunResult missing = Run({"--config", "nothere.cnf", "walk01.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("brelvik: nothere.cnf: no such configuration file; nothing is converted"),
            std::string::npos);

  const RunResult list = Run({"--profile", "list"});
  EXPECT_EQ(list.status, 0) << list.err;
  for (const char* name : {"sisfall", "kfall", "mobifall", "umafall", "weda-fall", "fallalld", "smartfallmm"}) {
    EXPECT_NE(("\n" + list.out).find(std::string("\n") + name + " "), std::string::npos) << name << "\n" << list.out;
  }
  const RunResult unknown = Run({"--profile", "sisfal", "walk01.csv"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("brelvik: sisfal: no profile of that name"), std::string::npos) << unknown.err;

  // A profile read by name converts its dataset's layout.
  fs::create_directory(dir_.path() / "SA01");
  WriteFile(dir_.path() / "SA01" / "D01_SA01_R01.txt", "   0,-256,   0,   0,   0,   0,   0,-1024,   0;\r\n"
                                                       "   0,-256,   0,   0,   0,   0,   0,-1024,   0;\r\n");
  fs::remove(dir_.path() / "brelvik.cnf");
  const RunResult profile = Run({"-q", "--profile", "sisfall", "-r", "*.txt"});
  EXPECT_EQ(profile.status, 0) << profile.err;
  const auto rows = Lines(ReadFile(dir_.path() / "SA01" / "D01_SA01_R01_JUX.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].substr(0, 24), "0,0,0,0,-8192,0,0,0,100.");
}

// --strict: any warning of the configuration fails the run, and a
// misspelled key names the key it nearly is.
TEST_F(OptionsTest, StrictRunsFailOnAConfigurationWarning) {
  WriteFile(dir_.path() / "walk01.csv", kRecording);
  WriteFile(dir_.path() / "brelvik.cnf", "SAMPLINGFREQENCY 100\n");
  const RunResult lenient = Run({"-q", "walk01.csv"});
  EXPECT_EQ(lenient.status, 0);
  EXPECT_EQ(lenient.err, "brelvik: warning: brelvik.cnf:1: unknown key \"SAMPLINGFREQENCY\" (did you mean "
                         "SAMPLINGFREQUENCY?); line ignored\n");
  fs::remove(dir_.path() / "walk01_JUX.csv");
  const RunResult strict = Run({"--strict", "-q", "walk01.csv"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_NE(strict.err.find("brelvik: --strict: the configuration gave 1 warning(s); nothing is converted"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_.path() / "walk01_JUX.csv"));
  WriteFile(dir_.path() / "brelvik.cnf", "TOTALLYUNKNOWN 1\n");
  EXPECT_NE(Run({"walk01.csv"}).err.find("unknown key \"TOTALLYUNKNOWN\"; line ignored"), std::string::npos);
}

// --list: the recordings a walk or a name would convert, one a line, and
// no feature file.
TEST_F(OptionsTest, ListConvertsNothing) {
  fs::create_directories(dir_.path() / "a" / "b");
  WriteFile(dir_.path() / "a" / "one.csv", kRecording);
  WriteFile(dir_.path() / "a" / "b" / "two.csv", kRecording);
  WriteFile(dir_.path() / "a" / "notes.txt", "x");
  const RunResult r = Run({"-q", "--list", "-r"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "./a/b/two.csv\n./a/one.csv\n");
  const RunResult one = Run({"-q", "--list", "a/one.csv"});
  EXPECT_EQ(one.out, "a/one.csv\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "a" / "one_JUX.csv"));
  EXPECT_FALSE(fs::exists(dir_.path() / "a" / "b" / "two_JUX.csv"));
}

// Under -q a walk ends with its counts, and names that nearly name
// recordings are counted with what would take them; a named one says so.
TEST_F(OptionsTest, WalkCountsAndNearMisses) {
  WriteFile(dir_.path() / "one.csv", kRecording);
  WriteFile(dir_.path() / "TWO.CSV", kRecording);
  WriteFile(dir_.path() / "three.txt", kRecording);
  WriteFile(dir_.path() / "bad.csv", "1,2\n");
  const RunResult r = Run({"-q", "-r"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("brelvik: 1 converted, 1 failed, 0 warned about, 2 passed over (1 ending in .CSV: endings "
                       "are compared as written; 1 ending in .txt: TXTRECORDINGS 1 reads them)\n"),
            std::string::npos)
      << r.err;
  // Without -q (and stderr no terminal) the walk's stderr is as it always was.
  EXPECT_EQ(Run({"-r"}).err.find("converted,"), std::string::npos);
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"TWO.CSV", "not a recording: the name ends in \".CSV\", and endings are compared as written (\".csv\" would be read)"},
      {"three.txt", "not a recording: TXTRECORDINGS 1 reads names ending in \".txt\" as text recordings"},
  };
  for (const Case& c : cases) {
    const RunResult named = Run({"-q", c.name});
    EXPECT_EQ(named.status, 2);
    EXPECT_NE(named.err.find(c.message), std::string::npos) << named.err;
  }
}

// --summary: one row per recording converted, in the order converted,
// written when the run ends.
TEST_F(OptionsTest, SummaryHasARowPerRecordingConverted) {
  WriteFile(dir_.path() / "a.csv", kRecording);
  WriteFile(dir_.path() / "b.csv", kRecording);
  WriteFile(dir_.path() / "c.csv", "1,2\n");
  const fs::path table = dir_.path().parent_path() / (dir_.path().filename().string() + "_summary.csv");
  const RunResult r = Run({"-q", "--summary", table.string(), "*.csv"});
  EXPECT_EQ(r.status, 2);  // c.csv fails
  const auto lines = Lines(ReadFile(table));
  fs::remove(table);
  ASSERT_EQ(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[0].rfind("input,output,feature_set,rows,", 0), 0u);
  EXPECT_EQ(lines[1].rfind("./a.csv,./a_JUX.csv,1,2,", 0), 0u);
  EXPECT_EQ(lines[2].rfind("./b.csv,./b_JUX.csv,1,2,", 0), 0u);
}

#if !defined(_WIN32)
// "-" reads standard input; its feature file needs a name.
TEST_F(OptionsTest, StandardInputIsARecording) {
  WriteFile(dir_.path() / "walk01.csv", kRecording);
  const std::string command = "cd '" + dir_.path().string() + "' && '" + BRELVIK_PROGRAM +
                              "' -q - from_stdin.csv < walk01.csv 2>err.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(dir_.path() / "err.txt");
  EXPECT_EQ(Run({"-q", "walk01.csv"}).status, 0);
  EXPECT_EQ(ReadFile(dir_.path() / "from_stdin.csv"), ReadFile(dir_.path() / "walk01_JUX.csv"));
}
#endif
}  // namespace

namespace {

// -j N: the same stdout, stderr, feature files, summary and status as one
// at a time, in the same order, with a failure, a warning, a folder that
// cannot be read between them, and two recordings with one feature file.
TEST(ParallelTest, SeveralAtOnceWriteWhatOneAtATimeWrites) {
  auto tree = [](const fs::path& root) {
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    for (int i = 0; i < 9; ++i) {
      std::string text = "seqno,ax,ay,az,gx,gy,gz\n";
      for (int k = 0; k < 300 * (i + 1); ++k) text += std::to_string(k) + "," + std::to_string(k % 97) + ",0,8192,0,0," + std::to_string(i) + "\n";
      WriteFile(root / (i % 2 ? "a" : "b") / ("r" + std::to_string(i) + ".csv"), text);
    }
    WriteFile(root / "a" / "bad.csv", "1,2\n");
    WriteFile(root / "a" / "warn.csv", "h\n1,2,3,4,5,6,7\n1,2,3,4,5,6,x\n");
    WriteFile(root / "b" / "same.csv", "1,1,1,1,1,1,1\n");
    WriteFile(root / "b" / "same.txt", "1,2,2,2,2,2,2\n3,2,2,2,2,2,2\n");
    WriteFile(root / "brelvik.cnf", "TXTRECORDINGS 1\n");
  };
  TempDir one, many;
  tree(one.path());
  tree(many.path());
  const RunResult a = RunProgram(BRELVIK_PROGRAM, {"-r", "--summary", "../one_summary.csv"}, one.path());
  const RunResult b = RunProgram(BRELVIK_PROGRAM, {"-j", "3", "-r", "--summary", "../many_summary.csv"}, many.path());
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(b.status, a.status);
  EXPECT_EQ(b.out, a.out);
  EXPECT_EQ(b.err, a.err);
  for (const char* file : {"a/r1_JUX.csv", "a/warn_JUX.csv", "b/r8_JUX.csv", "b/same_JUX.csv"}) {
    EXPECT_EQ(ReadFile(many.path() / file), ReadFile(one.path() / file)) << file;
  }
  // The later of the two with one feature file wrote it, as one at a time.
  EXPECT_EQ(Lines(ReadFile(many.path() / "b" / "same_JUX.csv")).size(), 3u);
  EXPECT_FALSE(fs::exists(many.path() / "a" / "bad_JUX.csv"));
  const fs::path oneSummary = one.path().parent_path() / "one_summary.csv";
  const fs::path manySummary = many.path().parent_path() / "many_summary.csv";
  std::string first = ReadFile(oneSummary), second = ReadFile(manySummary);
  fs::remove(oneSummary);
  fs::remove(manySummary);
  EXPECT_EQ(Lines(second).size(), 13u);
  EXPECT_EQ(second, first);
  // Under -q the counts at the end are the same too.
  const RunResult c = RunProgram(BRELVIK_PROGRAM, {"-q", "-j", "2", "-r"}, many.path());
  EXPECT_NE(c.err.find("brelvik: 12 converted, 1 failed, 1 warned about, 0 passed over"), std::string::npos) << c.err;
}

// On a terminal a walk shows how far it has come on one line, rewritten in
// place and erased before anything else is written and at the end; never
// under -q, and never when stderr is a file.
TEST(ProgressTest, ALineOnATerminalOnly) {
  TempDir dir;
  for (const char* name : {"a.csv", "b.csv", "c.csv"}) WriteFile(dir.path() / name, kRecording);
  WriteFile(dir.path() / "bad.csv", "1,2\n");
  // A FIFO named like a recording: the walk itself warns about it while
  // the conversions before it may still be out (-j).
  ASSERT_EQ(mkfifo((dir.path() / "b0.csv").c_str(), 0600), 0);
  // What the terminal shows in the end: a carriage return takes the
  // cursor to the start of the line, and what follows writes over what was
  // there (spaces at the end of a line are not seen).  A message written
  // over the line without erasing it first keeps the line's remains.
  auto kept = [](const std::string& err) {
    std::string text, line;
    size_t cursor = 0;
    for (const char c : err) {
      if (c == '\r') {
        cursor = 0;
      } else if (c == '\n') {
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
        line.clear();
        cursor = 0;
      } else {
        if (cursor < line.size()) line[cursor] = c; else line += c;
        ++cursor;
      }
    }
    return text + line.substr(0, line.find_last_not_of(' ') + 1);
  };
  const RunResult file = RunProgram(BRELVIK_PROGRAM, {"-r"}, dir.path());
  EXPECT_EQ(file.err.find('\r'), std::string::npos) << file.err;
  const std::string counts = "brelvik: 3 converted, 1 failed, 0 warned about, 0 passed over\n";
  testutil::RunOptions terminal;
  terminal.errTerminal = true;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-r"}, std::vector<std::string>{"-j", "2", "-r"}, std::vector<std::string>{"*.csv"}}) {
    const RunResult r = RunProgram(BRELVIK_PROGRAM, args, dir.path(), terminal);
    const std::string what = args[0] + " " + args.back();
    EXPECT_EQ(r.status, 2) << what;
    // Drawn after the first recording (a.csv), of the four found.
    EXPECT_NE(r.err.find("\rbrelvik: 1/4 recordings"), std::string::npos) << what << ": " << r.err;
    // The messages as without a terminal, and the counts at the end.
    EXPECT_EQ(kept(r.err), file.err + counts) << what << ": " << r.err;
    // Nothing of the line is left behind the counts.
    EXPECT_EQ(r.err.substr(r.err.size() - counts.size()), counts) << what;
    // The feature files are those of a run without a terminal.
    EXPECT_EQ(ReadFile(dir.path() / "a_JUX.csv"), ReadFile(dir.path() / "c_JUX.csv"));
  }
  const RunResult quiet = RunProgram(BRELVIK_PROGRAM, {"-q", "-r"}, dir.path(), terminal);
  EXPECT_EQ(quiet.err, file.err + counts);
  // A single recording is no walk: no line.
  const RunResult single = RunProgram(BRELVIK_PROGRAM, {"a.csv"}, dir.path(), terminal);
  EXPECT_EQ(single.err, "");
}

}  // namespace
