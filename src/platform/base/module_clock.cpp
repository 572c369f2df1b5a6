#include "platform/base/module_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace {

class WallTimer : public ModuleClock::Timer {
 public:
  WallTimer(int realMs, bool repeat, std::function<void()> callback) : timer_(new QTimer) {
    // Owned by the application too, so that what is still pending goes with it at exit.
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
      timer_->setParent(app);
    timer_->setSingleShot(!repeat);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(callback));
    timer_->start(realMs);
  }
  // The callback may drop its own timer: the QTimer goes once its signal has returned. The
  // application may have taken it already, and the callback with it.
  ~WallTimer() override {
    if (!timer_) return;
    timer_->stop();
    timer_->deleteLater();
  }
  void cancel() override {
    if (timer_) timer_->stop();
  }
  bool isActive() const override { return timer_ && timer_->isActive(); }

 private:
  QPointer<QTimer> timer_;
};

ModuleClock*& installed() {
  static ModuleClock* clock = nullptr;
  return clock;
}

}  // namespace

struct ScaledClock::Elapsed {
  QElapsedTimer timer;
};

ScaledClock::ScaledClock(double scale) : scale_(scale > 0 ? scale : 1.0), elapsed_(std::make_unique<Elapsed>()) {
  elapsed_->timer.start();
}

ScaledClock::~ScaledClock() = default;

qint64 ScaledClock::nowMs() const {
  return static_cast<qint64>(std::floor(static_cast<double>(elapsed_->timer.nsecsElapsed()) * scale_ / 1e6));
}

std::unique_ptr<ModuleClock::Timer> ScaledClock::start(int ms, bool repeat, std::function<void()> callback) {
  const int realMs = static_cast<int>(std::lround(std::max(0, ms) / scale_));
  // A repeating timer of 0 would spin; a tick of the scaled clock is at least a millisecond.
  return std::make_unique<WallTimer>(repeat ? std::max(1, realMs) : realMs, repeat, std::move(callback));
}

ModuleClock& ModuleClock::current() {
  static ScaledClock wall;
  return installed() ? *installed() : wall;
}

void ModuleClock::setCurrent(ModuleClock* clock) { installed() = clock; }
