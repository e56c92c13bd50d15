// Worker processes on POSIX systems: fork, two pipes, each message one
// part (platform/message_parts.h): its eight-byte length, then its text.
#include "platform/worker.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/descriptors_posix.h"
#include "platform/message_parts.h"

namespace platform {

namespace {

// Reads exactly size bytes; false at the end or on an error.
bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The length and the text in one write: one call, and the reader wakes
// once.
bool WriteMessage(int fd, const std::string& text) {
  std::string message;
  AppendPart(&message, text);
  std::string error;
  return WriteAll(fd, message.data(), message.size(), &error);
}

bool ReadMessage(int fd, std::string* text) {
  uint64_t size = 0;
  if (!ReadAll(fd, reinterpret_cast<char*>(&size), sizeof size)) return false;
  if (size > (uint64_t{1} << 32)) return false;
  text->resize(static_cast<size_t>(size));
  return size == 0 || ReadAll(fd, text->data(), text->size());
}

}  // namespace

bool WorkersSupported() { return true; }

bool StartWorker(const std::function<std::string(const std::string& task)>& serve, const std::vector<Worker>& others,
                 Worker* worker, std::string* error) {
  int tasks[2], results[2];
  if (pipe(tasks) != 0) {
    *error = std::string("cannot start a worker: ") + std::strerror(errno);
    return false;
  }
  if (pipe(results) != 0) {
    *error = std::string("cannot start a worker: ") + std::strerror(errno);
    close(tasks[0]);
    close(tasks[1]);
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("cannot start a worker: ") + std::strerror(errno);
    for (int fd : {tasks[0], tasks[1], results[0], results[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    close(tasks[1]);
    close(results[0]);
    // The other workers see the end of their tasks when the program closes
    // its end: no copy of it may stay open here.
    for (const Worker& other : others) {
      close(other.tasks);
      close(other.results);
    }
    std::string task;
    while (ReadMessage(tasks[0], &task)) {
      if (!WriteMessage(results[1], serve(task))) break;
    }
    std::fflush(stdout);
    _exit(0);
  }
  close(tasks[0]);
  close(results[1]);
  worker->pid = pid;
  worker->tasks = tasks[1];
  worker->results = results[0];
  return true;
}

bool SendTask(Worker* worker, const std::string& task, std::string* error) {
  // A worker that has ended makes the write fail (EPIPE) rather than end
  // the program with SIGPIPE: the signal is held back meanwhile, and one
  // that the write raised is taken before it is let through again.
  sigset_t pipe, before;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  const bool sent = WriteMessage(worker->tasks, task);
  const int reason = errno;
  if (!sent && reason == EPIPE && !alreadyPending) {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (sent) return true;
  *error = std::string("cannot hand a conversion to a worker: ") + std::strerror(reason);
  return false;
}

bool ReceiveResult(std::vector<Worker>* workers, size_t* which, std::string* result, std::string* error) {
  std::vector<pollfd> polls;
  for (const Worker& w : *workers) polls.push_back(pollfd{w.results, POLLIN, 0});
  for (;;) {
    const int ready = poll(polls.data(), polls.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      *error = std::string("cannot wait for the workers: ") + std::strerror(errno);
      return false;
    }
    for (size_t i = 0; i < polls.size(); ++i) {
      if (polls[i].revents == 0) continue;
      *which = i;
      if (!ReadMessage(polls[i].fd, result)) {
        *error = "a worker ended before it handed back its conversion";
        return false;
      }
      return true;
    }
  }
}

void StopWorker(Worker* worker) {
  if (worker->tasks >= 0) close(worker->tasks);
  if (worker->results >= 0) close(worker->results);
  worker->tasks = worker->results = -1;
  if (worker->pid > 0) {
    int status;
    while (waitpid(static_cast<pid_t>(worker->pid), &status, 0) < 0 && errno == EINTR) {
    }
  }
  worker->pid = -1;
}

void AbandonWorker(Worker* worker) {
  if (worker->pid > 0) kill(static_cast<pid_t>(worker->pid), SIGTERM);
  StopWorker(worker);
}

}  // namespace platform
