// Fuzz target: a whole conversion of an arbitrary byte string as a text
// recording, through ConvertTextFile.
//
// Input: the settings bytes (fuzz_options.h), a layout byte and a shift
// byte, then the recording.  When the layout byte's low three bits are 001,
// the recording is preceded by one long comment line that puts the reader's
// 256 KiB block boundary `shift` bytes into the recording, so that lines,
// CR LF pairs, runs of leading blanks and fields are cut by a block
// boundary.
//
// Under FEATURESET 1 the feature file must have exactly one header line, the
// one its flags select, and one row per sample kept (data lines with enough
// fields, counted independently, leading blanks passed over when asked;
// every N-th under decimation), each row with as many integer fields as the
// header names and the input's values in its sample columns (cut to 16 bits
// or kept at 32 under full range; numbered by sample without a leading
// column; after the mounting) (feature_check.h).  Under FEATURESET 2, whose
// feature file the feature computation of that set makes, the reading is
// checked through ReadTextSamples: exactly the reference's samples, in
// order, with their whole sequence numbers.  Standard error must hold
// exactly the warnings due: a byte-order mark that kept line 1 from being a
// data line (FEATURESET 1); no data lines; the number of data lines too
// short and the fields they need; the lines with an empty (moved) field and
// with a field that is no plain number, each with its first line; the
// number of values cut to 16 bits and the line of the first (never under
// full range).  A recording whose data lines give no sample must fail, with
// the reason's start due, and leave nothing.  See conversion_check.h for the
// rest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/captured_output.h"
#include "fuzz/check.h"
#include "fuzz/conversion_check.h"
#include "fuzz/fuzz_options.h"
#include "fuzz/reference.h"
#include "fuzz/scratch.h"
#include "recordings/text_recording.h"

namespace {

// The text reader reads its input in blocks of this size.
constexpr size_t kReaderBlock = size_t{1} << 18;

// The warnings a reading of the recording is due, each a line.
std::string Warnings(const ConversionOptions& o, const reference::TextReading& reading, const std::string& input) {
  const std::string warning = "brelvik: warning: " + input + ": ";
  const bool two = o.featureSet == 2;
  std::string text;
  if (reading.byteOrderMark) {
    text += warning +
            "line 1 was skipped: a UTF-8 byte-order mark before it made it no data line (FEATURESET 2 passes over "
            "the mark)\n";
  }
  if (reading.dataLines == 0) {
    text += warning +
            "no data lines (a data line begins with a digit or \"-\"); the feature file holds the header only\n";
  }
  if (reading.shortLines > 0) {
    text += warning + std::to_string(reading.shortLines) + " data line(s) with fewer than " +
            std::to_string(reference::FieldsNeeded(o)) + " fields skipped\n";
  }
  if (reading.emptyLines > 0) {
    const std::string first = "(the first: line " + std::to_string(reading.firstEmptyLine) + ")";
    text += warning + std::to_string(reading.emptyLines) + " data line(s) with an empty field " +
            (two ? "skipped " + first
                 : "read with the fields after it moved up one place " + first + "; FEATURESET 2 skips such lines") +
            "\n";
  }
  if (reading.numberLines > 0) {
    const std::string first = "(the first: line " + std::to_string(reading.firstNumberLine) + ")";
    text += warning + std::to_string(reading.numberLines) +
            " data line(s) with a field that is not a number or has characters after its number " +
            (two ? "skipped " + first
                 : "read as 0 or as the number it begins with " + first + "; FEATURESET 2 skips such lines") +
            "\n";
  }
  if (reading.cut > 0) {
    text += warning + std::to_string(reading.cut) +
            " value(s) outside -32768..32767 were cut to 16 bits (the first on line " +
            std::to_string(reading.firstCutLine) + "); FULLRANGE 1 keeps them whole\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchPath("in.csv");
  static const std::string output = fuzz::ScratchPath("out_JUX.csv");
  fuzz::ByteReader bytes(data, size);
  fuzz::ConversionRun run;
  run.inputName = "in.csv";
  run.outputName = "out_JUX.csv";
  run.before = fuzz::OptionsFromBytes(&bytes);
  const uint8_t layout = bytes.Next();
  const uint8_t shift = bytes.Next();

  std::string recording;
  if ((layout & 7) == 1) {
    const size_t padding = kReaderBlock - shift;
    recording.reserve(padding + bytes.Rest().size());
    recording += '#';
    recording.append(padding - 2, 'x');
    recording += '\n';
  }
  recording += bytes.Rest();
  fuzz::WriteFileOrDie(input, recording);
  fuzz::RemoveFile(output);

  const bool real = run.before.fileType == 2;
  const reference::TextReading reading = reference::ReadText(run.before, real, recording);
  const bool noSample = reading.dataLines > 0 && reading.samples.empty();
  const std::string noSampleError =
      noSample ? "no sample read from its " + std::to_string(reading.dataLines) + " data line(s): " : "";

  if (run.before.featureSet == 2) {
    std::vector<SensorSample> samples;
    std::string error;
    fuzz::CapturedOutput captured;
    const int result = ReadTextSamples(
        input, run.before, [&samples](const SensorSample& s) { samples.push_back(s); }, &error);
    captured.Finish();
    FUZZ_REQUIRE(result == (noSample ? -1 : 0), "result " + std::to_string(result) + " (" + error + "); " +
                                                    fuzz::Describe(run.before));
    FUZZ_REQUIRE(captured.out().empty(), "standard output: \"" + captured.out() + "\"");
    if (noSample) {
      FUZZ_REQUIRE(error.compare(0, noSampleError.size(), noSampleError) == 0, "the failure: " + error);
      FUZZ_REQUIRE(captured.err().empty(), "standard error after a failure: " + captured.err());
    } else {
      const std::string warnings = Warnings(run.before, reading, input);
      FUZZ_REQUIRE(captured.err() == warnings, "standard error:\n" + captured.err() + "expected:\n" + warnings +
                                                   fuzz::Describe(run.before));
    }
    FUZZ_REQUIRE(samples.size() == reading.samples.size(),
                 std::to_string(samples.size()) + " samples where the reference reads " +
                     std::to_string(reading.samples.size()) + "; " + fuzz::Describe(run.before));
    for (size_t i = 0; i < samples.size(); ++i) {
      FUZZ_REQUIRE(reference::SameSample(samples[i], reading.samples[i]),
                   "sample " + std::to_string(i) + " " + reference::Describe(samples[i]) + " where " +
                       reference::Describe(reading.samples[i]) + " is due; " + fuzz::Describe(run.before));
    }
    return 0;
  }

  run.after = run.before;
  fuzz::CapturedOutput captured;
  run.result = ConvertTextFile(input, &output, &run.after, &run.error);
  captured.Finish();
  run.warnings = Warnings(run.before, reading, input);
  run.noSampleError = noSampleError;
  run.wideValues = run.before.fullRange != 0;
  fuzz::CheckConversion(run, captured, reading.samples);
  return 0;
}
