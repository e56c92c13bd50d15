// Fuzz target: a whole conversion of an arbitrary byte string as a binary
// data set, through ConvertDataSetFile.
//
// Input: the settings bytes (fuzz_options.h), then the data set.  A file
// that is not a data set (shorter than its 24-byte header, another magic,
// an offset inside the header or past the end) must be refused without a
// progress line or an output.  Any other file gives a feature file with one
// row per whole record from the offset on (every N-th under decimation),
// whose sample columns hold the record's index cut to 16 bits and its six
// little-endian values, after the mounting with its negation saturating at
// 16 bits whatever the full-range setting (feature_check.h); nothing on
// standard error but the warning of a file whose offset is its size (no
// records); see conversion_check.h for the rest.  Under a mounting other than
// the identity, the same data set with its values turned beforehand by the
// reference, converted without a mounting, must give the same feature file
// byte for byte: the mounting comes before everything else.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/captured_output.h"
#include "fuzz/check.h"
#include "fuzz/conversion_check.h"
#include "fuzz/feature_check.h"
#include "fuzz/fuzz_options.h"
#include "fuzz/reference.h"
#include "fuzz/scratch.h"
#include "recordings/data_set.h"

namespace {

int16_t Little16(std::string_view bytes, size_t at) {
  return reference::Low16(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The samples of a data set and where its records begin (*first), or false
// when it is none: the unsigned offset lies inside the header or past the
// file's end.
bool RecordSamples(std::string_view file, std::vector<SensorSample>* samples, size_t* first) {
  if (file.size() < 24 || std::memcmp(file.data(), "QK DataSet V1.0.0", 18) != 0) return false;
  const uint64_t offset = static_cast<uint64_t>(static_cast<unsigned char>(file[20])) |
                          (static_cast<uint64_t>(static_cast<unsigned char>(file[21])) << 8) |
                          (static_cast<uint64_t>(static_cast<unsigned char>(file[22])) << 16) |
                          (static_cast<uint64_t>(static_cast<unsigned char>(file[23])) << 24);
  if (offset < 24 || offset > file.size()) return false;
  *first = static_cast<size_t>(offset);
  for (size_t at = static_cast<size_t>(offset), i = 0; at + 12 <= file.size(); at += 12, ++i) {
    samples->push_back(SensorSample{reference::Low16(static_cast<int64_t>(i)), Little16(file, at),
                                    Little16(file, at + 2), Little16(file, at + 4), Little16(file, at + 6),
                                    Little16(file, at + 8), Little16(file, at + 10)});
  }
  return true;
}

void PutLittle16(std::string* bytes, size_t at, int32_t value) {
  const uint16_t v = static_cast<uint16_t>(value);
  (*bytes)[at] = static_cast<char>(v & 0xff);
  (*bytes)[at + 1] = static_cast<char>(v >> 8);
}

// The data set with every record's values turned by the mounting.
std::string MountedFile(std::string_view file, size_t first, const std::vector<SensorSample>& samples,
                        const AxisMap& axes) {
  std::string turned(file);
  for (size_t i = 0; i < samples.size(); ++i) {
    const SensorSample m = reference::Mounted(axes, false, samples[i]);
    const int32_t values[6] = {m.accX, m.accY, m.accZ, m.gyroX, m.gyroY, m.gyroZ};
    for (int k = 0; k < 6; ++k) PutLittle16(&turned, first + 12 * i + 2 * static_cast<size_t>(k), values[k]);
  }
  return turned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchPath("in.bin");
  static const std::string output = fuzz::ScratchPath("out_JUX.csv");
  fuzz::ByteReader bytes(data, size);
  fuzz::ConversionRun run;
  run.inputName = "in.bin";
  run.outputName = "out_JUX.csv";
  run.before = fuzz::OptionsFromBytes(&bytes);
  // The feature file of FEATURESET 2 is the feature computation of that
  // set, checked elsewhere; the whole record index it carries is a data
  // set test's.
  run.before.featureSet = 1;
  const std::string_view file = bytes.Rest();
  fuzz::WriteFileOrDie(input, file);
  fuzz::RemoveFile(output);

  std::vector<SensorSample> samples;
  size_t first = 0;
  run.opened = RecordSamples(file, &samples, &first);
  if (run.opened && first == file.size()) {
    run.warnings = "brelvik: warning: " + input +
                   ": no records (its first record would lie at its end); the feature file holds the header only\n";
  }
  run.after = run.before;
  fuzz::CapturedOutput captured;
  run.result = ConvertDataSetFile(input, &output, &run.after, &run.error);
  captured.Finish();
  if (!run.opened) {
    // Refused before anything was touched: the record is as it was.
    FUZZ_REQUIRE(fuzz::SameOptions(run.after, run.before), "a refused data set changed the record");
  }

  fuzz::CheckConversion(run, captured, samples);
  if (run.result != 0 || IsIdentity(run.before.axes)) return 0;

  std::string mounted;
  FUZZ_REQUIRE(fuzz::ReadWholeFile(output, &mounted), "the feature file cannot be read");
  fuzz::WriteFileOrDie(input, MountedFile(file, first, samples, run.before.axes));
  fuzz::RemoveFile(output);
  ConversionOptions plain = run.before;
  plain.axes = AxisMap{{0, 1, 2}, {1, 1, 1}};
  std::string error;
  fuzz::CapturedOutput again;
  const int result = ConvertDataSetFile(input, &output, &plain, &error);
  again.Finish();
  FUZZ_REQUIRE(result == 0, "the turned data set failed: " + error);
  std::string turned;
  FUZZ_REQUIRE(fuzz::ReadWholeFile(output, &turned), "the turned data set's feature file cannot be read");
  FUZZ_REQUIRE(turned == mounted, "mounting " + fuzz::AxesText(run.before.axes) +
                                      " does not give the feature file of the values turned beforehand; " +
                                      fuzz::Describe(run.before));
  return 0;
}
