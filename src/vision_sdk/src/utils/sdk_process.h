#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/interpreter.h"

namespace vision {

// Process-wide owner of the worker threads, and of interpreters made to last the whole run
// (tools and benchmarks). A worker is stopped and joined by its owner; at exit whatever is
// still running is stopped and joined first, then the kept interpreters are released.
class SdkProcess {
 public:
  using WorkerId = std::uint64_t;

  static SdkProcess& instance();

  nnrt::Interpreter* keepInterpreter(std::unique_ptr<nnrt::Interpreter> interpreter);

  // Runs `body` on a new thread; `stop` is called once to make `body` return. 0 (and nothing
  // runs) once the process is ending.
  WorkerId startWorker(std::function<void()> body, std::function<void()> stop);

  // Stops that worker and waits for its thread to end; nothing for an unknown or 0 id.
  void stopWorker(WorkerId id);

  // Stops and joins every worker; later workers are refused. Idempotent.
  void stopWorkers();
  int runningWorkers() const;

  ~SdkProcess();

 private:
  SdkProcess();
  void hookApplicationExit();

  struct Worker {
    WorkerId id = 0;
    std::thread thread;
    std::function<void()> stop;
  };
  static void stopAndJoin(std::vector<Worker>& workers);

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<nnrt::Interpreter>> interpreters_;
  std::vector<Worker> workers_;
  WorkerId lastId_ = 0;
  bool stopped_ = false;
  bool exitHooked_ = false;
};

}  // namespace vision
