#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

// Leading-edge throttle on the module's clock: the first action runs at once, the ones that
// follow within `milliseconds` are dropped (never run later).
class Throttler {
 public:
  explicit Throttler(int milliseconds);

  int milliseconds() const { return milliseconds_; }
  void run(const std::function<void()>& action);
  // Ends the blocking time; the next run() runs at once.
  void dispose() { until_.reset(); }

 private:
  int milliseconds_;
  std::optional<qint64> until_;  // the blocking time's end on the module's clock
};
