// The conversion of one recording.
#include "recordings/conversion.h"

#include <cstdio>

#include "recordings/data_set.h"
#include "recordings/output_name.h"
#include "recordings/text_recording.h"

std::unique_ptr<SampleSource> OpenSampleSource(NameKind kind, const std::string& inputName,
                                               const ConversionOptions& options, std::string* error) {
  switch (kind) {
    case NameKind::kTextRecording:
      return OpenTextRecording(inputName, options, error);
    case NameKind::kDataSet:
      return OpenDataSetRecording(inputName, error);
    case NameKind::kFeatureFile:
    case NameKind::kOther:
      break;
  }
  *error = "not a recording";
  return nullptr;
}

int Convert(SampleSource* source, const std::string& inputName, const std::string* outputName,
            ConversionOptions* options, std::string* error, NameUse use) {
  const std::string output = outputName ? *outputName : DefaultOutputName(inputName);
  std::printf("%s -> %s\n", inputName.c_str(), output.c_str());

  SampleProcessor processor;
  if (OpenProcessor(&processor, options, output, error, &inputName, use == NameUse::kInWalk) != 0) return -1;
  processor.wideValues = source->wideValues();
  if (!source->Pump(&processor, error)) {
    AbandonProcessor(&processor);
    return -1;
  }
  if (CloseProcessor(&processor, error) != 0) return -1;
  source->WarnAboutSkipped(inputName);
  return 0;
}

int ConvertRecording(NameKind kind, const std::string& inputName, const std::string* outputName,
                     ConversionOptions* options, std::string* error, NameUse use) {
  std::unique_ptr<SampleSource> source = OpenSampleSource(kind, inputName, *options, error);
  if (!source) return -1;
  return Convert(source.get(), inputName, outputName, options, error, use);
}
