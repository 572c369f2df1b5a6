#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

namespace vision {

// Leading-edge throttle of the face check: an action runs at once, and later calls are dropped
// until `milliseconds` have passed since it ran. Separate from the app's own throttle.
class Throttler {
 public:
  using Clock = std::function<qint64()>;  // milliseconds, monotonic

  explicit Throttler(int milliseconds = 300);

  void run(const std::function<void()>& action);

  int milliseconds() const { return milliseconds_; }
  // Tests drive the throttle with a clock of their own.
  void setClock(Clock clock) { clock_ = std::move(clock); }

 private:
  int milliseconds_;
  Clock clock_;
  std::optional<qint64> lastRun_;
};

}  // namespace vision
