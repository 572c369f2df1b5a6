#pragma once

#include <QTimer>
#include <functional>

// Runs only the last action of a burst, `milliseconds` after the last call. A pending action
// dies with the Debouncer, so it never runs against a screen that was deleted.
class Debouncer {
 public:
  explicit Debouncer(int milliseconds = 700);

  int milliseconds() const { return milliseconds_; }
  void run(std::function<void()> action);
  bool isPending() const { return timer_.isActive(); }

 private:
  int milliseconds_;
  QTimer timer_;
  std::function<void()> action_;
};
