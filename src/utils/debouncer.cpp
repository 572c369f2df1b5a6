#include "utils/debouncer.h"

Debouncer::Debouncer(int milliseconds) : milliseconds_(milliseconds) {}

void Debouncer::run(std::function<void()> action) {
  // The timer before it goes with its action, which never runs.
  timer_ = ModuleClock::current().start(milliseconds_, false, [action = std::move(action)] {
    if (action) action();
  });
}
