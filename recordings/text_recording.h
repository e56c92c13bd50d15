// Converting a text recording (comma-separated values, one sample per data
// line) into its feature file.
#ifndef BRELVIK_RECORDINGS_TEXT_RECORDING_H_
#define BRELVIK_RECORDINGS_TEXT_RECORDING_H_

#include <functional>
#include <memory>
#include <string>

#include "features/options.h"
#include "platform/file_system.h"
#include "recordings/sensor_sample.h"

class SampleSource;

// Opens inputName as a text recording read with the given options.  Null
// with *error filled when it cannot be opened (with kRegularOnly, also when
// it is not a regular file).
std::unique_ptr<SampleSource> OpenTextRecording(const std::string& inputName, const ConversionOptions& options,
                                                std::string* error,
                                                platform::OpenMode mode = platform::OpenMode::kAny);

// Reads inputName as a text recording with the given options, as a
// conversion reads it, and hands each sample to take, in order; no feature
// file is made.  Returns 0 after warning on stderr about what was passed
// over, or -1 with *error filled when the input cannot be opened or read or
// none of its data lines gave a sample.
int ReadTextSamples(const std::string& inputName, const ConversionOptions& options,
                    const std::function<void(const SensorSample&)>& take, std::string* error);

// Converts inputName (see Convert in conversion.h).  outputName may be null: the default name beside the
// input is used.  Prints the progress line "<input> -> <output>" once the
// input is open.  Returns 0 when the whole input was converted, -1 with
// *error filled when the input cannot be opened or read, when it has data
// lines and none of them gave a sample (the error names the likely cause),
// or when the feature file cannot be created or written.
int ConvertTextFile(const std::string& inputName, const std::string* outputName,
                    ConversionOptions* options, std::string* error);

#endif  // BRELVIK_RECORDINGS_TEXT_RECORDING_H_
