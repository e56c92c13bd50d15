// The settings of a Python call, read as the command line reads its
// configuration: files (a profile's brelvik.cnf, those named by config=)
// and the lines made from keyword settings, in order, by the same reader,
// then the rates settled and checked as after the command line's files.
// No standard file is read (/etc/brelvik.cnf, the one beside a program, the
// working directory's brelvik.cnf): a call's results depend on what it
// names alone.
#ifndef BRELVIK_PYTHON_SETTINGS_H_
#define BRELVIK_PYTHON_SETTINGS_H_

#include <string>
#include <vector>

#include "features/options.h"

struct SettingsSource {
  bool file = false;  // a file at path `name`, else the lines `text` named `name`
  std::string name;
  std::string text;
};

// Starts from the defaults and applies each source in order.  False when a
// file could not be read or does not exist (reported, as for --config).
// Every message goes through driver/diagnostics.h: the caller catches them.
bool ReadSettings(const std::vector<SettingsSource>& sources, ConversionOptions* options);

#endif  // BRELVIK_PYTHON_SETTINGS_H_
