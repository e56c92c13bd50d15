// An independent reading of a configuration file, for the fuzz target to
// compare with the project's: the record it leaves, the exact log it prints
// and the exact warnings.  The rules, as the configuration reader documents
// them:
//
// - Lines end at a line feed, which stays on the line's last token; CR LF
//   counts as LF; a line may be of any length.
// - A "#" in the very first column makes a comment; a line of white space
//   alone has no key.
// - The key and the value are the first two runs of bytes other than the
//   space character; a line without a value is skipped with a warning.
// - The key, upper-cased (ASCII), is looked up in a fixed table (an unknown
//   key is warned about and skipped); the two scaling-factor keys read a
//   real into the real factor while fileType is 2 at that moment, an integer
//   into the integer factor otherwise.  A value that is not a number stores
//   0 with a warning.  ATTITUDEFREQUENCY also marks the rate as set, and a
//   rate of 0 or less is warned about.
// - The two rate keys store both an integer and a real (saturated to the
//   32-bit range, a zero without its sign).  While featureSet is 1 the
//   integer is logged and judged as above; while it is 2 the real, logged
//   as its shortest decimal ("102.4"), judged as a real (characters after
//   it, not a number), and an attitude rate below 1 is no rate.
// - Settling, after the file: a rate line read while the other feature set
//   was in force than the one in force at the end, whose integer and real
//   differ, is logged again ("  +Label : value" lines, then an empty line)
//   with the value of the set in force, with a warning at its line, and for
//   ATTITUDEFREQUENCY a second one when that value is no rate.
// - AXES takes three terms, each an optional sign and x, y or z in either
//   case, every letter once, that make a rotation (the signed permutation
//   matrix has determinant +1); anything else is warned about and leaves
//   the mounting as it was.  It is logged as "+x-z+y".
// - The table keys take their values whole (the line feed aside):
//   SEPARATOR ",", ";", "|" or, in any case, comma, semicolon, bar, tab or
//   blanks; ACCCOLUMNS and GYROCOLUMNS three different columns separated
//   by commas, a column being one to six digits, 1 to 100000; TIMECOLUMN 0
//   or a column; TIMEUNIT s, ms, us or ns in any case; GAPLIMIT a decimal
//   real without a minus sign, at most 1e9 seconds, logged as the first of
//   %.1g to %.17g that reads back; GYROFILE FROM=TO, one "=", the sides
//   different and not empty; ACCROWS and GYROROWS up to eight COLUMN=TEXT
//   separated by commas, the columns different and each text not empty.
//   Anything else is warned about (what the key takes) and leaves the
//   setting.  DATRECORDINGS is an integer key like TXTRECORDINGS.  The
//   texts of GYROFILE and the tags are logged with control characters
//   spelled out as in a warning.
// - Each stored value is logged as "  +Label : value\n", between
//   "LoadConfigFile : <path>\n\n" and "\nLoadConfigFile : Complete.\n\n".
// - A warning is "brelvik: warning: <path>:<line>: <text>\n", the tokens in
//   it quoted with their last line feed dropped and control characters,
//   quotes and backslashes spelled out.
#ifndef BRELVIK_FUZZ_CONFIG_REFERENCE_H_
#define BRELVIK_FUZZ_CONFIG_REFERENCE_H_

#include <string>
#include <string_view>

#include "features/options.h"

namespace reference {

struct ConfigOutcome {
  ConversionOptions options;
  std::string log;       // standard output
  std::string warnings;  // standard error
  // What settling the rates after this file alone writes.
  std::string settledLog;
  std::string settledWarnings;
};

ConfigOutcome ExpectedConfig(std::string_view text, const std::string& path, const ConversionOptions& start);

// Checks only the outline of a log: its first and last lines, and that every
// line between is "  +<known label> : <number>" (for Axes, three signed
// letters; for a rate a real without an exponent or with one; for the
// table keys, a value of their form).  "" when it holds, else what is wrong.
std::string CheckLogShape(std::string_view log, const std::string& path);

}  // namespace reference

#endif  // BRELVIK_FUZZ_CONFIG_REFERENCE_H_
