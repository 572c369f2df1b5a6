#pragma once

#include <QObject>
#include <QString>

enum class AppLifecycleState { Resumed, Inactive, Paused, Detached };

// App lifecycle changes, fed from QGuiApplication's application state.
class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  static AppLifecycle& instance();
  static QString name(AppLifecycleState state);  // "resumed", "inactive", "paused", "detached"

  // Tests and the host may feed states directly.
  void notify(AppLifecycleState state) { emit stateChanged(state); }

 signals:
  void stateChanged(AppLifecycleState state);

 private:
  AppLifecycle();
};
