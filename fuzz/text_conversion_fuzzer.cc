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
// The feature file must have exactly one header line, the one its flags
// select, and one row per sample kept (data lines with enough fields,
// counted independently, leading blanks passed over when asked; every N-th
// under decimation), each row with as many integer fields as the header
// names and the input's values in its sample columns (cut to 16 bits or
// kept at 32 under full range; numbered by sample without a leading column;
// after the mounting) (feature_check.h).  Standard error must hold exactly
// the warnings due: no data lines; the number of data lines too short and
// the fields they need; the number of values cut to 16 bits and the line of
// the first (never under full range).  See conversion_check.h for the rest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/captured_output.h"
#include "fuzz/conversion_check.h"
#include "fuzz/fuzz_options.h"
#include "fuzz/reference.h"
#include "fuzz/scratch.h"
#include "recordings/text_recording.h"

namespace {

// The text reader reads its input in blocks of this size.
constexpr size_t kReaderBlock = size_t{1} << 18;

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

  run.after = run.before;
  fuzz::CapturedOutput captured;
  run.result = ConvertTextFile(input, &output, &run.after, &run.error);
  captured.Finish();

  const bool real = run.before.fileType == 2;
  const reference::TextReading reading = reference::ReadText(run.before, real, recording);
  const std::string warning = "brelvik: warning: " + input + ": ";
  if (reading.dataLines == 0) {
    run.warnings += warning +
                    "no data lines (a data line begins with a digit or \"-\"); the feature file holds the header only\n";
  }
  if (reading.shortLines > 0) {
    run.warnings += warning + std::to_string(reading.shortLines) + " data line(s) with fewer than " +
                    std::to_string(reference::FieldsNeeded(run.before)) + " fields skipped\n";
  }
  if (reading.cut > 0) {
    run.warnings += warning + std::to_string(reading.cut) +
                    " value(s) outside -32768..32767 were cut to 16 bits (the first on line " +
                    std::to_string(reading.firstCutLine) + "); FULLRANGE 1 keeps them whole\n";
  }
  run.wideValues = run.before.fullRange != 0;
  fuzz::CheckConversion(run, captured, reading.samples);
  return 0;
}
