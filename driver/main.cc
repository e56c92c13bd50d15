// brelvik: converts inertial-sensor recordings into feature files.
//
//   brelvik <csv_file> [<jux_file>]   one file
//   brelvik <file_selector>           the matching recordings of the working directory
//   brelvik -r [<file_selector>]      the same in every subdirectory too
//
// Exit status: 0 when everything asked for was converted, 1 after the usage
// text, 2 when a conversion failed or nothing was converted.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "driver/config.h"
#include "driver/convert.h"
#include "driver/diagnostics.h"
#include "features/options.h"
#include "driver/walk.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "recordings/output_name.h"

namespace {

void PrintUsage() {
  std::printf("Usage: brelvik <csv_file> [<jux_file>]\n");
  std::printf("       brelvik <file_selector>\n");
  std::printf("       brelvik -r [<file_selector>]\n");
}

int StatusOf(const WalkCounts& counts) { return counts.converted > 0 && counts.failed == 0 ? 0 : 2; }

// The status of a "-r" walk, which says so when it found nothing to convert.
int RecursiveStatus(const WalkCounts& counts, const std::string* selector, const ConversionOptions& options) {
  if (counts.converted == 0 && counts.failed == 0) {
    std::string kinds = "(.csv";
    if (options.txtRecordings != 0) kinds += ", .txt";
    if (options.datRecordings != 0) kinds += ", .dat";
    kinds += " or .bin)";
    ReportFailure(selector ? *selector : ".",
                  selector ? "no recording " + kinds + " matches it in this tree"
                           : "no recording " + kinds + " in this tree");
  }
  return StatusOf(counts);
}

// Roll, pitch and yaw are right only when the estimator's rate is the rate
// of the rows; said once, when ATTITUDEFREQUENCY was set.  The rates
// compared are those of the feature set in force: the real ones under
// FEATURESET 2 (102.4 and 102.4 agree), the whole ones under 1.
void WarnAboutRates(const ConversionOptions& options) {
  if (!options.attitudeFrequencySet) return;
  if (options.featureSet == 2) {
    const double filter = IsRealRate(options.samplingFrequencyReal) ? options.samplingFrequencyReal : 50.0;
    const double attitude = IsRealRate(options.attitudeFrequencyReal) ? options.attitudeFrequencyReal : 50.0;
    if (filter == attitude) return;
    ReportWarning("the filters are designed for " + RateText(filter) +
                  " rows per second (SAMPLINGFREQUENCY) but roll, pitch and yaw assume " + RateText(attitude) +
                  " (ATTITUDEFREQUENCY)");
    return;
  }
  const int32_t filter = options.samplingFrequency > 0 ? options.samplingFrequency : 50;
  const int32_t attitude = options.attitudeFrequency > 0 ? options.attitudeFrequency : 50;
  if (filter == attitude) return;
  ReportWarning("the filters are designed for " + std::to_string(filter) +
                " rows per second (SAMPLINGFREQUENCY) but roll, pitch and yaw assume " + std::to_string(attitude) +
                " (ATTITUDEFREQUENCY)");
}

// A walk of the working directory, or of the directory part of the selector.
WalkCounts Walk(const std::string* selector, bool recursive, ConversionOptions* options,
                const FileIdentity* skip = nullptr) {
  WalkCounts counts;
  if (!selector) {
    ProcessDirectory(".", nullptr, recursive, options, &counts, skip);
    return counts;
  }
  std::string directory, pattern;
  SplitSelector(*selector, &directory, &pattern);
  ProcessDirectory(directory, &pattern, recursive, options, &counts, skip);
  return counts;
}

// One name on the command line.  A name of a file is converted as typed;
// when its last part holds wildcard characters ("*.csv" can be a file's
// name), it is also a selector for the other files of its directory.  A
// name that is not convertible as a file is applied as a selector.
int ConvertOne(const std::string& name, ConversionOptions* options) {
  const bool wildcards = platform::HasWildcards(std::string(platform::BaseName(name)));
  platform::FileInfo info;
  std::string reason;
  // Examined before the conversion when a walk follows anyway, so that the
  // walk knows the very file converted here.
  bool examined = wildcards && platform::CurrentFileSystem()->Stat(name, &info, &reason);
  std::string error;
  if (ConvertFile(name, nullptr, options, &error) == 0) {
    if (!wildcards) return 0;
    const FileIdentity converted{info.device, info.inode};
    const WalkCounts counts = Walk(&name, false, options, examined && info.exists ? &converted : nullptr);
    return counts.failed == 0 ? 0 : 2;
  }
  // Not convertible as a file name: apply it as a selector.  A file of that
  // name that exists failed for a reason of its own: that is reported, makes
  // the status 2 whatever the selector converts, and the walk does not try
  // the same file again.  A name that could not be examined at all (a
  // folder on its way that may not be read, say) is reported by the walk,
  // which meets the same obstacle; by the name itself only when the walk
  // reported nothing.
  if (!wildcards) examined = platform::CurrentFileSystem()->Stat(name, &info, &reason);
  const bool exists = examined && info.exists;
  const bool featureFile = EndsWith(name, kFeatureSuffix);
  if (exists || featureFile) ReportFailure(name, error);
  const FileIdentity tried{info.device, info.inode};
  const WalkCounts counts = Walk(&name, false, options, exists ? &tried : nullptr);
  if (exists || featureFile) return 2;
  if (!examined) {
    if (counts.failed == 0) ReportFailure(name, error);
    return 2;
  }
  if (counts.converted == 0 && counts.failed == 0) {
    ReportFailure(name, "no such file, and no recording matches it as a selector");
  }
  return StatusOf(counts);
}

// Whatever could not be written to standard output is a failure too: a
// full disk or a closed pipe must not pass for success.
int FinishStandardOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int error = errno;
    ReportFailure("standard output", std::string("write error: ") + std::strerror(error ? error : EIO));
    return status == 1 ? 1 : 2;
  }
  return status;
}

int Run(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    PrintUsage();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("brelvik %s\n", BRELVIK_VERSION);
    return 0;
  }
  if (argc != 2 && argc != 3) {
    PrintUsage();
    return 1;
  }

  platform::InstallInterruptCleanup();
  ConversionOptions options;
  InitOptions(&options);
  if (LoadConfigFiles(&options) != 0) return 2;
  WarnAboutRates(options);

  const std::string first = argv[1];
  const bool recursive = first == "-r";
  if (argc == 2) {
    if (recursive) return RecursiveStatus(Walk(nullptr, true, &options), nullptr, options);
    return ConvertOne(first, &options);
  }
  const std::string second = argv[2];
  if (recursive) return RecursiveStatus(Walk(&second, true, &options), &second, options);
  std::string error;
  if (ConvertFile(first, &second, &options, &error) != 0) {
    ReportFailure(first, error);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: no output may become descriptor 1 or 2.
  platform::ReserveStandardStreams();
  int status;
  try {
    status = Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Each conversion reports its own; this is memory refused outside one
    // (reading the configuration, listing a folder).
    ReportFailure(std::string("out of memory: the system would not give the program the memory it needs"));
    status = 2;
  }
  return FinishStandardOutput(status);
}
