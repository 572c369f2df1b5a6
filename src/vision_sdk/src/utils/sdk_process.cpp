#include "utils/sdk_process.h"

#include <QCoreApplication>
#include <algorithm>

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

SdkProcess::WorkerId SdkProcess::startWorker(std::function<void()> body, std::function<void()> stop) {
  std::lock_guard lock(mutex_);
  if (stopped_) return 0;
  hookApplicationExit();
  const WorkerId id = ++lastId_;
  workers_.push_back(Worker{id, std::thread(std::move(body)), std::move(stop)});
  return id;
}

void SdkProcess::stopAndJoin(std::vector<Worker>& workers) {
  for (Worker& w : workers)
    if (w.stop) w.stop();
  for (Worker& w : workers)
    if (w.thread.joinable()) w.thread.join();
}

void SdkProcess::stopWorker(WorkerId id) {
  std::vector<Worker> found;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(workers_.begin(), workers_.end(), [id](const Worker& w) { return w.id == id; });
    if (id == 0 || it == workers_.end()) return;
    found.push_back(std::move(*it));
    workers_.erase(it);
  }
  stopAndJoin(found);
}

void SdkProcess::stopWorkers() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    workers.swap(workers_);
  }
  stopAndJoin(workers);
}

int SdkProcess::runningWorkers() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(workers_.size());
}

}  // namespace vision
