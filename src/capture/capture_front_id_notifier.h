#pragma once

#include "platform/change_notifier.h"

// Shared state of the host card capture, front side.
class CaptureFrontIDNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
};
