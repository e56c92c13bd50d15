// The program's messages on standard error.
#include "driver/diagnostics.h"

#include <cstdio>

namespace {

// One whole line in one call, after what standard output holds.
void Emit(const std::string& text) {
  const std::string line = Printable(text) + "\n";
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string Printable(const std::string& name) {
  std::string text;
  text.reserve(name.size());
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      static const char kHex[] = "0123456789abcdef";
      text += "\\x";
      text += kHex[u >> 4];
      text += kHex[u & 0xf];
    } else {
      text += c;
    }
  }
  return text;
}

void ReportFailure(const std::string& file, const std::string& reason) {
  Emit("brelvik: " + file + ": " + reason);
}

void ReportFailure(const std::string& reason) { Emit("brelvik: " + reason); }

void ReportWarning(const std::string& text) { Emit("brelvik: warning: " + text); }

void ReportWarning(const std::string& file, const std::string& text) {
  ReportWarning(file + ": " + text);
}

void ReportWarning(const std::string& file, uint64_t line, const std::string& text) {
  ReportWarning(file + ":" + std::to_string(line) + ": " + text);
}
