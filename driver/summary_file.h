// The summary file of a run: a CSV table with one row per converted
// recording, in the order the recordings were converted, holding the
// recording's name, its feature file's name and the numbers of its summary
// (features/summary.h).  Its rows are gathered in memory while the run goes
// on and the file is written once, when the run commits it, like a feature
// file: to a temporary beside it, put in its place only when complete, so
// that a failed or interrupted run leaves any previous summary as it was
// and never a part of one.  Only one output file is ever open at a time:
// the summary is written after the last feature file is closed.
//
// Every number is printed with a fixed count of decimals from integer
// arithmetic (4 for g, 2 for degrees and degrees per second, 3 for
// seconds), the same on every platform and in every locale; an undefined
// value is an empty field.  A name that holds a comma, a double quote, a
// carriage return or a line feed is quoted, its quotes doubled.
#ifndef BRELVIK_DRIVER_SUMMARY_FILE_H_
#define BRELVIK_DRIVER_SUMMARY_FILE_H_

#include <cstdint>
#include <string>

#include "features/summary.h"

// The header line, without its line end.
inline constexpr const char kSummaryHeader[] =
    "input,output,feature_set,rows,duration_s,peak_raw_acc_g,peak_raw_acc_at_s,raw_acc_over_2g_s,min_lpf_acc_g,"
    "longest_fall_rows,longest_fall_s,longest_fall_at_s,peak_raw_omega_dps,roll_start_deg,pitch_start_deg,"
    "roll_end_deg,pitch_end_deg";

// What an existing file must begin with to be replaced by a summary (an
// empty file may be replaced too): anything else, a recording or a feature
// file named by mistake, stays.
inline constexpr const char kSummaryHeaderStart[] = "input,output,feature_set,rows,duration_s,";

// value with exactly `decimals` decimals (0 to 9), rounded to the nearest,
// halves away from zero, by integer arithmetic: 1 with 4 as "1.0000", -0.125
// with 2 as "-0.13", a value that rounds to 0 as "0.000" (never "-0.000").
// A value that is not finite gives the empty text; one whose digits would
// pass 2^62 is printed as that limit.
std::string FixedDecimals(double value, int decimals);

// text as a CSV field: as it is, or in double quotes with every quote
// doubled when it holds a comma, a quote, a carriage return or a line feed.
std::string CsvField(const std::string& text);

// One row of the table, with its line end.
std::string SummaryLine(const std::string& input, const std::string& output, const RecordingSummary& summary);

class SummaryFile {
 public:
  // Starts the summary that Commit will write at path, checking at once
  // what can be known before the run: that path can be examined, is not a
  // folder, lies in a folder that exists, and, when it is a non-empty
  // regular file, begins with kSummaryHeaderStart.  Creates nothing.  False
  // with *error filled (naming path) otherwise.
  bool Open(const std::string& path, std::string* error);

  // Adds the row of one converted recording: input as it was named, output
  // its feature file.  Between Open and Commit or Abandon; otherwise, and
  // when memory for the row is refused, Commit fails.
  void Add(const std::string& input, const std::string& output, const RecordingSummary& summary);

  // Writes the header and the rows added and puts the file in place.  False
  // with *error filled (naming the file) when it cannot be created or
  // written, when an Add failed, or when nothing was opened; nothing of the
  // new summary stays then, and a previous one is left as it was.  The
  // summary is closed either way.
  bool Commit(std::string* error);

  // Closes the summary without writing anything.
  void Abandon();

  // Rows added since Open.
  int64_t rows() const { return rows_; }

 private:
  std::string path_;
  std::string text_;       // the header and the rows, as they will be written
  std::string addError_;   // why an Add failed, empty while none did
  int64_t rows_ = 0;
  bool open_ = false;
};

#endif  // BRELVIK_DRIVER_SUMMARY_FILE_H_
