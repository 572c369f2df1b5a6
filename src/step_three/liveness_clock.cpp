#include "step_three/liveness_clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class QtTimer : public LivenessClock::Timer {
 public:
  QtTimer(int ms, bool repeat, std::function<void()> callback) {
    timer_.setSingleShot(!repeat);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this, callback = std::move(callback)] {
      // The callback may drop this timer: keep a copy of what it runs.
      const auto run = callback;
      run();
    });
    timer_.start(qMax(0, ms));
  }
  void cancel() override { timer_.stop(); }
  bool isActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

class RealClock : public LivenessClock {
 public:
  RealClock() { elapsed_.start(); }
  qint64 nowMs() const override { return elapsed_.elapsed(); }
  std::unique_ptr<Timer> start(int ms, bool repeat, std::function<void()> callback) override {
    return std::make_unique<QtTimer>(ms, repeat, std::move(callback));
  }

 private:
  QElapsedTimer elapsed_;
};

LivenessClock*& installed() {
  static LivenessClock* clock = nullptr;
  return clock;
}

}  // namespace

LivenessClock& LivenessClock::current() {
  static RealClock real;
  return installed() ? *installed() : real;
}

void LivenessClock::setCurrent(LivenessClock* clock) { installed() = clock; }

void LivenessThrottler::run(const std::function<void()>& action) {
  const qint64 now = LivenessClock::current().nowMs();
  if (until_ && now < *until_) return;
  until_ = now + milliseconds_;
  if (action) action();
}
