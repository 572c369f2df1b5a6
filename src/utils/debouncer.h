#pragma once

#include <functional>
#include <memory>

#include "platform/base/module_clock.h"

// Runs only the last action of a burst, `milliseconds` of the module's clock after the last
// call. A pending action dies with the Debouncer, so it never runs against a screen that was
// deleted.
class Debouncer {
 public:
  explicit Debouncer(int milliseconds = 700);

  int milliseconds() const { return milliseconds_; }
  void run(std::function<void()> action);
  bool isPending() const { return timer_ && timer_->isActive(); }

 private:
  int milliseconds_;
  std::unique_ptr<ModuleClock::Timer> timer_;
};
