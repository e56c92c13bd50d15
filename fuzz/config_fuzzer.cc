// Fuzz target: an arbitrary byte string as a configuration file.
//
// LoadConfigFile must read it to its end, print a log of the right outline
// (its first and last lines, and "  +Label : value" between), leave exactly
// the record that an independent reading of the file gives and print
// exactly that reading's log, and put every warning on one line of its own
// naming the file, exactly the warnings of that reading.  The reading
// covers every key, the opt-in ones included (ATTITUDEFREQUENCY marking the
// rate as set and warning about one not above 0), and AXES: the 24
// rotations taken and logged in their canonical form, anything else warned
// about and ignored; the two rates read as whole or real numbers after the
// feature set in force, and settled once the file is read (SettleRates):
// exactly the log lines and warnings of that reading's settling; and the
// table keys (SEPARATOR, the columns, the time's column, unit and gap limit,
// GYROFILE, the row tags, DATRECORDINGS).
// Each input is applied three times: to the defaults, to a record whose
// fileType is already 2, as when the file beside the executable set it, and
// to one whose featureSet is already 2.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/config.h"
#include "features/options.h"
#include "fuzz/captured_output.h"
#include "fuzz/check.h"
#include "fuzz/config_reference.h"
#include "fuzz/fuzz_options.h"
#include "fuzz/scratch.h"

namespace {

void CheckWarnings(const std::string& err, const std::string& path) {
  const std::string prefix = "brelvik: warning: " + path + ":";
  std::string_view rest = err;
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    FUZZ_REQUIRE(lf != std::string_view::npos, "a warning without its line feed");
    FUZZ_REQUIRE(rest.substr(0, prefix.size()) == prefix,
                 "a warning line that does not name the file: " + std::string(rest.substr(0, lf)));
    rest.remove_prefix(lf + 1);
  }
}

void ApplyOnce(std::string_view text, const std::string& path, const ConversionOptions& start) {
  ConversionOptions options = start;
  RateLines rates;
  fuzz::CapturedOutput output;
  const int result = LoadConfigFile(path, &options, &rates);
  output.Finish();
  fuzz::CapturedOutput settled;
  SettleRates(rates, options);
  settled.Finish();

  FUZZ_REQUIRE(result == 0, "LoadConfigFile gave " + std::to_string(result) + " for a readable file");
  const std::string shape = reference::CheckLogShape(output.out(), path);
  FUZZ_REQUIRE(shape.empty(), shape + "\nlog:\n" + output.out());
  const reference::ConfigOutcome expected = reference::ExpectedConfig(text, path, start);
  FUZZ_REQUIRE(output.out() == expected.log, "log:\n" + output.out() + "expected:\n" + expected.log);
  FUZZ_REQUIRE(fuzz::SameOptions(options, expected.options),
               "record " + fuzz::Describe(options) + "\nexpected " + fuzz::Describe(expected.options));
  CheckWarnings(output.err(), path);
  FUZZ_REQUIRE(output.err() == expected.warnings, "warnings:\n" + output.err() + "expected:\n" + expected.warnings);
  FUZZ_REQUIRE(settled.out() == expected.settledLog,
               "settled log:\n" + settled.out() + "expected:\n" + expected.settledLog);
  CheckWarnings(settled.err(), path);
  FUZZ_REQUIRE(settled.err() == expected.settledWarnings,
               "settled warnings:\n" + settled.err() + "expected:\n" + expected.settledWarnings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchPath("brelvik.cnf");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFileOrDie(path, text);

  ConversionOptions defaults;
  InitOptions(&defaults);
  ApplyOnce(text, path, defaults);
  ConversionOptions realFactors = defaults;
  realFactors.fileType = 2;
  ApplyOnce(text, path, realFactors);
  ConversionOptions realRates = defaults;
  realRates.featureSet = 2;
  ApplyOnce(text, path, realRates);
  return 0;
}
