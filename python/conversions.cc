// Conversions with their outcomes kept.
#include "python/conversions.h"

#include <new>
#include <string_view>

#include "driver/convert.h"
#include "driver/diagnostics.h"
#include "driver/summary_file.h"
#include "platform/worker.h"
#include "python/catch_output.h"
#include "recordings/conversion.h"
#include "recordings/output_name.h"

namespace {

// The status by whether it failed and whether warnings were reported.
char StatusOf(bool failed, int64_t warningsBefore) {
  if (failed) return Outcome::kFailed;
  return WarningsReported() > warningsBefore ? Outcome::kWarned : Outcome::kConverted;
}

// One recording a walk found, converted as the walk converts it.
Outcome ConvertFound(NameKind kind, const std::string& path, bool summarize, ConversionOptions* options) {
  Outcome outcome;
  outcome.path = path;
  outcome.output = DefaultOutputName(path);
  CatchOutput caught;
  const int64_t before = WarningsReported();
  RecordingSummary result;
  std::string why;
  const bool failed =
      ConvertRecording(kind, path, nullptr, options, &why, NameUse::kInWalk, summarize ? &result : nullptr) != 0;
  if (failed) ReportFailure(path, why);
  outcome.status = StatusOf(failed, before);
  outcome.messages = std::move(caught.err);
  if (!failed && summarize) outcome.summary = SummaryLine(path, outcome.output, result);
  return outcome;
}

struct Found {
  NameKind kind;
  std::string path;
};

// The walk's own lines, in order: failures become outcomes without an
// output ("brelvik: <path>: <reason>"), warnings are kept apart.
void TakeWalkLines(const std::string& lines, WalkResult* result) {
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size() - 1;
    const std::string line = lines.substr(at, end + 1 - at);
    at = end + 1;
    constexpr std::string_view kWarning = "brelvik: warning: ";
    constexpr std::string_view kFailure = "brelvik: ";
    if (line.compare(0, kWarning.size(), kWarning) == 0) {
      result->warnings += line;
      continue;
    }
    Outcome failure;
    failure.status = Outcome::kFailed;
    failure.messages = line;
    if (line.compare(0, kFailure.size(), kFailure) == 0) {
      const size_t colon = line.find(": ", kFailure.size());
      failure.path = line.substr(kFailure.size(), colon == std::string::npos ? 0 : colon - kFailure.size());
    }
    result->outcomes.push_back(std::move(failure));
  }
}

// The found recordings converted in worker processes, jobs at once, never
// two with one feature file at once; their outcomes in the order found.
// False, with nothing converted, when no worker could be started.
bool ConvertInWorkers(const std::vector<Found>& found, int jobs, bool summarize, ConversionOptions* options,
                      std::vector<Outcome>* outcomes, const std::function<bool()>& stop, size_t* converted) {
  auto serve = [options, summarize](const std::string& task) {
    const NameKind kind = static_cast<NameKind>(task[0] - '0');
    return EncodeOutcome(ConvertFound(kind, task.substr(1), summarize, options));
  };
  std::vector<platform::Worker> workers;
  std::string error;
  for (int i = 0; i < jobs; ++i) {
    platform::Worker worker;
    if (!platform::StartWorker(serve, workers, &worker, &error)) break;
    workers.push_back(worker);
  }
  if (workers.empty()) return false;
  const size_t first = outcomes->size();
  outcomes->resize(first + found.size());
  std::vector<size_t> holding(workers.size(), found.size());  // the index each worker converts, or none
  std::vector<bool> done(found.size(), false);
  auto receive = [&]() {
    size_t which = 0;
    std::string message, why;
    if (!platform::ReceiveResult(&workers, &which, &message, &why)) {
      // A worker is gone: what every worker held failed, and the rest is
      // converted here.
      for (size_t w = 0; w < workers.size(); ++w) {
        const size_t k = holding[w];
        if (k == found.size()) continue;
        Outcome& o = (*outcomes)[first + k];
        o.path = found[k].path;
        o.output = DefaultOutputName(found[k].path);
        o.status = Outcome::kFailed;
        o.messages = "brelvik: " + Printable(found[k].path) + ": " + why + "\n";
        done[k] = true;
      }
      for (platform::Worker& w : workers) platform::StopWorker(&w);
      workers.clear();
      return;
    }
    const size_t k = holding[which];
    holding[which] = found.size();
    Outcome& o = (*outcomes)[first + k];
    if (!DecodeOutcome(message, &o)) {
      o.path = found[k].path;
      o.output = DefaultOutputName(found[k].path);
      o.status = Outcome::kFailed;
      o.messages = "brelvik: " + Printable(found[k].path) + ": a worker handed back no outcome\n";
    }
    done[k] = true;
  };
  size_t k = 0;
  while (k < found.size()) {
    if (stop && stop()) break;
    if (workers.empty()) {
      (*outcomes)[first + k] = ConvertFound(found[k].kind, found[k].path, summarize, options);
      done[k] = true;
      ++k;
      continue;
    }
    const std::string output = DefaultOutputName(found[k].path);
    // Never two at once for one feature file, and a worker free.
    size_t idle = holding.size();
    bool clash = false;
    for (size_t w = 0; w < holding.size(); ++w) {
      if (holding[w] == found.size()) {
        if (idle == holding.size()) idle = w;
      } else if (DefaultOutputName(found[holding[w]].path) == output) {
        clash = true;
      }
    }
    if (idle == holding.size() || clash) {
      receive();
      continue;
    }
    std::string task(1, static_cast<char>('0' + static_cast<int>(found[k].kind)));
    task += found[k].path;
    std::string why;
    if (!platform::SendTask(&workers[idle], task, &why)) {
      // What the workers hold is waited for; the rest is converted here.
      while (!workers.empty()) {
        bool waiting = false;
        for (size_t h : holding) waiting = waiting || h != found.size();
        if (!waiting) break;
        receive();
      }
      for (platform::Worker& stopped : workers) platform::StopWorker(&stopped);
      workers.clear();
      continue;
    }
    holding[idle] = k;
    ++k;
  }
  for (;;) {
    bool waiting = false;
    for (size_t h : holding) waiting = waiting || h != found.size();
    if (!waiting || workers.empty()) break;
    receive();
  }
  for (platform::Worker& w : workers) platform::StopWorker(&w);
  // Those a worker held when it ended, here; none after a stop.
  *converted = k;
  for (size_t i = 0; i < k; ++i) {
    if (!done[i]) (*outcomes)[first + i] = ConvertFound(found[i].kind, found[i].path, summarize, options);
  }
  outcomes->resize(first + k);
  return true;
}

}  // namespace

Outcome ConvertNamed(const std::string& inputName, const std::string* outputName, bool summarize,
                     ConversionOptions* options) {
  Outcome outcome;
  outcome.path = inputName;
  outcome.output = outputName ? *outputName : DefaultOutputName(inputName);
  CatchOutput caught;
  const int64_t before = WarningsReported();
  RecordingSummary result;
  std::string error;
  bool failed;
  try {
    failed = ConvertFile(inputName, outputName, options, &error, summarize ? &result : nullptr) != 0;
  } catch (const std::bad_alloc&) {
    failed = true;
    error = "out of memory: the system would not give the conversion the memory it needs; no feature file written";
  }
  if (failed) ReportFailure(inputName, error);
  outcome.status = StatusOf(failed, before);
  outcome.messages = std::move(caught.err);
  if (!failed && summarize) outcome.summary = SummaryLine(inputName, outcome.output, result);
  return outcome;
}

void RunWalk(const std::string& directory, const std::string* pattern, bool recursive, int jobs, bool summarize,
             bool listOnly, ConversionOptions* options, WalkResult* result, const std::function<bool()>& stop) {
  // First the recordings, as --list finds them, with the walk's own lines
  // between them; then their conversions.
  std::vector<Found> found;
  std::vector<size_t> foundAt;  // for each found, how many outcomes came before it
  {
    CatchOutput caught;
    size_t taken = 0;
    const WalkAction listing = [&](NameKind kind, const std::string& path, std::string*) {
      TakeWalkLines(caught.err.substr(taken), result);
      taken = caught.err.size();
      foundAt.push_back(result->outcomes.size());
      found.push_back(Found{kind, path});
      return true;
    };
    ProcessDirectory(directory, pattern, recursive, options, &result->counts, nullptr, &listing);
    TakeWalkLines(caught.err.substr(taken), result);
  }
  std::vector<Outcome> walkFailures = std::move(result->outcomes);
  std::vector<Outcome> converted;
  if (listOnly) {
    for (const Found& f : found) {
      Outcome o;
      o.path = f.path;
      o.output = DefaultOutputName(f.path);
      o.status = Outcome::kConverted;
      converted.push_back(std::move(o));
    }
  } else {
    size_t done = 0;
    if (jobs <= 1 || !platform::WorkersSupported() ||
        !ConvertInWorkers(found, jobs, summarize, options, &converted, stop, &done)) {
      for (const Found& f : found) {
        if (stop && stop()) break;
        converted.push_back(ConvertFound(f.kind, f.path, summarize, options));
      }
    }
  }
  // Counted again, as the command line counts the conversions.
  result->counts.converted = 0;
  result->counts.warned = 0;
  const size_t reached = converted.size() < found.size() ? foundAt[converted.size()] : walkFailures.size();
  result->counts.failed = static_cast<int64_t>(reached);
  for (const Outcome& o : converted) {
    if (o.status == Outcome::kFailed) {
      ++result->counts.failed;
    } else {
      ++result->counts.converted;
      if (o.status == Outcome::kWarned) ++result->counts.warned;
    }
  }
  // The walk's failures among the recordings, where the walk met them.
  result->outcomes.clear();
  size_t nextFailure = 0;
  for (size_t k = 0; k < converted.size(); ++k) {
    while (nextFailure < foundAt[k] && nextFailure < walkFailures.size()) {
      result->outcomes.push_back(std::move(walkFailures[nextFailure++]));
    }
    result->outcomes.push_back(std::move(converted[k]));
  }
  // The walk's failures after the last recording (all of them when every
  // recording was converted; those before the next one when stopped).
  while (nextFailure < reached) result->outcomes.push_back(std::move(walkFailures[nextFailure++]));
}
