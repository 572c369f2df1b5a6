#include "helpers/throttler.h"

Throttler::Throttler(int milliseconds) : milliseconds_(milliseconds) { timer_.setSingleShot(true); }

void Throttler::run(const std::function<void()>& action) {
  if (timer_.isActive()) return;
  timer_.stop();
  if (action) action();
  timer_.start(milliseconds_);
}

void Throttler::dispose() { timer_.stop(); }
