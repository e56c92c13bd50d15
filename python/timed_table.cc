// The text of a timed table, made as it is read.
#include "python/timed_table.h"

#include <charconv>
#include <cstring>

namespace {

// Writes value as the shortest decimal that reads back as the same double, with no terminating
// zero; 32 characters hold any such double.
void AppendNumber(std::string* text, double value) {
  char digits[32];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  text->append(digits, end.ptr);
}

}  // namespace

// Hands out pending_ text and makes the next block of rows whenever it runs out; *got falls short
// of size only once every row is out.
bool TimedTableInput::Read(char* data, size_t size, size_t* got, std::string*) {
  size_t filled = 0;
  while (filled < size) {
    if (used_ == pending_.size()) {
      if (next_ == samples_) break;
      pending_.clear();
      used_ = 0;
      // About a block of rows at a time.
      for (int n = 0; n < 512 && next_ < samples_; ++n, ++next_) {
        // A row is the time, then acc columns 0 to 2, then gyro 0 to 2, each reached through its
        // strides: time 0.5, values 1 to 6 give "0.5,1,2,3,4,5,6\n".
        const int64_t k = next_;
        AppendNumber(&pending_, times_[k * timeStride_]);
        for (int i = 0; i < 3; ++i) {
          pending_ += ',';
          AppendNumber(&pending_, acc_.values[k * acc_.rowStride + i * acc_.columnStride]);
        }
        for (int i = 0; i < 3; ++i) {
          pending_ += ',';
          AppendNumber(&pending_, gyro_.values[k * gyro_.rowStride + i * gyro_.columnStride]);
        }
        pending_ += '\n';
      }
    }
    const size_t n = std::min(size - filled, pending_.size() - used_);
    std::memcpy(data + filled, pending_.data() + used_, n);
    used_ += n;
    filled += n;
  }
  *got = filled;
  return true;
}

bool TimedTableInput::Seek(uint64_t offset, std::string* error) {
  // Rewinding makes the rows anew from the first; text already read is not kept, so no other
  // offset can be reached.
  if (offset == 0) {
    next_ = 0;
    pending_.clear();
    used_ = 0;
    return true;
  }
  *error = "arrays are read from their start only";
  return false;
}

bool TimedTableInput::Examine(platform::FileInfo* info, std::string*) {
  *info = platform::FileInfo{};
  info->exists = true;
  return true;
}
