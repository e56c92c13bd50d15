// Conversions in worker processes, passed on in order.
#include "driver/parallel.h"

#include <cstdio>
#include <cstring>

#include "driver/diagnostics.h"
#include "platform/message_parts.h"
#include "recordings/conversion.h"
#include "recordings/output_name.h"

namespace {

// What a worker's conversion came to: the first byte of its result.
constexpr char kConverted = 'c';
constexpr char kWarned = 'w';
constexpr char kFailed = 'f';

ParallelConversions* active = nullptr;

// Conversions handed to one worker at most: the one it converts and the
// next.
constexpr int kQueueDepth = 2;

// Before the program writes anything itself, every conversion handed out
// before it passes on what it wrote.
void DrainBeforeOutput() {
  if (active) active->Finish();
}

}  // namespace

ParallelConversions::ParallelConversions(int jobs, ConversionOptions* options, SummaryFile* summary)
    : jobs_(jobs < 1 ? 1 : jobs), options_(options), summary_(summary) {
  active = this;
  SetBeforeOutput(DrainBeforeOutput);
}

ParallelConversions::~ParallelConversions() {
  Finish();
  for (platform::Worker& w : workers_) platform::StopWorker(&w);
  SetBeforeOutput(nullptr);
  active = nullptr;
}

bool ParallelConversions::StartWorkers() {
  ConversionOptions* options = options_;
  const bool summarize = summary_ != nullptr;
  // A worker's task: the kind's number, then the path; its result: what
  // came of it, the log, the messages, the summary's bytes and the rows
  // written.
  auto serve = [options, summarize](const std::string& task) {
    SetBeforeOutput(nullptr);
    const NameKind kind = static_cast<NameKind>(task[0] - '0');
    const std::string path = task.substr(1);
    std::string out, err;
    CaptureOutput(&out, &err);
    const int64_t warnings = WarningsReported();
    const int64_t rows = RowsConverted();
    std::string why;
    RecordingSummary result;
    char outcome = kConverted;
    if (ConvertRecording(kind, path, nullptr, options, &why, NameUse::kInWalk, summarize ? &result : nullptr) != 0) {
      ReportFailure(path, why);
      outcome = kFailed;
    } else if (WarningsReported() > warnings) {
      outcome = kWarned;
    }
    CaptureOutput(nullptr, nullptr);
    std::string reply(1, outcome);
    platform::AppendPart(&reply, out);
    platform::AppendPart(&reply, err);
    platform::AppendPart(&reply, outcome != kFailed && summarize
                            ? std::string(reinterpret_cast<const char*>(&result), sizeof result)
                            : std::string());
    const int64_t written = RowsConverted() - rows;
    platform::AppendPart(&reply, std::string(reinterpret_cast<const char*>(&written), sizeof written));
    return reply;
  };
  std::string error;
  // Nothing of the program's is waiting to be written while they start.
  SetBeforeOutput(nullptr);
  for (int i = 0; i < jobs_; ++i) {
    platform::Worker worker;
    if (!platform::StartWorker(serve, workers_, &worker, &error)) break;
    workers_.push_back(worker);
    queued_.push_back(0);
  }
  SetBeforeOutput(DrainBeforeOutput);
  if (workers_.empty()) {
    noWorkers_ = true;
    return false;
  }
  return true;
}

bool ParallelConversions::Start(NameKind kind, const std::string& path, std::string* error) {
  if (!noWorkers_ && workers_.empty() && (!platform::WorkersSupported() || !StartWorkers())) noWorkers_ = true;
  const std::string output = DefaultOutputName(path);
  if (noWorkers_) {
    // Done here, after those handed out before it.
    Finish();
    return ConvertInProgram(kind, path, output, error);
  }
  // Never two at once for one feature file.
  for (;;) {
    bool clash = false;
    for (const Pending& p : pending_) clash = clash || (!p.done && p.output == output);
    if (!clash) break;
    ReceiveOne();
  }
  // The workers are gone (one of them ended): done here.
  if (workers_.empty()) return Start(kind, path, error);
  // The worker with the fewest queued, one that has none first: each may
  // hold the next one while it converts, so that none waits for the
  // program to hand it out.
  size_t idle = workers_.size();
  for (;;) {
    for (size_t i = 0; i < workers_.size(); ++i) {
      if (queued_[i] < kQueueDepth && (idle == workers_.size() || queued_[i] < queued_[idle])) idle = i;
    }
    if (idle < workers_.size()) break;
    ReceiveOne();
    if (workers_.empty()) return Start(kind, path, error);
  }
  std::string task(1, static_cast<char>('0' + static_cast<int>(kind)));
  task += path;
  std::string why;
  if (!platform::SendTask(&workers_[idle], task, &why)) {
    // That worker has ended.  What the workers handed back before is read
    // first, until the one that ended is found out as its result is
    // missing; with nothing left to read, they are stopped at once.  This
    // one is then done here.
    while (!workers_.empty()) {
      bool waiting = false;
      for (const int q : queued_) waiting = waiting || q > 0;
      if (!waiting) {
        LoseWorkers(idle, why);
        break;
      }
      ReceiveOne();
    }
    return Start(kind, path, error);
  }
  ++queued_[idle];
  pending_.push_back(Pending{kind, path, output, idle, false, std::string()});
  return true;
}

void ParallelConversions::ReceiveOne() {
  if (workers_.empty()) return;
  size_t which = workers_.size();
  std::string result, error;
  if (!platform::ReceiveResult(&workers_, &which, &result, &error)) {
    LoseWorkers(which, error);
    return;
  }
  --queued_[which];
  for (Pending& p : pending_) {
    if (!p.done && p.worker == which) {
      p.done = true;
      p.result = std::move(result);
      break;
    }
  }
  PassOnReady();
}

void ParallelConversions::LoseWorkers(size_t which, const std::string& error) {
  // A worker is gone: the conversion it was doing failed.  The others are
  // stopped, and what they held, under way or waiting, is converted here
  // in turn; so is everything after.  When it is not known which worker
  // it was, all that was handed out failed.
  bool first = true;
  for (Pending& p : pending_) {
    if (p.done) continue;
    p.done = true;
    if (which < workers_.size() && !(first && p.worker == which)) {
      p.redo = true;
      continue;
    }
    if (p.worker == which) first = false;
    p.result = std::string(1, kFailed);
    platform::AppendPart(&p.result, std::string());
    platform::AppendPart(&p.result, "brelvik: " + p.path + ": " + error + "\n");
    platform::AppendPart(&p.result, std::string());
  }
  for (platform::Worker& w : workers_) platform::AbandonWorker(&w);
  workers_.clear();
  queued_.clear();
  noWorkers_ = true;
  PassOnReady();
}

void ParallelConversions::PassOnReady() {
  while (!pending_.empty() && pending_.front().done) {
    const Pending done = std::move(pending_.front());
    pending_.pop_front();
    if (done.redo) {
      ConvertHere(done);
    } else {
      PassOn(done);
    }
  }
}

bool ParallelConversions::ConvertInProgram(NameKind kind, const std::string& path, const std::string& output,
                                           std::string* error) {
  RecordingSummary result;
  const int64_t rows = RowsConverted();
  const bool converted =
      ConvertRecording(kind, path, nullptr, options_, error, NameUse::kInWalk, summary_ ? &result : nullptr) == 0;
  if (converted && summary_) summary_->Add(path, output, result);
  if (onDone_) onDone_(converted ? RowsConverted() - rows : 0);
  return converted;
}

void ParallelConversions::ConvertHere(const Pending& redo) {
  // Everything before it is passed on: its lines go out as it writes them,
  // and those after it wait.
  SetBeforeOutput(nullptr);
  const int64_t warnings = WarningsReported();
  std::string why;
  const bool converted = ConvertInProgram(redo.kind, redo.path, redo.output, &why);
  if (!converted) ReportFailure(redo.path, why);
  SetBeforeOutput(DrainBeforeOutput);
  if (!converted) {
    ++failed_;
  } else if (WarningsReported() > warnings) {
    ++warned_;
  }
}

void ParallelConversions::PassOn(const Pending& done) {
  size_t at = 1;
  std::string out, err, summary, rows;
  const bool whole = !done.result.empty() && platform::TakePart(done.result, &at, &out) && platform::TakePart(done.result, &at, &err) &&
                     platform::TakePart(done.result, &at, &summary) && platform::TakePart(done.result, &at, &rows);
  // As one at a time writes them: the log line, then the messages.
  if (!err.empty() || (!out.empty() && LogOnTerminal())) EraseStatus();
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  const char outcome = whole ? done.result[0] : kFailed;
  int64_t written = 0;
  if (outcome != kFailed && rows.size() == sizeof written) std::memcpy(&written, rows.data(), sizeof written);
  if (onDone_) onDone_(outcome == kFailed ? 0 : written);
  if (outcome == kFailed) {
    ++failed_;
    return;
  }
  if (outcome == kWarned) ++warned_;
  if (summary_ && summary.size() == sizeof(RecordingSummary)) {
    RecordingSummary result;
    std::memcpy(&result, summary.data(), sizeof result);
    summary_->Add(done.path, done.output, result);
  }
}

void ParallelConversions::Finish() {
  // Not entered again from the lines it passes on.
  static bool finishing = false;
  if (finishing) return;
  finishing = true;
  while (!pending_.empty()) {
    if (pending_.front().done || workers_.empty()) {
      if (!pending_.front().done) break;
      PassOnReady();
      continue;
    }
    ReceiveOne();
  }
  finishing = false;
}
