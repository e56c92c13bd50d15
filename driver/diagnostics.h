// Every line the program writes on standard error: failures and warnings,
// naming the file (and the line of it) they are about.  Standard output is
// flushed first, so the two streams interleave in order when they share a
// file or a terminal.  Control characters in a line (a line feed in a file
// name, say) are written as \xNN, so that every message is one line and no
// name can pass for a message of its own.
#ifndef BRELVIK_DRIVER_DIAGNOSTICS_H_
#define BRELVIK_DRIVER_DIAGNOSTICS_H_

#include <cstdint>
#include <string>

// "brelvik: <file>: <reason>" -- something asked for was not done.
void ReportFailure(const std::string& file, const std::string& reason);

// "brelvik: <reason>" -- a failure that concerns no one file.
void ReportFailure(const std::string& reason);

// name with its control characters written as \xNN; an ordinary name as
// it is.  For every name the program prints.
std::string Printable(const std::string& name);

// "brelvik: warning: <text>"
void ReportWarning(const std::string& text);

// "brelvik: warning: <file>: <text>"
void ReportWarning(const std::string& file, const std::string& text);

// "brelvik: warning: <file>:<line>: <text>"
void ReportWarning(const std::string& file, uint64_t line, const std::string& text);

#endif  // BRELVIK_DRIVER_DIAGNOSTICS_H_
