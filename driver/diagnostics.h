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

// "brelvik: <text>" -- a note that is neither a failure nor a warning (the
// counts at the end of a walk).
void ReportNote(const std::string& text);

// "brelvik: warning: <text>"
void ReportWarning(const std::string& text);

// "brelvik: warning: <file>: <text>"
void ReportWarning(const std::string& file, const std::string& text);

// "brelvik: warning: <file>:<line>: <text>"
void ReportWarning(const std::string& file, uint64_t line, const std::string& text);

// The log on standard output: the configuration's values and the progress
// lines.  Quiet (-q) writes none of it; failures and warnings still go to
// standard error.
void SetQuiet(bool quiet);
bool Quiet();
// printf to standard output unless quiet.
[[gnu::format(printf, 1, 2)]] void Log(const char* format, ...);

// A function called before anything is written on stdout or stderr (the
// conversions run at once pass on their lines first); null for none.
void SetBeforeOutput(void (*before)());

// While set, the log and the lines on stderr are kept in *out and *err
// instead of written (a worker hands them back with its result); null for
// both writes them again.
void CaptureOutput(std::string* out, std::string* err);

// A status line on standard error (how far a long walk has come, on a
// terminal): written after a carriage return and without a line end, so
// that the next one replaces it.  Anything else the program writes on
// either stream erases it first; it is drawn again by the next ShowStatus.
void ShowStatus(const std::string& text);
// Whether the log shares the terminal with the status line, so that each
// of its lines erases the status line first (messages on stderr always do).
void SetLogOnTerminal(bool shared);
bool LogOnTerminal();
// Erases the status line when one is shown.
void EraseStatus();
// Whether a status line is shown now (not erased since it was drawn).
bool StatusShown();

// Warnings reported so far in this run (for --strict, and the count at the
// end of a walk).
int64_t WarningsReported();

#endif  // BRELVIK_DRIVER_DIAGNOSTICS_H_
