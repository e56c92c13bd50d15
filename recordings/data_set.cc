// Reading binary data sets in large blocks, and the data set as a sample
// source.
#include "recordings/data_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "driver/diagnostics.h"
#include "features/processor.h"
#include "recordings/conversion.h"
#include "recordings/input_file.h"
#include "recordings/number_fields.h"

namespace {

constexpr char kMagic[] = "QK DataSet V1.0.0";  // 17 characters and the zero byte
constexpr size_t kHeaderSize = 24;
constexpr size_t kRecordSize = 12;
constexpr size_t kBlockRecords = 1 << 14;
constexpr size_t kBlockSize = kBlockRecords * kRecordSize;
static_assert(sizeof(DataSetRecord) == kRecordSize, "a record is six 16-bit values, without padding");

// Used only on big-endian machines, where a record's bytes must be swapped.
[[maybe_unused]] int16_t LittleEndian16(const unsigned char* p) {
  return numbers::Low16(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8));
}

// The refusal of a data set whose first record lies past its last byte;
// size is the number of bytes the file holds.
std::string PastItsEnd(uint32_t offset, uint64_t size) {
  return "not a data set: its first record would lie at offset " + std::to_string(offset) + ", past its end (" +
         std::to_string(size) + " bytes)";
}

// Moves a data set read up to the end of its header on to its first
// record.  A regular file is positioned there once its size shows that the
// record lies within it, so that a data set refused for its offset is
// refused before any output is touched.  Anything else (a FIFO, a pipe, a
// device) cannot be positioned: the bytes before the record are read and
// passed over, a block at a time.
bool SkipToFirstRecord(DataSetFile* file, uint32_t offset, std::string* error) {
  std::string reason;
  platform::FileInfo info;
  if (!file->in->Examine(&info, &reason)) {
    *error = "cannot examine it: " + reason;
    return false;
  }
  if (info.regular) {
    if (offset > info.size) {
      *error = PastItsEnd(offset, info.size);
      return false;
    }
    if (!file->in->Seek(offset, &reason)) {
      *error = "cannot seek to the first record: " + reason;
      return false;
    }
    return true;
  }
  uint64_t at = kHeaderSize;
  while (at < offset) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(offset - at, kBlockSize));
    size_t n = 0;
    if (!file->in->Read(reinterpret_cast<char*>(file->block.get()), want, &n, &reason)) {
      *error = "read error: " + reason;
      return false;
    }
    at += n;
    if (n < want) {
      *error = PastItsEnd(offset, at);
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<DataSetFile> OpenDataSet(const std::string& path, std::string* error, platform::OpenMode mode) {
  auto file = std::make_unique<DataSetFile>();
  file->in = OpenInput(path, error, mode);
  if (!file->in) return nullptr;
  unsigned char header[kHeaderSize];
  size_t n = 0;
  std::string reason;
  if (!file->in->Read(reinterpret_cast<char*>(header), kHeaderSize, &n, &reason)) {
    *error = "read error: " + reason;
    return nullptr;
  }
  if (n < kHeaderSize) {
    *error = "not a data set: the file ends inside the 24-byte header";
    return nullptr;
  }
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    *error = "not a data set: it does not begin with \"QK DataSet V1.0.0\" and a zero byte";
    return nullptr;
  }
  const uint32_t offset = static_cast<uint32_t>(header[20]) | (static_cast<uint32_t>(header[21]) << 8) |
                          (static_cast<uint32_t>(header[22]) << 16) | (static_cast<uint32_t>(header[23]) << 24);
  if (offset < kHeaderSize) {
    *error = "not a data set: its first record would lie at offset " + std::to_string(offset) +
             ", inside the 24-byte header";
    return nullptr;
  }
  file->block.reset(new unsigned char[kBlockSize]);
  if (!SkipToFirstRecord(file.get(), offset, error)) return nullptr;
  return file;
}

size_t ReadDataSetRecords(DataSetFile* file, DataSetRecord* destination, size_t count) {
  size_t done = 0;
  while (done < count) {
    if (file->have - file->used < kRecordSize) {
      // Keep a part-record and fill the rest of the block.
      const size_t rest = file->have - file->used;
      std::memmove(file->block.get(), file->block.get() + file->used, rest);
      file->used = 0;
      file->have = rest;
      if (file->failed || file->ended) break;
      const size_t room = kBlockSize - rest;
      size_t n = 0;
      if (!file->in->Read(reinterpret_cast<char*>(file->block.get() + rest), room, &n, &file->error)) {
        file->failed = true;
      } else if (n < room) {
        file->ended = true;
      }
      file->have += n;
      file->received += n;
      if (file->have < kRecordSize) {
        if (n == 0) break;
        continue;
      }
    }
    // Every whole record the block holds, up to count.
    const unsigned char* p = file->block.get() + file->used;
    const size_t take = std::min((file->have - file->used) / kRecordSize, count - done);
    if constexpr (std::endian::native == std::endian::little) {
      // The records are stored as they lie in the file.
      std::memcpy(destination + done, p, take * kRecordSize);
    } else {
      for (size_t r = 0; r < take; ++r, p += kRecordSize) {
        for (int i = 0; i < 6; ++i) destination[done + r].values[i] = LittleEndian16(p + 2 * i);
      }
    }
    file->used += take * kRecordSize;
    done += take;
  }
  return done;
}

bool DataSetReadFailed(const DataSetFile* file) { return file->failed; }

namespace {

class DataSetSource : public SampleSource {
 public:
  DataSetSource(std::unique_ptr<DataSetFile> file, bool wholeIndex)
      : file_(std::move(file)), wholeIndex_(wholeIndex) {}

  bool Pump(SampleProcessor* processor, std::string* error) override {
    DataSetRecord records[64];
    int64_t index = 0;
    for (size_t n; (n = ReadDataSetRecords(file_.get(), records, 64)) > 0;) {
      for (size_t i = 0; i < n; ++i, ++index) {
        const DataSetRecord& record = records[i];
        SensorSample sample;
        sample.seqno = wholeIndex_ ? index : numbers::Low16(static_cast<uint32_t>(index));
        sample.accX = record.values[0];
        sample.accY = record.values[1];
        sample.accZ = record.values[2];
        sample.gyroX = record.values[3];
        sample.gyroY = record.values[4];
        sample.gyroZ = record.values[5];
        ProcessSample(processor, &sample);
      }
    }
    if (!DataSetReadFailed(file_.get())) return true;
    *error = "read error: " + file_->error;
    return false;
  }

  // A data set whose first record would lie at its very end is one without
  // records, like a text recording without data lines.
  void WarnAboutSkipped(const std::string& inputName) const override {
    if (file_->received == 0) {
      ReportWarning(inputName,
                    "no records (its first record would lie at its end); the feature file holds the header only");
    }
  }

 private:
  std::unique_ptr<DataSetFile> file_;
  bool wholeIndex_;  // FEATURESET 2: the sequence number is the index itself
};

}  // namespace

std::unique_ptr<SampleSource> OpenDataSetRecording(const std::string& path, const ConversionOptions& options,
                                                   std::string* error, platform::OpenMode mode) {
  std::unique_ptr<DataSetFile> file = OpenDataSet(path, error, mode);
  if (!file) return nullptr;
  return std::make_unique<DataSetSource>(std::move(file), options.featureSet == 2);
}

int ConvertDataSetFile(const std::string& inputName, const std::string* outputName,
                       ConversionOptions* options, std::string* error) {
  return ConvertRecording(NameKind::kDataSet, inputName, outputName, options, error);
}
