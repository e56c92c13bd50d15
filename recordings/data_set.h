// Binary data sets: a 24-byte header ("QK DataSet V1.0.0", a zero byte, two
// bytes not examined, the little-endian unsigned 32-bit offset of the first
// record), then 12-byte records of six little-endian signed 16-bit values:
// acceleration x, y, z and angular rate x, y, z.
#ifndef BRELVIK_RECORDINGS_DATA_SET_H_
#define BRELVIK_RECORDINGS_DATA_SET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "features/options.h"
#include "platform/file_system.h"

class SampleSource;

struct DataSetRecord {
  int16_t values[6];  // acc x, y, z, gyro x, y, z
};

// An open data set, positioned at its next record; the file is closed when
// it is destroyed.
struct DataSetFile {
  std::unique_ptr<platform::InputFile> in;
  std::unique_ptr<unsigned char[]> block;
  size_t have = 0;  // bytes in block
  size_t used = 0;  // bytes of block already handed out
  bool ended = false;   // the file has no more bytes
  bool failed = false;  // a read failed
  std::string error;    // why, when it failed
  uint64_t received = 0;  // bytes read from the first record on
};

// Opens path as a data set, positioned at its first record.  Null with
// *error filled when the file cannot be opened, is shorter than the
// header, lacks the magic text, or names a record offset below 24 or past
// its end.  A regular file is checked against its size before anything
// else is read; an input that cannot be positioned (a FIFO, a pipe, a
// device) is read up to the offset, and ends before it only at its end.
std::unique_ptr<DataSetFile> OpenDataSet(const std::string& path, std::string* error,
                                         platform::OpenMode mode = platform::OpenMode::kAny);

// Reads up to count whole records; 0 at the end of the data (a trailing
// part-record is ignored) or after a read error.
size_t ReadDataSetRecords(DataSetFile* file, DataSetRecord* destination, size_t count);

// True when a read failed (as opposed to the data ending).
bool DataSetReadFailed(const DataSetFile* file);

// Opens path as a data set for conversion: each record becomes a sample
// whose sequence number is the record's 0-based index, wrapped to 16 bits
// under FEATURESET 1 and whole under 2.  No scaling factor applies.  Null
// with *error filled as for OpenDataSet.
std::unique_ptr<SampleSource> OpenDataSetRecording(const std::string& path, const ConversionOptions& options,
                                                   std::string* error,
                                                   platform::OpenMode mode = platform::OpenMode::kAny);

// Converts a data set into its feature file, like ConvertTextFile.
int ConvertDataSetFile(const std::string& inputName, const std::string* outputName,
                       ConversionOptions* options, std::string* error);

#endif  // BRELVIK_RECORDINGS_DATA_SET_H_
