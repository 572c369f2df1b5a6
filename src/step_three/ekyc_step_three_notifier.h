#pragma once

#include "platform/change_notifier.h"

// Shared state of the step-three card capture and its uploads.
class EKycStepThreeNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
};
