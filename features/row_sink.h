// Rows as numbers instead of text.  A processor opened with a sink (see
// OpenProcessorToSink in features/processor.h) writes no feature file: it
// hands every row to the sink, with the values the feature file would hold,
// in the units of its columns (whole numbers, or whole hundredths for the
// research feature set's two-decimal columns).  The rows are the same, in
// the same order, as those a feature file gets.
#ifndef BRELVIK_FEATURES_ROW_SINK_H_
#define BRELVIK_FEATURES_ROW_SINK_H_

#include "features/stages.h"

class RowSink {
 public:
  virtual ~RowSink() = default;
  // One row of the first feature set.
  virtual void TakeRow(const stages::Row& row) = 0;
  // One row of the research feature set.
  virtual void TakeResearchRow(const stages::ResearchRow& row) = 0;
};

#endif  // BRELVIK_FEATURES_ROW_SINK_H_
