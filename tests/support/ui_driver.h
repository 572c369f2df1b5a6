#pragma once

// The tests drive the widgets with the desktop host's driver (host/ui_driver.h, one library both
// link); here only what a test adds on top: waiting on the navigator's routes.
#include <QString>
#include <QStringList>

#include "host/ui_driver.h"
#include "platform/navigator.h"
#include "support/event_pump.h"

namespace TestUi {

// The name of the full page shown now, under any toast or dialog (their routes have no name).
inline QString topRoute(const Navigator* nav) {
  if (!nav) return QString();
  const QStringList names = nav->routeNames();
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    if (!it->isEmpty()) return *it;
  return QString();
}

inline bool waitRoute(const Navigator* nav, const QString& name, int ms) {
  return pumpUntil([&] { return topRoute(nav) == name; }, ms);
}

}  // namespace TestUi
