#pragma once

#include "platform/change_notifier.h"

// The splash's shared state object; it holds nothing.
class SplashScreenNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;

  // Called by step one's close before the module returns to the splash.
  void setAppInForeground() { notifyListeners(); }
};
