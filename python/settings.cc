// Reading a call's settings.
#include "python/settings.h"

#include "driver/config.h"
#include "driver/diagnostics.h"
#include "platform/file_system.h"

bool ReadSettings(const std::vector<SettingsSource>& sources, ConversionOptions* options) {
  InitOptions(options);
  RateLines rates;
  bool read = true;
  for (const SettingsSource& source : sources) {
    if (!source.file) {
      LoadConfigText(source.name, source.text, options, &rates);
      continue;
    }
    // Asked for by name: one that is not there is a failure, never the
    // defaults in its place.
    platform::FileInfo info;
    std::string reason;
    if (platform::CurrentFileSystem()->Stat(source.name, &info, &reason) && !info.exists) {
      ReportFailure(source.name, "no such configuration file; nothing is converted");
      read = false;
      continue;
    }
    if (LoadConfigFile(source.name, options, &rates) != 0) read = false;
  }
  if (!read) return false;
  SettleRates(rates, *options);
  WarnAboutRates(*options);
  return true;
}
