#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include <QTimer>

// Cancel handle of one AppFunc::setTimeout delay. Copies share the same delay.
class TimeoutHandle {
 public:
  TimeoutHandle() = default;
  explicit TimeoutHandle(QTimer* timer) : timer_(timer) {}
  void cancel();
  // The callback has neither run nor been cancelled yet.
  bool isActive() const;

 private:
  QPointer<QTimer> timer_;
};

class AppFunc {
 public:
  AppFunc() = delete;

  // Runs `callback` once after `milliseconds` (0: after the current UI event, never inside
  // this call), unless the handle is cancelled first.
  static TimeoutHandle setTimeout(std::function<void()> callback, int milliseconds);
  // The same, but nothing runs when `guard` is destroyed before the delay ends.
  static TimeoutHandle setTimeout(const QObject* guard, std::function<void()> callback, int milliseconds);
};
