// Tables of other layouts: what the table keys (SEPARATOR, ACCCOLUMNS,
// GYROCOLUMNS, TIMECOLUMN, GYROFILE, ACCROWS, GYROROWS) say about where a
// recording's values lie, worked out once from the options, and the name
// of the file that holds the angular rate when it is not the recording's
// own.
#ifndef BRELVIK_RECORDINGS_TABLE_LAYOUT_H_
#define BRELVIK_RECORDINGS_TABLE_LAYOUT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/options.h"

// Whether any table key is set: then the table reader reads text
// recordings, else the text reader, as always.
bool UsesTableLayout(const ConversionOptions& options);

struct TableLayout {
  char separator;  // ' ' for runs of blanks
  int32_t timeColumn;   // 0: none, the rows come at a fixed rate
  int32_t seqnoColumn;  // 0: the samples are counted
  int32_t accColumns[3];
  int32_t gyroColumns[3];
  bool partnerFile;  // the angular rate lies in a file of its own
  bool taggedRows;   // acceleration and angular rate lie in rows of their own, told apart by tags
  std::vector<RowTag> accRows, gyroRows;
  // Whether the angular rate comes in rows apart from the acceleration.
  bool twoStreams() const { return partnerFile || taggedRows; }
};

// The layout the options describe.  Columns not given follow the text
// layout: the acceleration right after the leading columns (SKIPDATACOUNT,
// NOLEADINGCOLUMN), the angular rate right after the acceleration; with
// rows or a file of its own, the angular rate's columns are the
// acceleration's unless GYROCOLUMNS says otherwise.
TableLayout LayoutOf(const ConversionOptions& options);

// Under GYROFILE: the path of the angular rate's file that belongs to the
// acceleration file at path, made by replacing the last place where the
// GYROFILE part stands in it ("/" in the part matches either slash).
// False when path holds no such part.
bool PartnerPath(std::string_view path, const ConversionOptions& options, std::string* partner);

// Under GYROFILE: whether path is an angular rate's file (it holds the
// replacement part and not the part it replaces).
bool IsPartnerPath(std::string_view path, const ConversionOptions& options);

#endif  // BRELVIK_RECORDINGS_TABLE_LAYOUT_H_
