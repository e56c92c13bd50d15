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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/config.h"
#include "driver/convert.h"
#include "driver/diagnostics.h"
#include "driver/parallel.h"
#include "driver/progress.h"
#include "driver/summary_file.h"
#include "driver/walk.h"
#include "features/options.h"
#include "platform/worker.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/platform.h"
#include "recordings/conversion.h"
#include "recordings/name_kind.h"
#include "recordings/output_name.h"

namespace {

// A usage error: why, then the usage lines, on stderr.  Status 1.
int UsageError(const std::string& reason) {
  ReportFailure(reason);
  std::fflush(stdout);
  std::fputs(UsageText().c_str(), stderr);
  return 1;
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

// A walk of the working directory, or of the directory part of the selector.
// The conversions run at once (-j), while a walk hands them out.
ParallelConversions* parallel = nullptr;
// The walk's progress line is shown (a terminal, the log on).
bool showProgress = false;

void WalkFrom(const std::string* selector, bool recursive, ConversionOptions* options, WalkCounts* counts,
              const FileIdentity* skip, const WalkAction* action) {
  if (!selector) {
    ProcessDirectory(".", nullptr, recursive, options, counts, skip, action);
  } else {
    std::string directory, pattern;
    SplitSelector(*selector, &directory, &pattern);
    ProcessDirectory(directory, &pattern, recursive, options, counts, skip, action);
  }
}

// The recordings a walk would convert, found without a word: what the
// walk itself will report, it reports then.
int64_t CountRecordings(const std::string* selector, bool recursive, ConversionOptions* options,
                        const FileIdentity* skip) {
  int64_t found = 0;
  const WalkAction count = [&found](NameKind, const std::string&, std::string*) {
    ++found;
    return true;
  };
  std::string unheard;
  CaptureOutput(&unheard, &unheard);
  WalkCounts counts;
  WalkFrom(selector, recursive, options, &counts, skip, &count);
  CaptureOutput(nullptr, nullptr);
  return found;
}

WalkCounts Walk(const std::string* selector, bool recursive, ConversionOptions* options,
                const FileIdentity* skip = nullptr, const WalkAction* action = nullptr) {
  WalkCounts counts;
  if (!showProgress) {
    WalkFrom(selector, recursive, options, &counts, skip, action);
  } else {
    Progress progress(CountRecordings(selector, recursive, options, skip));
    // Each recording's end moves the line on: reported by the conversions
    // run at once, or here after each one done in turn.
    if (parallel) parallel->OnDone([&progress](int64_t rows) { progress.Done(rows); });
    const WalkAction step = [&](NameKind kind, const std::string& path, std::string* error) {
      const int64_t rows = RowsConverted();
      const bool done = action ? (*action)(kind, path, error)
                               : ConvertRecording(kind, path, nullptr, options, error, NameUse::kInWalk) == 0;
      if (!parallel) progress.Done(done ? RowsConverted() - rows : 0);
      return done;
    };
    WalkFrom(selector, recursive, options, &counts, skip, &step);
    if (parallel) {
      parallel->Finish();
      parallel->OnDone(nullptr);
    }
  }
  if (parallel) {
    // Each was counted as converted when it started.
    parallel->Finish();
    counts.converted -= parallel->failed();
    counts.failed += parallel->failed();
    counts.warned += parallel->warned();
    parallel->ResetCounts();
  }
  return counts;
}

// One name on the command line.  A name of a file is converted as typed;
// when its last part holds wildcard characters ("*.csv" can be a file's
// name), it is also a selector for the other files of its directory.  A
// name that is not convertible as a file is applied as a selector.
int ConvertOne(const std::string& name, ConversionOptions* options, const WalkAction* action,
               const WalkAction* walkAction, bool countsAtEnd) {
  const bool wildcards = platform::HasWildcards(std::string(platform::BaseName(name)));
  platform::FileInfo info;
  std::string reason;
  // Examined before the conversion when a walk follows anyway, so that the
  // walk knows the very file converted here.
  bool examined = wildcards && platform::CurrentFileSystem()->Stat(name, &info, &reason);
  std::string error;
  auto convertFile = [&]() {
    if (!action) return ConvertFile(name, nullptr, options, &error);
    // Listed, not converted, when it is a recording that is there; any
    // other name fails in ConvertFile before anything is converted, and
    // says why.
    const NameKind kind = KindOfName(name, *options, NameUse::kNamed);
    platform::FileInfo file;
    std::string why;
    if ((kind == NameKind::kTextRecording || kind == NameKind::kDataSet) &&
        platform::CurrentFileSystem()->Stat(name, &file, &why) && file.exists && !file.directory) {
      return (*action)(kind, name, &error) ? 0 : -1;
    }
    ConvertFile(name, nullptr, options, &error);
    return -1;
  };
  auto finish = [&](const WalkCounts& counts, int status) {
    if (countsAtEnd) ReportNote(CountsText(counts));
    return status;
  };
  if (convertFile() == 0) {
    if (!wildcards) return 0;
    const FileIdentity converted{info.device, info.inode};
    const WalkCounts counts =
        Walk(&name, false, options, examined && info.exists ? &converted : nullptr, walkAction);
    return finish(counts, counts.failed == 0 ? 0 : 2);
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
  const WalkCounts counts = Walk(&name, false, options, exists ? &tried : nullptr, walkAction);
  if (exists || featureFile) return finish(counts, 2);
  if (!examined) {
    if (counts.failed == 0) ReportFailure(name, error);
    return finish(counts, 2);
  }
  if (counts.converted == 0 && counts.failed == 0) {
    ReportFailure(name, "no such file, and no recording matches it as a selector");
  }
  return finish(counts, StatusOf(counts));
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

// The folders where installed profiles are looked for: BRELVIK_PROFILES
// when set, share/brelvik/profiles beside the program's bin folder, and a
// build's source tree.
std::vector<std::string> ProfileFolders() {
  std::vector<std::string> folders;
  if (const char* env = std::getenv("BRELVIK_PROFILES"); env && *env) folders.emplace_back(env);
  std::string executable, error;
  if (platform::ExecutablePath(&executable, &error)) {
    const std::string bin(executable.substr(0, executable.size() - platform::BaseName(executable).size()));
    folders.push_back(platform::JoinPath(platform::JoinPath(bin, ".."), "share/brelvik/profiles"));
  }
#ifdef BRELVIK_SOURCE_PROFILES
  folders.emplace_back(BRELVIK_SOURCE_PROFILES);
#endif
  return folders;
}

// The brelvik.cnf of the profile named, or empty (reported) when there is
// none of that name.
std::string ProfilePath(const std::string& name) {
  const bool plain = name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
  if (plain) {
    for (const std::string& folder : ProfileFolders()) {
      const std::string path = platform::JoinPath(platform::JoinPath(folder, name), "brelvik.cnf");
      platform::FileInfo info;
      std::string reason;
      if (platform::CurrentFileSystem()->Stat(path, &info, &reason) && info.exists && info.regular) return path;
    }
  }
  ReportFailure(name, "no profile of that name (brelvik --profile list lists them); nothing is converted");
  return std::string();
}

// --profile list: each installed profile and the first line of its
// brelvik.cnf, one a line.
int ListProfiles() {
  for (const std::string& folder : ProfileFolders()) {
    std::vector<platform::DirectoryEntry> entries;
    std::string error;
    if (!platform::ListDirectory(folder, "*", &entries, &error)) continue;
    bool any = false;
    for (const platform::DirectoryEntry& e : entries) {
      if (!e.isDirectory) continue;
      const std::string path = platform::JoinPath(platform::JoinPath(folder, e.name), "brelvik.cnf");
      std::unique_ptr<platform::InputFile> in = platform::CurrentFileSystem()->Open(path, platform::OpenMode::kRegularOnly, &error);
      if (!in) continue;
      char text[512];
      size_t got = 0;
      std::string first;
      if (in->Read(text, sizeof text, &got, &error)) first.assign(text, got);
      first = first.substr(0, first.find_first_of("\r\n"));
      if (first.rfind("# ", 0) == 0) first = first.substr(2);
      std::printf("%-14s %s\n", Printable(e.name).c_str(), Printable(first).c_str());
      any = true;
    }
    if (any) {
      std::printf("(in %s)\n", Printable(folder).c_str());
      return 0;
    }
  }
  ReportFailure("no installed profiles found (looked in share/brelvik/profiles beside the program, and in "
                "BRELVIK_PROFILES)");
  return 2;
}

// --list: each recording a walk or name would convert, one a line.
bool ListRecording(NameKind, const std::string& path, std::string*) {
  std::printf("%s\n", Printable(path).c_str());
  return true;
}

int Run(int argc, char** argv) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &line, &error)) return UsageError(error);
  if (line.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("brelvik %s\n", BRELVIK_VERSION);
    return 0;
  }
  if (line.listProfiles) return ListProfiles();
  if (!CheckNames(line, &error)) return UsageError(error);
  SetQuiet(line.quiet);

  platform::InstallInterruptCleanup();
  ConversionOptions options;
  InitOptions(&options);
  std::vector<std::string> named;
  for (const CommandLine::ConfigSource& source : line.configs) {
    if (!source.profile) {
      named.push_back(source.name);
      continue;
    }
    const std::string path = ProfilePath(source.name);
    if (path.empty()) return 2;
    named.push_back(path);
  }
  if (LoadConfigFiles(&options, named) != 0) return 2;
  if (line.strict && WarningsReported() > 0) {
    ReportFailure("--strict: the configuration gave " + std::to_string(WarningsReported()) +
                  " warning(s); nothing is converted");
    return 2;
  }
  WarnAboutRates(options);

  // --summary: a row for each recording converted, the file put in place
  // at the end.
  SummaryFile summary;
  const bool summarize = !line.summary.empty() && !line.list;
  if (summarize && !summary.Open(line.summary, &error)) {
    ReportFailure(error);
    return 2;
  }
  const WalkAction summarizing = [&](NameKind kind, const std::string& path, std::string* why) {
    // The name given converts as a name given (a FIFO, say); a walk's
    // finds as a walk's.
    const NameUse use = !line.names.empty() && path == line.names[0] ? NameUse::kNamed : NameUse::kInWalk;
    RecordingSummary result;
    if (ConvertRecording(kind, path, nullptr, &options, why, use, &result) != 0) return false;
    summary.Add(path, DefaultOutputName(path), result);
    return true;
  };
  auto commit = [&](int status) {
    if (!summarize) return status;
    std::string why;
    if (!summary.Commit(&why)) {
      ReportFailure(why);
      return 2;
    }
    return status;
  };

  const WalkAction listing = ListRecording;
  const WalkAction* action = line.list ? &listing : summarize ? &summarizing : nullptr;
  // -j N: a walk's conversions in child processes, N at once.
  std::unique_ptr<ParallelConversions> conversions;
  WalkAction starting;
  const WalkAction* walkAction = action;
  if (line.jobs > 1 && !line.list) {
    if (platform::WorkersSupported()) {
      conversions = std::make_unique<ParallelConversions>(line.jobs, &options, summarize ? &summary : nullptr);
      parallel = conversions.get();
      starting = [&](NameKind kind, const std::string& path, std::string* why) {
        return conversions->Start(kind, path, why);
      };
      walkAction = &starting;
    }
    // Without workers (Windows) they run one at a time, as documented.
  }
  // The progress of a walk, on a terminal, unless the log is off.
  showProgress = !line.quiet && !line.list && platform::StandardErrorIsTerminal();
  SetLogOnTerminal(platform::StandardOutputIsTerminal());
  // The counts at the end of a walk: for a terminal, or when the log is off.
  const bool countsAtEnd = line.quiet || platform::StandardErrorIsTerminal();
  auto finish = [&](const WalkCounts& counts, int status) {
    if (countsAtEnd) ReportNote(CountsText(counts));
    return status;
  };
  if (line.recursive) {
    const std::string* selector = line.names.empty() ? nullptr : &line.names[0];
    const WalkCounts counts = Walk(selector, true, &options, nullptr, walkAction);
    return commit(finish(counts, RecursiveStatus(counts, selector, options)));
  }
  std::string input = line.names[0];
  if (line.names.size() == 1) return commit(ConvertOne(input, &options, action, walkAction, countsAtEnd));
  const std::string& output = line.names[1];
  if (input == "-") {
    input = platform::StandardInputPath();
    if (input.empty()) {
      ReportFailure("-", "standard input cannot be read as a recording on this system; name a file");
      return 2;
    }
  }
  if (line.list) {
    std::printf("%s\n", Printable(line.names[0]).c_str());
    return 0;
  }
  const NameKind kind = line.names[0] == "-" ? (options.fileType == 4 ? NameKind::kDataSet : NameKind::kTextRecording)
                                             : KindOfName(input, options, NameUse::kNamed);
  RecordingSummary result;
  RecordingSummary* wanted = summarize ? &result : nullptr;
  const int converted = line.names[0] == "-"
                            ? ConvertRecording(kind, input, &output, &options, &error, NameUse::kNamed, wanted)
                            : ConvertFile(input, &output, &options, &error, wanted);
  if (converted != 0) {
    ReportFailure(line.names[0], error);
    return commit(2);
  }
  if (summarize) summary.Add(line.names[0], output, result);
  return commit(0);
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
