// The progress line of a walk.
#include "driver/progress.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "driver/diagnostics.h"

namespace {

// Never redrawn more often than this, however small the recordings.
constexpr std::chrono::milliseconds kRedrawInterval(200);

// 950, 12.3k, 2.41M: three figures at most, the unit chosen after the
// rounding (999,700 is 1M, not 1e+03k).
std::string Rate(double perSecond) {
  static const char* const kUnits[] = {"", "k", "M", "G", "T"};
  double value = perSecond;
  size_t unit = 0;
  char text[32];
  for (;;) {
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f" : "%.3g", value);
    if (std::strtod(text, nullptr) < 1000 || unit + 1 == sizeof kUnits / sizeof kUnits[0]) break;
    value /= 1000;
    ++unit;
  }
  return std::string(text) + kUnits[unit];
}

// 0:07, 12:30, 1:02:03.
std::string Duration(double seconds) {
  const int64_t whole = static_cast<int64_t>(seconds + 0.5);
  char text[48];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", whole / 3600, static_cast<int>(whole / 60 % 60),
                  static_cast<int>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
  }
  return text;
}

}  // namespace

Progress::Progress(int64_t total) : total_(total), start_(Clock::now()) {}

Progress::~Progress() { EraseStatus(); }

void Progress::Done(int64_t rows) {
  ++done_;
  rows_ += rows;
  const Clock::time_point now = Clock::now();
  // The last one is not drawn: the line is about to go.  Otherwise drawn
  // at once when nothing shows it (the first recording, or something else
  // was written over it), and then not more often than the interval.
  if (done_ == total_ || (StatusShown() && now - drawn_ < kRedrawInterval)) return;
  drawn_ = now;
  ShowStatus(Text(done_, total_, rows_, std::chrono::duration<double>(now - start_).count()));
}

std::string Progress::Text(int64_t done, int64_t total, int64_t rows, double seconds) {
  std::string text = "brelvik: " + std::to_string(done);
  if (done <= total) text += "/" + std::to_string(total);
  text += " recordings";
  // Figures from less than a moment's work would jump about.
  if (seconds < 0.1 || done == 0) return text;
  text += ", " + Rate(static_cast<double>(rows) / seconds) + " samples/s";
  if (done < total) text += ", " + Duration(seconds / static_cast<double>(done) * static_cast<double>(total - done)) + " left";
  return text;
}
