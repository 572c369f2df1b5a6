#pragma once

#include "platform/change_notifier.h"

// Shared state of the host card capture, back side.
class CaptureBackIDNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
};
