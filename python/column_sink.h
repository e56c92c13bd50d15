// A row sink that keeps the rows as columns of numbers (feature_columns.h):
// the processor's rows, as a feature file would hold them, without their
// text.  Room for the rows expected is made once; more rows grow it.
#ifndef BRELVIK_PYTHON_COLUMN_SINK_H_
#define BRELVIK_PYTHON_COLUMN_SINK_H_

#include <cstdint>

#include "features/options.h"
#include "features/row_sink.h"
#include "python/feature_columns.h"

class ColumnSink : public RowSink {
 public:
  // Columns for the feature file the options give, with room for
  // expectedRows rows.
  ColumnSink(const ConversionOptions& options, int64_t expectedRows);

  void TakeRow(const stages::Row& row) override;
  void TakeResearchRow(const stages::ResearchRow& row) override;

  // The columns of the rows taken (the sink holds none afterwards).
  FeatureColumns Finish();

 private:
  // Makes room for twice the rows, or takes the columns' addresses.
  void Grow();
  int64_t capacity_ = 0;

  FeatureColumns columns_;
  bool fallCounter_, posture_, rmsDiff_, postureDiff_;
  // The first value of each column, in the order of the header: whole
  // numbers and reals apart.
  int64_t* ints_[24] = {};
  double* reals_[24] = {};
};

#endif  // BRELVIK_PYTHON_COLUMN_SINK_H_
