#include "helpers/app_func.h"

#include <QPointer>

void TimeoutHandle::cancel() {
  // Dropping the timer cancels it and lets go of the callback.
  if (const auto slot = slot_.lock()) slot->reset();
}

bool TimeoutHandle::isActive() const {
  const auto slot = slot_.lock();
  return slot && *slot && (*slot)->isActive();
}

TimeoutHandle AppFunc::setTimeout(std::function<void()> callback, int milliseconds) {
  return setTimeout(nullptr, std::move(callback), milliseconds);
}

TimeoutHandle AppFunc::setTimeout(const QObject* guard, std::function<void()> callback, int milliseconds) {
  // Nobody keeps the handle: the pending delay keeps itself until it has run or is cancelled.
  auto slot = std::make_shared<TimeoutHandle::Slot>();
  const bool guarded = guard != nullptr;
  QPointer<const QObject> watched(guard);
  *slot = ModuleClock::current().start(std::max(0, milliseconds), false,
                                        [slot, guarded, watched, callback = std::move(callback)] {
                                          const auto run = callback;
                                          slot->reset();  // ends the delay; the callback stays alive until it returns
                                          if (guarded && !watched) return;
                                          if (run) run();
                                        });
  return TimeoutHandle(slot);
}
