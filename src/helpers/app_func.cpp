#include "helpers/app_func.h"

#include <QCoreApplication>
#include <QTimer>

void TimeoutHandle::cancel() {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
}

bool TimeoutHandle::isActive() const { return timer_ && timer_->isActive(); }

TimeoutHandle AppFunc::setTimeout(std::function<void()> callback, int milliseconds) {
  return setTimeout(nullptr, std::move(callback), milliseconds);
}

TimeoutHandle AppFunc::setTimeout(const QObject* guard, std::function<void()> callback, int milliseconds) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setSingleShot(true);
  const bool guarded = guard != nullptr;
  QPointer<const QObject> watched(guard);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, guarded, watched, callback = std::move(callback)] {
    timer->deleteLater();
    if (guarded && !watched) return;
    if (callback) callback();
  });
  timer->start(std::max(0, milliseconds));
  return TimeoutHandle(timer);
}
