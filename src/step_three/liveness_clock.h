#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

// Time of the face-video screen: its start-up delays, countdown, recording seconds and prompt
// throttles all run on the clock in use, so that tests can drive the whole timeline on a
// clock of their own.
class LivenessClock {
 public:
  // A started timer; dropping it cancels it.
  class Timer {
   public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
  };

  virtual ~LivenessClock() = default;

  // Milliseconds on a monotonic scale.
  virtual qint64 nowMs() const = 0;
  // Runs `callback` once after `ms`, or every `ms` when `repeat`, on the UI thread.
  virtual std::unique_ptr<Timer> start(int ms, bool repeat, std::function<void()> callback) = 0;

  // The clock in use: the real one unless a test installed its own.
  static LivenessClock& current();
  // nullptr: back to the real clock. The clock is not owned.
  static void setCurrent(LivenessClock* clock);
};

// A leading-edge throttle on the liveness clock: the first action runs at once, those that
// follow within `milliseconds` are dropped.
class LivenessThrottler {
 public:
  explicit LivenessThrottler(int milliseconds) : milliseconds_(milliseconds) {}

  int milliseconds() const { return milliseconds_; }
  void run(const std::function<void()>& action);
  // Ends the blocking time.
  void dispose() { until_.reset(); }

 private:
  int milliseconds_;
  std::optional<qint64> until_;
};
