// Several conversions at once (-j N) that write exactly what one at a time
// would: N worker processes convert the recordings a walk hands out, each
// keeping its progress line and messages, and these are passed on in the
// order the walk found the recordings.  Whatever else the program writes
// meanwhile first waits for every conversion handed out before it.  Two
// recordings with the same feature file (walk01.csv and walk01.txt) never
// run at once: the later one is handed out after the earlier one has
// ended.  Where the platform has no workers, each conversion is done in
// the program itself, one at a time.
#ifndef BRELVIK_DRIVER_PARALLEL_H_
#define BRELVIK_DRIVER_PARALLEL_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "driver/summary_file.h"
#include "features/options.h"
#include "platform/worker.h"
#include "recordings/name_kind.h"

class ParallelConversions {
 public:
  // jobs: how many at once; summary, when given, gets a row per recording
  // converted, in order.
  ParallelConversions(int jobs, ConversionOptions* options, SummaryFile* summary);
  ~ParallelConversions();

  // Hands out the conversion of a recording a walk found (converted as the
  // walk would convert it).  True when it was handed out, or, without
  // workers, done here and succeeded; false with *error filled when it was
  // done here and failed.
  bool Start(NameKind kind, const std::string& path, std::string* error);

  // Called as each conversion ends, in the order handed out, with the rows
  // it wrote (0 when it failed): the progress of the walk.
  void OnDone(std::function<void(int64_t rows)> done) { onDone_ = std::move(done); }

  // Waits for every conversion handed out and passes on what each wrote.
  void Finish();

  // What the conversions handed out came to, for the walk's counts (each
  // was counted as converted when it was handed out).
  int64_t failed() const { return failed_; }
  int64_t warned() const { return warned_; }
  void ResetCounts() { failed_ = warned_ = 0; }

 private:
  struct Pending {
    NameKind kind;
    std::string path;
    std::string output;
    size_t worker;
    bool done = false;
    std::string result;
    bool redo = false;  // to be converted here: its worker was stopped before it was done
  };
  bool StartWorkers();
  void ReceiveOne();
  // Stops every worker after the one at which ended (which: its index, or
  // any other number when that is not known).
  void LoseWorkers(size_t which, const std::string& error);
  void PassOnReady();
  void PassOn(const Pending& done);
  // Converts a recording in the program itself, its summary row and its
  // end passed on as a worker's are.  False with *error filled.
  bool ConvertInProgram(NameKind kind, const std::string& path, const std::string& output, std::string* error);
  // A recording handed out to a worker that was stopped, converted here
  // in its turn, its failure reported and counted.
  void ConvertHere(const Pending& redo);

  int jobs_;
  ConversionOptions* options_;
  SummaryFile* summary_;
  std::vector<platform::Worker> workers_;
  std::vector<int> queued_;  // conversions handed to each worker and not yet received
  bool noWorkers_ = false;
  std::deque<Pending> pending_;
  int64_t failed_ = 0;
  int64_t warned_ = 0;
  std::function<void(int64_t)> onDone_;
};

#endif  // BRELVIK_DRIVER_PARALLEL_H_
