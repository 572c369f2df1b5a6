#pragma once

#include <QTimer>
#include <functional>

// Leading-edge throttle: the first action runs at once, the ones that follow within
// `milliseconds` are dropped (never run later).
class Throttler {
 public:
  explicit Throttler(int milliseconds);

  int milliseconds() const { return milliseconds_; }
  void run(const std::function<void()>& action);
  // Ends the blocking time; the next run() runs at once.
  void dispose();

 private:
  int milliseconds_;
  QTimer timer_;
};
