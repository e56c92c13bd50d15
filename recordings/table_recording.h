// Recordings in tables of other layouts, a sample source: the six values
// from one file's rows, or the acceleration and the angular rate from rows
// of their own (told apart by tags) or from two files paired by their
// names.  Rows without times are taken one per sample (two streams row by
// row); rows with times are resampled at the rate of the rows by linear
// interpolation, from the first time at which every stream has a sample to
// the last at which every stream still has one.  Both files are streamed
// together: memory stays bounded whatever their size.
#ifndef BRELVIK_RECORDINGS_TABLE_RECORDING_H_
#define BRELVIK_RECORDINGS_TABLE_RECORDING_H_

#include <memory>
#include <string>

#include "features/options.h"
#include "platform/file_system.h"

class SampleSource;

// The rows per second a timed recording is resampled at: those the filters
// see (SAMPLINGFREQUENCY, a real number under FEATURESET 2), times
// RESAMPLECOUNT when that keeps every N-th row.
double TimedRowRate(const ConversionOptions& options);

// Opens inputName, and the angular rate's file or second reading of it
// that the layout needs.  Null with *error filled when a file cannot be
// opened (with kRegularOnly, also when it is not a regular file), when a
// recording under GYROFILE has no partner, or when rows told apart by tags
// lie in a file that cannot be read twice.
std::unique_ptr<SampleSource> OpenTableRecording(const std::string& inputName, const ConversionOptions& options,
                                                 std::string* error,
                                                 platform::OpenMode mode = platform::OpenMode::kAny);

// The same for a table that is open already (in, named inputName in the
// messages), read in one stream as the options' layout says.  Null with
// *error filled when the layout needs a second stream (GYROFILE, ACCROWS,
// GYROROWS).
std::unique_ptr<SampleSource> OpenTableRecordingFrom(std::unique_ptr<platform::InputFile> in,
                                                     const std::string& inputName, const ConversionOptions& options,
                                                     std::string* error);

#endif  // BRELVIK_RECORDINGS_TABLE_RECORDING_H_
