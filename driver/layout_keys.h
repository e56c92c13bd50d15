// The configuration keys that describe tables of other layouts: which
// character separates the fields, which columns hold the values and the
// time, the time's unit, where the angular rate comes from (a partner file
// or rows of its own), and how long a step between two times may be.
// Each is off by default; with none set, recordings are read as they
// always were.
#ifndef BRELVIK_DRIVER_LAYOUT_KEYS_H_
#define BRELVIK_DRIVER_LAYOUT_KEYS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "features/options.h"

// Applies the line's key when it is one of these (upperKey is the key in
// upper case, value the value token with its line feed, if any).  Logs the
// value stored on stdout, or warns on stderr, naming path and line, and
// leaves the setting as it was.  Returns false, touching nothing, for any
// other key.
bool ApplyLayoutKey(const std::string& path, uint64_t lineNumber, const std::string& upperKey,
                    std::string_view key, std::string_view value, ConversionOptions* options);

#endif  // BRELVIK_DRIVER_LAYOUT_KEYS_H_
