// The table layout from the options.
#include "recordings/table_layout.h"

// Any of these counts as a table key: a separator other than a comma, a first acceleration or
// angular-rate column, a time column, a GYROFILE part, or either tag list.
bool UsesTableLayout(const ConversionOptions& o) {
  return o.separator != ',' || o.accColumns[0] != 0 || o.gyroColumns[0] != 0 || o.timeColumn != 0 ||
         !o.gyroFileFrom.empty() || !o.accRows.empty() || !o.gyroRows.empty();
}

TableLayout LayoutOf(const ConversionOptions& o) {
  TableLayout layout;
  layout.separator = o.separator;
  layout.timeColumn = o.timeColumn;
  layout.partnerFile = !o.gyroFileFrom.empty();
  layout.taggedRows = !layout.partnerFile && (!o.accRows.empty() || !o.gyroRows.empty());
  layout.accRows = o.accRows;
  layout.gyroRows = o.gyroRows;
  // The number of leading columns before the values: none under NOLEADINGCOLUMN, else
  // SKIPDATACOUNT but at least 1. With SKIPDATACOUNT 0 and no ACCCOLUMNS, the acceleration lies in
  // columns 2, 3 and 4.
  const int32_t leading = o.noLeadingColumn != 0 ? 0 : o.skipDataCount < 1 ? 1 : o.skipDataCount;
  // A sequence number is read only from one of the leading columns; any other index leaves 0, so
  // the samples are counted.
  layout.seqnoColumn = o.noLeadingColumn == 0 && o.seqnoIndex >= 1 && o.seqnoIndex <= leading ? o.seqnoIndex : 0;
  for (int i = 0; i < 3; ++i) {
    layout.accColumns[i] = o.accColumns[0] != 0 ? o.accColumns[i] : leading + 1 + i;
  }
  for (int i = 0; i < 3; ++i) {
    if (o.gyroColumns[0] != 0) {
      layout.gyroColumns[i] = o.gyroColumns[i];
    } else if (layout.twoStreams()) {
      layout.gyroColumns[i] = layout.accColumns[i];
    } else {
      // With one stream, the rate follows the third acceleration column: acceleration in 2..4
      // gives the rate in 5..7.
      layout.gyroColumns[i] = layout.accColumns[2] + 1 + i;
    }
  }
  return layout;
}

namespace {

bool SameCharacter(char inPath, char inPart) {
  if (inPart == '/') return inPath == '/' || inPath == '\\';
  return inPath == inPart;
}

// The last place where part stands in path, or npos.
size_t LastPlace(std::string_view path, std::string_view part) {
  if (part.empty() || part.size() > path.size()) return std::string_view::npos;
  // Positions are tried from the last possible one down to 0; the decrement in the test stops
  // after 0 without wrapping.
  for (size_t at = path.size() - part.size() + 1; at-- > 0;) {
    size_t i = 0;
    while (i < part.size() && SameCharacter(path[at + i], part[i])) ++i;
    if (i == part.size()) return at;
  }
  return std::string_view::npos;
}

}  // namespace

bool PartnerPath(std::string_view path, const ConversionOptions& o, std::string* partner) {
  const size_t at = LastPlace(path, o.gyroFileFrom);
  if (at == std::string_view::npos) return false;
  *partner = std::string(path.substr(0, at)) + o.gyroFileTo + std::string(path.substr(at + o.gyroFileFrom.size()));
  return true;
}

bool IsPartnerPath(std::string_view path, const ConversionOptions& o) {
  // A path holding both parts counts as an acceleration file, not as a partner.
  return LastPlace(path, o.gyroFileTo) != std::string_view::npos &&
         LastPlace(path, o.gyroFileFrom) == std::string_view::npos;
}
