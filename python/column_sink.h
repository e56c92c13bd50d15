// A row sink that keeps the rows as columns of numbers (feature_columns.h):
// the processor's rows, as a feature file would hold them, without their
// text.  Space for the rows expected is taken once; more rows grow it.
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

  // The columns of the rows taken (the sink is empty afterwards).
  FeatureColumns Finish();

 private:
  void Grow();
  // The next whole-number and real column's slot for the current row.
  void Int(int64_t value) { ints_[nextInt_++][rows_] = value; }
  void Real(double value) { reals_[nextReal_++][rows_] = value; }

  FeatureColumns columns_;
  bool fallCounter_, posture_, rmsDiff_, postureDiff_;
  int64_t rows_ = 0;
  int64_t capacity_ = 0;
  // Where each column's values lie, in the order of the header.
  int64_t* ints_[24] = {};
  double* reals_[24] = {};
  int nextInt_ = 0, nextReal_ = 0;
};

#endif  // BRELVIK_PYTHON_COLUMN_SINK_H_
