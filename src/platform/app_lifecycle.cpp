#include "platform/app_lifecycle.h"

#include <QCoreApplication>
#include <QGuiApplication>

AppLifecycle::AppLifecycle() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      switch (s) {
        case Qt::ApplicationActive: notify(AppLifecycleState::Resumed); break;
        case Qt::ApplicationInactive: notify(AppLifecycleState::Inactive); break;
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended: notify(AppLifecycleState::Paused); break;
      }
    });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { notify(AppLifecycleState::Detached); });
  }
}

AppLifecycle& AppLifecycle::instance() {
  static AppLifecycle* lifecycle = new AppLifecycle;  // lives as long as the process
  return *lifecycle;
}

QString AppLifecycle::name(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::Resumed: return QStringLiteral("resumed");
    case AppLifecycleState::Inactive: return QStringLiteral("inactive");
    case AppLifecycleState::Paused: return QStringLiteral("paused");
    case AppLifecycleState::Detached: return QStringLiteral("detached");
  }
  return QString();
}
