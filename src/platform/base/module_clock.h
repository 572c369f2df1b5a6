#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// The time of the module's own timers: delays, countdowns, recording seconds, throttles,
// debounces and toasts' display times all run on the clock in use. The real one follows the
// wall clock, at a scale that scripted runs may raise; tests put in a clock they move by hand.
// Network limits, the host's waits and the camera's frames are not the module's time and stay
// on the wall clock.
class ModuleClock {
 public:
  // A started timer; dropping it cancels it, also from inside its own callback.
  class Timer {
   public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
  };

  virtual ~ModuleClock() = default;

  // Milliseconds on a monotonic scale.
  virtual qint64 nowMs() const = 0;
  // Runs `callback` once after `ms`, or every `ms` when `repeat`, on the thread that started it.
  // 0 ms runs after the current event, never inside this call.
  virtual std::unique_ptr<Timer> start(int ms, bool repeat, std::function<void()> callback) = 0;

  // The clock in use: the wall clock at scale 1 unless another was put in.
  static ModuleClock& current();
  // nullptr: back to the wall clock. Not owned. Timers stay on the clock that started them, so
  // a clock is put in before the module starts and outlives its timers.
  static void setCurrent(ModuleClock* clock);
};

// The wall clock, `scale` times faster: a 1000 ms timer fires after 1000 / scale ms and the
// time read moves on by `scale` ms each millisecond. Timers are precise (coarse ones fire up to
// 5 % early).
class ScaledClock : public ModuleClock {
 public:
  explicit ScaledClock(double scale = 1.0);
  ~ScaledClock() override;

  double scale() const { return scale_; }
  qint64 nowMs() const override;
  std::unique_ptr<Timer> start(int ms, bool repeat, std::function<void()> callback) override;

 private:
  struct Elapsed;
  double scale_;
  std::unique_ptr<Elapsed> elapsed_;
};
