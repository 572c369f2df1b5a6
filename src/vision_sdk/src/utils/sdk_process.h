#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/interpreter.h"

namespace vision {

// Process-wide owner of what outlives every validator: the interpreters (workers reach them
// by address) and the worker threads. At exit the workers are stopped and joined first,
// then the interpreters are released.
class SdkProcess {
 public:
  static SdkProcess& instance();

  nnrt::Interpreter* keepInterpreter(std::unique_ptr<nnrt::Interpreter> interpreter);

  // Runs `body` on a new thread; `stop` is called once at exit to make `body` return.
  void startWorker(std::function<void()> body, std::function<void()> stop);

  // Stops and joins every worker; later workers are refused. Idempotent.
  void stopWorkers();
  int runningWorkers() const;

  ~SdkProcess();

 private:
  SdkProcess();
  void hookApplicationExit();

  struct Worker {
    std::thread thread;
    std::function<void()> stop;
  };

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<nnrt::Interpreter>> interpreters_;
  std::vector<Worker> workers_;
  bool stopped_ = false;
  bool exitHooked_ = false;
};

}  // namespace vision
