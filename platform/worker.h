// Worker processes that take tasks from the program and hand back results,
// both as framed messages over pipes: how -j N runs conversions at once
// without a process for each.  POSIX systems fork them; Windows has none,
// and the caller does the work itself.
#ifndef BRELVIK_PLATFORM_WORKER_H_
#define BRELVIK_PLATFORM_WORKER_H_

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct Worker {
  long pid = -1;
  int tasks = -1;    // the program writes tasks here
  int results = -1;  // and reads results here
};

// Whether this platform has worker processes.
bool WorkersSupported();

// Starts a worker: a child process that calls serve with each task
// message, in order, and sends back what serve returns, until the program
// closes its end.  The workers started before it are given, so that it
// holds none of their pipes.  Standard output is flushed first.  False with
// *error filled when it could not be started.
bool StartWorker(const std::function<std::string(const std::string& task)>& serve, const std::vector<Worker>& others,
                 Worker* worker, std::string* error);

// Sends a task to a worker.  False with *error filled when it cannot.
bool SendTask(Worker* worker, const std::string& task, std::string* error);

// Waits until one of the workers has a result, and reads it: *which is its
// index.  False with *error filled when a worker ended or failed.
bool ReceiveResult(std::vector<Worker>* workers, size_t* which, std::string* result, std::string* error);

// Closes a worker's pipes and waits for it to end.
void StopWorker(Worker* worker);

// Stops a worker now, whatever it is doing (as an interrupt would: what it
// was writing is cleaned up), and waits for it to end.
void AbandonWorker(Worker* worker);

}  // namespace platform

#endif  // BRELVIK_PLATFORM_WORKER_H_
