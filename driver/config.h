// The two configuration files: the one beside the executable, then
// brelvik.cnf in the working directory.  Each is a list of key-value lines
// that change the run's ConversionOptions record, with a log of every value
// stored on standard output and a warning on standard error for every line
// that looks like a mistake.
#ifndef BRELVIK_DRIVER_CONFIG_H_
#define BRELVIK_DRIVER_CONFIG_H_

#include <string>
#include <string_view>
#include <vector>

#include "features/options.h"

// The lines that last set the two rates, SAMPLINGFREQUENCY and
// ATTITUDEFREQUENCY, kept while the configuration files are read.  A rate
// line is read, logged and warned about in the form of the feature set in
// force when it is read (a whole number under FEATURESET 1, a real one
// under 2), but the set in force once every file is read decides which
// form is used: SettleRates sets the log right for a line that was read in
// the other form.
struct RateLines {
  struct Line {
    std::string path;  // the file; empty while no line has set the rate
    unsigned long long number = 0;
    std::string key;    // the key and the value as typed
    std::string value;
    bool real = false;  // read and logged as a real number
  };
  Line sampling;
  Line attitude;
};

// Applies the system-wide file (SystemConfigPath: /etc/brelvik.cnf on
// POSIX systems), the file beside the executable, then "brelvik.cnf", then
// each of named in order (--config, --profile), then settles the rates
// (SettleRates).  A standard file that does not exist is passed over; a
// named one is a failure.  Returns 0, or -1 when a file that exists could
// not be read, or a named one does not exist (each such failure was
// reported): then nothing may be converted, and the rates are not settled.
int LoadConfigFiles(ConversionOptions* options, const std::vector<std::string>& named = {});

// Applies one configuration file; 0 when read to its end.  -1 when it was
// skipped: a file that does not exist silently, a directory or a file that
// is not a regular one (a FIFO, a device) with a warning.  -2, reported as a
// failure, when it exists but cannot be opened or read to its end (the
// lines before a read error are applied).  The rate lines read are noted in
// *rates when it is given.
int LoadConfigFile(const std::string& path, ConversionOptions* options, RateLines* rates = nullptr);

// Applies configuration lines held in memory (text), exactly as a file of
// those lines would be applied: logged and warned about under name, as if
// that were the file's path.  Returns 0.
int LoadConfigText(const std::string& name, std::string_view text, ConversionOptions* options,
                   RateLines* rates = nullptr);

// Once every file is read: each rate whose line was read in the other form
// than the feature set in force uses, and whose two readings differ (102 and
// 102.4), is logged again with the value used, after the files' logs, and a
// warning at its line says so (and, for ATTITUDEFREQUENCY, that it is no
// rate, when it is none).  Nothing is written when no rate needs it.
void SettleRates(const RateLines& rates, const ConversionOptions& options);

// Roll, pitch and yaw are right only when the estimator's rate is the rate
// of the rows: one warning when ATTITUDEFREQUENCY was set and differs from
// SAMPLINGFREQUENCY.  The rates compared are those of the feature set in
// force: the real ones under FEATURESET 2 (102.4 and 102.4 agree), the whole
// ones under 1.
void WarnAboutRates(const ConversionOptions& options);

// The name of the configuration file beside the executable `exe`: a name
// ending in ".exe" (any case) has those last three characters replaced by
// "cnf"; any other name has ".cnf" appended.
std::string ConfigPathBesideExecutable(const std::string& exe);

#endif  // BRELVIK_DRIVER_CONFIG_H_
