#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "platform/base/module_clock.h"

// Cancel handle of one AppFunc::setTimeout delay. Copies share the same delay.
class TimeoutHandle {
 public:
  using Slot = std::unique_ptr<ModuleClock::Timer>;

  TimeoutHandle() = default;
  explicit TimeoutHandle(std::weak_ptr<Slot> slot) : slot_(std::move(slot)) {}
  void cancel();
  // The callback has neither run nor been cancelled yet.
  bool isActive() const;

 private:
  std::weak_ptr<Slot> slot_;
};

class AppFunc {
 public:
  AppFunc() = delete;

  // Runs `callback` once after `milliseconds` of the module's clock (0: after the current UI
  // event, never inside this call), unless the handle is cancelled first.
  static TimeoutHandle setTimeout(std::function<void()> callback, int milliseconds);
  // The same, but nothing runs when `guard` is destroyed before the delay ends.
  static TimeoutHandle setTimeout(const QObject* guard, std::function<void()> callback, int milliseconds);
};
