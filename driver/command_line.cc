// Reading the command line.
#include "driver/command_line.h"

#include <cstdlib>

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE"; i is
// moved past it.
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& name, std::string* value,
               std::string* error) {
  // The attached form "--jobs=4" is tried first and leaves *i unchanged; otherwise the next
  // argument is taken whole, even one beginning with '-', and *i is advanced so that the caller's
  // loop skips it.
  const std::string& arg = args[*i];
  if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
    *value = arg.substr(name.size() + 1);
  } else if (*i + 1 < args.size()) {
    *value = args[++*i];
  } else {
    *error = "option '" + name + "' needs a value";
    return false;
  }
  // An empty value fails in both forms, so "--summary=" and "--summary ''" are rejected alike.
  if (value->empty()) {
    *error = "option '" + name + "' needs a value";
    return false;
  }
  return true;
}

// Only the exact name or the name followed by '=' matches, so "--jobsx" and "--configs" fall
// through to the unknown-option error.
bool Matches(const std::string& arg, const std::string& name) {
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0);
}

}  // namespace

// Options and names may be interleaved. A repeated flag is harmless, a repeated -j or --summary
// keeps the last value, and --config and --profile accumulate. The loop index is shared with
// TakeValue, which advances it past a separate value.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* line, std::string* error) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An argument is a name when it follows "--", is "-" alone, is empty, or does not begin with
    // '-'; only these ever reach line->names.
    if (!options || arg == "-" || arg.empty() || arg[0] != '-') {
      line->names.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
    } else if (arg == "-h" || arg == "--help") {
      line->help = true;
    } else if (arg == "--version") {
      line->version = true;
    } else if (arg == "-r") {
      line->recursive = true;
    } else if (arg == "-q" || arg == "--quiet") {
      line->quiet = true;
    } else if (arg == "--strict") {
      line->strict = true;
    } else if (arg == "--list") {
      line->list = true;
    } else if (arg == "-j" || Matches(arg, "--jobs") || (arg.size() > 2 && arg[1] == 'j')) {
      std::string value;
      if (arg.size() > 2 && arg[1] == 'j') {
        value = arg.substr(2);  // -j4
      } else if (!TakeValue(args, &i, arg == "-j" ? "-j" : "--jobs", &value, error)) {
        return false;
      }
      // The end pointer rejects trailing text ("4x"), the first-character test rejects an explicit
      // sign, and the range check rejects, for example, "0" or "300", each reported with the value
      // as given.
      char* end = nullptr;
      const long jobs = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || value[0] == '+' || value[0] == '-' || jobs < 1 || jobs > 256) {
        *error = "option '-j' takes a number of conversions at once from 1 to 256, not '" + value + "'";
        return false;
      }
      line->jobs = static_cast<int>(jobs);
    } else if (Matches(arg, "--config")) {
      std::string value;
      if (!TakeValue(args, &i, "--config", &value, error)) return false;
      // The flag separates a profile from a file, and one vector keeps --config and --profile in
      // their given order, which is the order they are read in.
      line->configs.push_back({false, value});
    } else if (Matches(arg, "--profile")) {
      std::string value;
      if (!TakeValue(args, &i, "--profile", &value, error)) return false;
      // The profile name "list" only sets listProfiles and is never added to configs.
      if (value == "list") {
        line->listProfiles = true;
      } else {
        line->configs.push_back({true, value});
      }
    } else if (Matches(arg, "--summary")) {
      // TakeValue writes straight into the record, so a later --summary replaces an earlier one.
      if (!TakeValue(args, &i, "--summary", &line->summary, error)) return false;
    } else {
      *error = "unknown option '" + arg + "' (brelvik --help lists the options; a file whose name begins with '-' "
               "is named after '--' or as ./" + arg + ")";
      return false;
    }
  }
  return true;
}

// Only the count and shape of the names are checked, not whether the files exist. With -r, zero or
// one name fits; without it, one or two.
bool CheckNames(const CommandLine& line, std::string* error) {
  const size_t n = line.names.size();
  if (line.recursive) {
    if (n <= 1) return true;
    *error = std::to_string(n) + " names after -r, which takes at most one selector; quote a selector with wildcards "
             "('*.csv') so that the shell passes it whole";
    return false;
  }
  if (n == 0) {
    *error = "no recording named";
    return false;
  }
  if (n > 2) {
    *error = std::to_string(n) + " names given, where one recording and its output, or one selector, are taken; "
             "quote a selector with wildcards ('*.csv') so that the shell passes it whole instead of the files it "
             "matches";
    return false;
  }
  // A second name beginning with '-' can only come from after "--"; it is refused in case an
  // option was meant.
  if (n == 2 && !line.names[1].empty() && line.names[1][0] == '-') {
    *error = "the output '" + line.names[1] + "' begins with '-'; name it as ./" + line.names[1] +
             " if that is meant";
    return false;
  }
  // n is at least 1 here, so names[0] exists. "brelvik -" fails, while "brelvik - out.csv" passes.
  if (line.names[0] == "-" && n != 2) {
    *error = "standard input ('-') is read only with an output named: brelvik - out_JUX.csv";
    return false;
  }
  return true;
}

std::string UsageText() {
  return "Usage: brelvik <csv_file> [<jux_file>]\n"
         "       brelvik <file_selector>\n"
         "       brelvik -r [<file_selector>]\n";
}

// The help text starts with UsageText, so the usage lines are identical in both.
std::string HelpText() {
  return UsageText() +
         "\n"
         "Converts inertial-sensor recordings (.csv text, .bin data sets, and the layouts the\n"
         "configuration names) into feature files <name>_JUX.csv beside them.\n"
         "\n"
         "  <csv_file> [<jux_file>]  one recording, into <jux_file> or the default name;\n"
         "                           - reads standard input (the output is then required)\n"
         "  <file_selector>          the matching recordings of a folder ('*.csv', 'sub/F*.txt')\n"
         "  -r [<file_selector>]     the same in every folder below too\n"
         "\n"
         "Options:\n"
         "  -q, --quiet              no configuration log and no line per file on stdout, no\n"
         "                           progress line on a terminal (failures and warnings stay)\n"
         "  --config FILE            read FILE after the standard configuration files\n"
         "                           (repeatable, in order)\n"
         "  --profile NAME           read an installed profile (sisfall, kfall, ...) the\n"
         "                           same way; --profile list lists them\n"
         "  --strict                 a configuration warning is a failure: nothing is converted\n"
         "  --list                   print the recordings that would be converted, convert none\n"
         "  -j N                     N conversions at once in a selector or walk (the same\n"
         "                           output as one at a time)\n"
         "  --summary FILE           a CSV of one row per converted recording\n"
         "  -h, --help               this text\n"
         "  --version                the version\n"
         "  --                       the names after it are names, whatever they begin with\n"
         "\n"
         "Configuration files, read in this order, each changing what the ones before set:\n"
         "/etc/brelvik.cnf (Linux), brelvik.cnf beside the program, ./brelvik.cnf, then\n"
         "--config and --profile. Exit status: 0 when everything asked for was done, 1 for\n"
         "a usage error, 2 when a conversion failed or nothing was converted.\n"
         "\n"
         "The manual: man brelvik\n";
}
