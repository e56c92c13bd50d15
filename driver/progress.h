// How far a long walk has come, on a terminal: one line on standard error,
// rewritten in place, with the recordings done of those found, the samples
// converted (rows written) per second and the time left at that pace.  The
// walk counts the recordings it will convert before it starts (a listing,
// nothing read).
// The line is drawn after the first recording, then at most five times a
// second, and again at once after anything else written on the terminal
// has erased it.  The program
// shows it only when standard error is a terminal and the log is on.
#ifndef BRELVIK_DRIVER_PROGRESS_H_
#define BRELVIK_DRIVER_PROGRESS_H_

#include <chrono>
#include <cstdint>
#include <string>

class Progress {
 public:
  // total: the recordings the walk expects to convert.
  explicit Progress(int64_t total);
  // Erases the line.
  ~Progress();

  // One recording ended, converted or not, after rows rows.
  void Done(int64_t rows);

  // The line for done recordings of total, rows in all, seconds after the
  // start: "brelvik: 120/4505 recordings, 2.4M samples/s, 0:36 left".  The
  // rate and the time left are left out until they mean something; the
  // total is left out when more were done than were found.
  static std::string Text(int64_t done, int64_t total, int64_t rows, double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  int64_t total_;
  int64_t done_ = 0;
  int64_t rows_ = 0;
  Clock::time_point start_;
  Clock::time_point drawn_;
};

#endif  // BRELVIK_DRIVER_PROGRESS_H_
