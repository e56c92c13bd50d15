// What a file name stands for, by its ending: the one place that decides
// which names are recordings, for a named file and for a walk alike.
#ifndef BRELVIK_RECORDINGS_NAME_KIND_H_
#define BRELVIK_RECORDINGS_NAME_KIND_H_

#include <string_view>

#include "features/options.h"

enum class NameKind {
  kTextRecording,  // ends in ".csv", or in ".txt" under TXTRECORDINGS, ".dat" under DATRECORDINGS
  kDataSet,        // ends in ".bin", or named under FILETYPE 4
  kFeatureFile,    // ends in "_JUX.csv": never an input
  kPartnerFile,    // the angular rate's file of a recording (GYROFILE): never an input of its own
  kOther,          // not a recording
};

// How the name reached the program.
enum class NameUse {
  kNamed,   // given on the command line as one file
  kInWalk,  // found in a directory by a selector or -r
};

// The kind of name, compared case-sensitively.  Under FILETYPE 4 a named
// file that is neither a text recording nor a feature file is read as a
// data set; a walk takes ".bin" names only.  Under TXTRECORDINGS a ".txt"
// name is a text recording, named or in a walk, and under DATRECORDINGS a
// ".dat" name.  Under GYROFILE a text recording's name must hold the part
// that names an acceleration file; one that holds the angular rate's part
// instead is a partner file, and any other is passed over by a walk (and
// refused by the reader when named).
NameKind KindOfName(std::string_view name, const ConversionOptions& options, NameUse use);

// Why a name that is no recording nearly is one: its ending is one of a
// recording's in another case (ending ".CSV", lower ".csv"), or ".txt" or
// ".dat" without the key that takes it.
enum class NearMiss { kNone, kCase, kTxtKey, kDatKey };
NearMiss NearMissOf(std::string_view name, const ConversionOptions& options, std::string* ending,
                    std::string* lower);

#endif  // BRELVIK_RECORDINGS_NAME_KIND_H_
