// The program's messages on standard error.
#include "driver/diagnostics.h"

#include <cstdio>

namespace {

// One whole line in one call, after what standard output holds.
void Emit(const std::string& line) {
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
}

}  // namespace

void ReportFailure(const std::string& file, const std::string& reason) {
  Emit("brelvik: " + file + ": " + reason + "\n");
}

void ReportWarning(const std::string& text) { Emit("brelvik: warning: " + text + "\n"); }

void ReportWarning(const std::string& file, const std::string& text) {
  ReportWarning(file + ": " + text);
}

void ReportWarning(const std::string& file, uint64_t line, const std::string& text) {
  ReportWarning(file + ":" + std::to_string(line) + ": " + text);
}
