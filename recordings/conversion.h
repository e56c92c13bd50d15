// The one routine that turns a recording into its feature file, whatever
// its kind: announce the file, open the processor, pump the samples through
// it, finish the feature file or give it up, and warn about what the reader
// passed over.  The readers of each kind are sample sources behind it.
#ifndef BRELVIK_RECORDINGS_CONVERSION_H_
#define BRELVIK_RECORDINGS_CONVERSION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "features/options.h"
#include "features/processor.h"
#include "features/summary.h"
#include "recordings/name_kind.h"

// An open recording: it owns its input and releases it when destroyed.
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // Hands every sample, in order, to the processor.  False with *error
  // filled when the input could not be read to its end, or when it gave
  // no sample that a recording of its kind must give (a text recording
  // whose data lines gave none).
  virtual bool Pump(SampleProcessor* processor, std::string* error) = 0;
  // Warns on standard error about what the conversion passed over; called
  // once the feature file is complete.
  virtual void WarnAboutSkipped(const std::string& inputName) const = 0;
  // Whether its values may use 32 bits rather than 16.
  virtual bool wideValues() const { return false; }
  // Whether each sample carries its own time (SensorSample::time).
  virtual bool timedSamples() const { return false; }
};

// Opens inputName as a recording of the given kind (a text recording or a
// data set).  Null with *error filled when it cannot be opened or is not a
// recording of that kind.
std::unique_ptr<SampleSource> OpenSampleSource(NameKind kind, const std::string& inputName,
                                               const ConversionOptions& options, std::string* error,
                                               NameUse use = NameUse::kNamed);

// Converts the open source, made from inputName, into outputName, or into
// the default name beside the input when outputName is null.  Prints the
// progress line "<input> -> <output>" first.  Returns 0 when the whole input
// was converted, -1 with *error filled when the feature file cannot be
// created or written, the input cannot be read, or the source refuses what
// it read (no feature file stays).
// When outputName is null (a walk, or a single file without a named
// output) an existing output that is not a regular file, or a symbolic
// link there that belongs to another user, is refused rather than written.
// With summary given, the rows written are summed up as they go (see
// features/summary.h) and *summary receives the result when the conversion
// succeeds; it is left as it was when the conversion fails.  Nothing else
// changes with it: the feature file, the progress line and the messages are
// the same.
int Convert(SampleSource* source, const std::string& inputName, const std::string* outputName,
            ConversionOptions* options, std::string* error, RecordingSummary* summary = nullptr);

// OpenSampleSource, then Convert (summary as there).  In a walk only
// regular files are read.  A failure to allocate memory fails the
// conversion like any other failure (-1, *error says so), with no feature
// file left.
int ConvertRecording(NameKind kind, const std::string& inputName, const std::string* outputName,
                     ConversionOptions* options, std::string* error, NameUse use = NameUse::kNamed,
                     RecordingSummary* summary = nullptr);

// Rows written by every conversion of this process that succeeded (for
// the progress of a walk).
int64_t RowsConverted();

#endif  // BRELVIK_RECORDINGS_CONVERSION_H_
