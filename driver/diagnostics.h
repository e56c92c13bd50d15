// Every line the program writes on standard error: failures and warnings,
// naming the file (and the line of it) they are about.  Standard output is
// flushed first, so the two streams interleave in order when they share a
// file or a terminal.
#ifndef BRELVIK_DRIVER_DIAGNOSTICS_H_
#define BRELVIK_DRIVER_DIAGNOSTICS_H_

#include <cstdint>
#include <string>

// "brelvik: <file>: <reason>" -- something asked for was not done.
void ReportFailure(const std::string& file, const std::string& reason);

// "brelvik: warning: <text>"
void ReportWarning(const std::string& text);

// "brelvik: warning: <file>: <text>"
void ReportWarning(const std::string& file, const std::string& text);

// "brelvik: warning: <file>:<line>: <text>"
void ReportWarning(const std::string& file, uint64_t line, const std::string& text);

#endif  // BRELVIK_DRIVER_DIAGNOSTICS_H_
