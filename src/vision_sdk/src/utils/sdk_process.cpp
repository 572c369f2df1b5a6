#include "utils/sdk_process.h"

#include <QCoreApplication>

namespace vision {

namespace {
void stopAtApplicationEnd() { SdkProcess::instance().stopWorkers(); }
}  // namespace

SdkProcess& SdkProcess::instance() {
  static SdkProcess process;
  return process;
}

SdkProcess::SdkProcess() = default;

SdkProcess::~SdkProcess() {
  stopWorkers();
  // Members release the interpreters after every worker has been joined.
}

nnrt::Interpreter* SdkProcess::keepInterpreter(std::unique_ptr<nnrt::Interpreter> interpreter) {
  std::lock_guard lock(mutex_);
  interpreters_.push_back(std::move(interpreter));
  return interpreters_.back().get();
}

void SdkProcess::hookApplicationExit() {
  // Workers post their replies to the application object: join them before it goes away.
  QCoreApplication* app = QCoreApplication::instance();
  if (exitHooked_ || !app) return;
  exitHooked_ = true;
  qAddPostRoutine(stopAtApplicationEnd);
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, stopAtApplicationEnd);
}

void SdkProcess::startWorker(std::function<void()> body, std::function<void()> stop) {
  std::lock_guard lock(mutex_);
  if (stopped_) return;
  hookApplicationExit();
  workers_.push_back(Worker{std::thread(std::move(body)), std::move(stop)});
}

void SdkProcess::stopWorkers() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    workers.swap(workers_);
  }
  for (Worker& w : workers)
    if (w.stop) w.stop();
  for (Worker& w : workers)
    if (w.thread.joinable()) w.thread.join();
}

int SdkProcess::runningWorkers() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(workers_.size());
}

}  // namespace vision
