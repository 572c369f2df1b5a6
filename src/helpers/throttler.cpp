#include "helpers/throttler.h"

#include "platform/base/module_clock.h"

Throttler::Throttler(int milliseconds) : milliseconds_(milliseconds) {}

void Throttler::run(const std::function<void()>& action) {
  const qint64 now = ModuleClock::current().nowMs();
  if (until_ && now < *until_) return;
  until_ = now + milliseconds_;
  if (action) action();
}
