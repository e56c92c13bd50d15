// Worker processes on Windows: none; the caller does the work itself.
#include "platform/worker.h"

namespace platform {

// Returning false here makes RunWalk convert every recording itself, one after another, and never
// call StartWorker.
bool WorkersSupported() { return false; }

// Fails at once with only *error filled, leaving *worker at its fields of -1; the two stop calls
// below then have nothing to close or wait for.
bool StartWorker(const std::function<std::string(const std::string&)>&, const std::vector<Worker>&, Worker*,
                 std::string* error) {
  *error = "several conversions at once are not available on Windows";
  return false;
}

bool SendTask(Worker*, const std::string&, std::string* error) {
  *error = "several conversions at once are not available on Windows";
  return false;
}

bool ReceiveResult(std::vector<Worker>*, size_t*, std::string*, std::string* error) {
  *error = "several conversions at once are not available on Windows";
  return false;
}

void StopWorker(Worker*) {}

void AbandonWorker(Worker*) {}

}  // namespace platform
