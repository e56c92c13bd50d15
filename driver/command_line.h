// The command line, read into a record: the options (each an addition to
// the three forms the program always had) and the names given.  Reading it
// does nothing else; main acts on the record.
#ifndef BRELVIK_DRIVER_COMMAND_LINE_H_
#define BRELVIK_DRIVER_COMMAND_LINE_H_

#include <string>
#include <vector>

struct CommandLine {
  bool help = false;
  bool version = false;
  bool recursive = false;  // -r
  bool quiet = false;      // -q, --quiet
  bool strict = false;     // --strict
  bool list = false;       // --list
  int jobs = 1;            // -j N
  std::string summary;     // --summary FILE; empty: none
  // --config FILE and --profile NAME, in the order given.
  struct ConfigSource {
    bool profile;
    std::string name;
  };
  std::vector<ConfigSource> configs;
  bool listProfiles = false;  // --profile list
  std::vector<std::string> names;  // the recordings, outputs and selectors
};

// Reads args (without the program's name).  "--" ends the options; "-"
// alone is a name (standard input).  Returns false with *error filled for
// an unknown option or an option without its value; then the status is 1.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line, std::string* error);

// Whether the names fit a form: one recording and its output, a name or
// selector, "-r" with at most one selector.  False with *error filled (why,
// and what would fit).
bool CheckNames(const CommandLine& line, std::string* error);

// The usage lines, and the whole help text of --help.
std::string UsageText();
std::string HelpText();

#endif  // BRELVIK_DRIVER_COMMAND_LINE_H_
