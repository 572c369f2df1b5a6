#include "utils/debouncer.h"

Debouncer::Debouncer(int milliseconds) : milliseconds_(milliseconds) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    auto action = std::move(action_);
    action_ = nullptr;
    if (action) action();
  });
}

void Debouncer::run(std::function<void()> action) {
  timer_.stop();
  action_ = std::move(action);
  timer_.start(milliseconds_);
}
