// What came of one recording's conversion, as the Python module reports it:
// the status the command line counts it by, the lines it would print on
// standard error for it, and, when asked for, its row of the summary table.
// Outcomes travel from worker processes as one framed message.
#ifndef BRELVIK_PYTHON_OUTCOME_H_
#define BRELVIK_PYTHON_OUTCOME_H_

#include <string>

struct Outcome {
  static constexpr char kConverted = 'c';
  static constexpr char kWarned = 'w';  // converted, with a warning
  static constexpr char kFailed = 'f';

  std::string path;      // the recording as named or as the walk found it
  std::string output;    // its feature file; empty for an entry the walk could not examine
  char status = kFailed;
  std::string messages;  // the lines for it on standard error, each ending in a line feed
  std::string summary;   // its summary row (SummaryLine) when asked for and converted
};

// The outcome as one message, and back; false when the message is cut short.
std::string EncodeOutcome(const Outcome& outcome);
bool DecodeOutcome(const std::string& message, Outcome* outcome);

#endif  // BRELVIK_PYTHON_OUTCOME_H_
