// The command line's conversions, for the Python module: a named file
// (brelvik FILE [OUTPUT]), and a walk (brelvik -r, or a selector), each
// recording's outcome kept apart instead of printed.  The feature files,
// the statuses and the messages are the command line's: the same routines
// convert, and the lines the command line would print on standard error are
// caught (driver/diagnostics.h) and handed back with the outcome they
// belong to.  Nothing is written on standard output or error.
#ifndef BRELVIK_PYTHON_CONVERSIONS_H_
#define BRELVIK_PYTHON_CONVERSIONS_H_

#include <functional>
#include <string>
#include <vector>

#include "driver/walk.h"
#include "features/options.h"
#include "python/outcome.h"

// Converts inputName as `brelvik inputName [outputName]` does (ConvertFile),
// with its summary row when summarize.
Outcome ConvertNamed(const std::string& inputName, const std::string* outputName, bool summarize,
                     ConversionOptions* options);

struct WalkResult {
  // In the order the command line reports them: the recordings converted
  // or failed, and the entries the walk itself could not examine or list
  // (failed, without an output).
  std::vector<Outcome> outcomes;
  // The walk's own warnings, which concern no conversion (a FIFO named like
  // a recording, passed over), each line ending in a line feed.
  std::string warnings;
  WalkCounts counts;  // as the command line counts them, for its line of counts
};

// The walk of directory as `brelvik -r [pattern]` (recursive) or `brelvik
// pattern` (not recursive) does it in that directory, every path beginning
// with directory.  With listOnly, as --list: nothing converted, each
// recording an outcome of status converted.  jobs above 1 converts that
// many at once in worker processes where the platform has them; the
// outcomes are the same, in the same order.  stop, when given, is asked
// before each conversion is started: once it says true no more are started,
// those under way are waited for, and the outcomes are those of the
// conversions done (the walk's counts too).
void RunWalk(const std::string& directory, const std::string* pattern, bool recursive, int jobs, bool summarize,
             bool listOnly, ConversionOptions* options, WalkResult* result,
             const std::function<bool()>& stop = nullptr);

#endif  // BRELVIK_PYTHON_CONVERSIONS_H_
