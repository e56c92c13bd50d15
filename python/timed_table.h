// Arrays with a time for every sample, read as the table reader reads a
// recording whose rows carry times: the text of a table "time,ax,ay,az,gx,
// gy,gz" (TIMECOLUMN 1, ACCCOLUMNS 2,3,4, GYROCOLUMNS 5,6,7), made a block
// at a time as it is read, each number as the shortest decimal that reads
// back as the same double.  The table reader then resamples the rows at
// the row rate exactly as it resamples such a file.
#ifndef BRELVIK_PYTHON_TIMED_TABLE_H_
#define BRELVIK_PYTHON_TIMED_TABLE_H_

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "python/array_source.h"

class TimedTableInput : public platform::InputFile {
 public:
  // times[k * timeStride], seconds.
  TimedTableInput(const double* times, ptrdiff_t timeStride, ValueRows acc, ValueRows gyro, int64_t samples)
      : times_(times), timeStride_(timeStride), acc_(acc), gyro_(gyro), samples_(samples) {}

  bool Read(char* data, size_t size, size_t* got, std::string* error) override;
  bool Seek(uint64_t offset, std::string* error) override;
  bool Examine(platform::FileInfo* info, std::string* error) override;

 private:
  const double* times_;
  ptrdiff_t timeStride_;
  ValueRows acc_, gyro_;
  int64_t samples_;
  int64_t next_ = 0;    // the next row to write as text
  std::string pending_;  // text made but not yet read
  size_t used_ = 0;      // of pending_
};

#endif  // BRELVIK_PYTHON_TIMED_TABLE_H_
