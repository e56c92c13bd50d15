// The program's messages on standard error.
#include "driver/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Only Log reads this. Failures, warnings and notes are written whatever it holds.
bool quiet = false;
// Counted on every warning, including the file and line overloads, which pass through
// ReportWarning(text), and those kept in capturedErr.
int64_t warnings = 0;
void (*beforeOutput)() = nullptr;
// While set, Log appends here instead of printing.
std::string* capturedOut = nullptr;
// While set, Emit appends each line here instead of writing it.
std::string* capturedErr = nullptr;
// ShowStatus never leaves 0 here, so a status line it drew, even an empty one, is always erased by
// EraseStatus.
size_t statusWidth = 0;  // characters of the status line shown, 0 for none
bool logOnTerminal = true;

// One whole line in one call, after what standard output holds.
void Emit(const std::string& text) {
  // A captured line reaches no terminal, so beforeOutput and the status line are left alone.
  if (capturedErr) {
    *capturedErr += Printable(text) + "\n";
    return;
  }
  // The conversions handed out pass on their lines first (and may draw the
  // status line again): it is erased after them.
  if (beforeOutput) beforeOutput();
  EraseStatus();
  const std::string line = Printable(text) + "\n";
  // Flushing stdout first keeps both streams in the order they were written when they share a file
  // or terminal.
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string Printable(const std::string& name) {
  std::string text;
  text.reserve(name.size());
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Only bytes below 0x20 and 0x7f are spelled out: a line feed becomes "\x0a". Bytes from 0x80
    // up pass unchanged, so UTF-8 names stay readable.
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

void ReportNote(const std::string& text) { Emit("brelvik: " + text); }

void ReportWarning(const std::string& text) {
  ++warnings;
  Emit("brelvik: warning: " + text);
}

void SetQuiet(bool value) { quiet = value; }

bool Quiet() { return quiet; }

void Log(const char* format, ...) {
  if (quiet) return;
  va_list arguments;
  va_start(arguments, format);
  if (capturedOut) {
    va_list copy;
    va_copy(copy, arguments);
    // Measuring with a null buffer consumes a va_list, so it works on a copy and keeps the
    // original for the real write.
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A size of 0, or a negative one on a format error, appends nothing.
    if (size > 0) {
      // One byte more for the terminating NUL vsnprintf writes, popped afterwards.
      std::string text(static_cast<size_t>(size) + 1, '\0');
      std::vsnprintf(text.data(), text.size(), format, arguments);
      text.pop_back();
      *capturedOut += text;
    }
    va_end(arguments);
    return;
  }
  if (beforeOutput) beforeOutput();
  // The status line is on stderr, so it is erased only when the log shares the terminal with it.
  if (logOnTerminal) EraseStatus();
  std::vprintf(format, arguments);
  va_end(arguments);
}

void CaptureOutput(std::string* out, std::string* err) {
  capturedOut = out;
  capturedErr = err;
}

void ShowStatus(const std::string& text) {
  const std::string shown = Printable(text);
  // Spaces over whatever is left of a longer line before it.
  std::string line = "\r" + shown;
  // With 20 characters shown before and 12 now, 8 spaces cover what would remain of the older
  // line.
  if (shown.size() < statusWidth) line += std::string(statusWidth - shown.size(), ' ');
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // Empty text stores 1, so the next EraseStatus still blanks the line.
  statusWidth = shown.size() > 0 ? shown.size() : 1;
}

void SetLogOnTerminal(bool shared) { logOnTerminal = shared; }

bool LogOnTerminal() { return logOnTerminal; }

void EraseStatus() {
  if (statusWidth == 0) return;
  const std::string blank = "\r" + std::string(statusWidth, ' ') + "\r";
  // Reset before writing, so a later EraseStatus does nothing until ShowStatus draws again.
  statusWidth = 0;
  std::fwrite(blank.data(), 1, blank.size(), stderr);
  std::fflush(stderr);
}

bool StatusShown() { return statusWidth > 0; }

int64_t WarningsReported() { return warnings; }

void SetBeforeOutput(void (*before)()) { beforeOutput = before; }

void ReportWarning(const std::string& file, const std::string& text) {
  ReportWarning(file + ": " + text);
}

void ReportWarning(const std::string& file, uint64_t line, const std::string& text) {
  ReportWarning(file + ":" + std::to_string(line) + ": " + text);
}
