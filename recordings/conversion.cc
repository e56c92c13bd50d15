// The conversion of one recording.
#include "recordings/conversion.h"

#include <cstdio>
#include <new>

#include "driver/diagnostics.h"
#include "recordings/data_set.h"
#include "recordings/output_name.h"
#include "recordings/table_layout.h"
#include "recordings/table_recording.h"
#include "recordings/text_recording.h"

namespace {
int64_t rowsConverted = 0;
}  // namespace

int64_t RowsConverted() { return rowsConverted; }

std::unique_ptr<SampleSource> OpenSampleSource(NameKind kind, const std::string& inputName,
                                               const ConversionOptions& options, std::string* error,
                                               NameUse use) {
  // A walk reads regular files only; a name given on the command line may
  // be a FIFO or a device.
  const platform::OpenMode mode =
      use == NameUse::kInWalk ? platform::OpenMode::kRegularOnly : platform::OpenMode::kAny;
  switch (kind) {
    case NameKind::kTextRecording:
      if (UsesTableLayout(options)) return OpenTableRecording(inputName, options, error, mode);
      return OpenTextRecording(inputName, options, error, mode);
    case NameKind::kDataSet:
      return OpenDataSetRecording(inputName, options, error, mode);
    case NameKind::kFeatureFile:
    case NameKind::kPartnerFile:
    case NameKind::kOther:
      break;
  }
  *error = "not a recording";
  return nullptr;
}

int Convert(SampleSource* source, const std::string& inputName, const std::string* outputName,
            ConversionOptions* options, std::string* error, RecordingSummary* summary) {
  const std::string output = outputName ? *outputName : DefaultOutputName(inputName);
  // A name with a control character in it is printed escaped, as on stderr.
  Log("%s -> %s\n", Printable(inputName).c_str(), Printable(output).c_str());

  SampleProcessor processor;
  if (OpenProcessor(&processor, options, output, error, &inputName, outputName == nullptr) != 0) return -1;
  processor.wideValues = source->wideValues();
  processor.timedRows = source->timedSamples();
  SummaryAccumulator accumulator;
  if (summary) AttachSummary(&processor, &accumulator);
  bool pumped = false;
  try {
    pumped = source->Pump(&processor, error);
  } catch (...) {
    AbandonProcessor(&processor);  // no temporary stays, a file in place is emptied
    throw;
  }
  if (!pumped) {
    AbandonProcessor(&processor);
    return -1;
  }
  if (CloseProcessor(&processor, error) != 0) return -1;
  rowsConverted += processor.rowCount;
  if (summary) *summary = accumulator.Result();
  source->WarnAboutSkipped(inputName);
  return 0;
}

int ConvertRecording(NameKind kind, const std::string& inputName, const std::string* outputName,
                     ConversionOptions* options, std::string* error, NameUse use, RecordingSummary* summary) {
  try {
    std::unique_ptr<SampleSource> source = OpenSampleSource(kind, inputName, *options, error, use);
    if (!source) return -1;
    return Convert(source.get(), inputName, outputName, options, error, summary);
  } catch (const std::bad_alloc&) {
    // A memory limit (ulimit -v, a cluster job's) fails this file alone.
    *error = "out of memory: the system would not give the conversion the memory it needs; no feature file written";
    return -1;
  }
}
