#pragma once

#include "platform/change_notifier.h"

// Shared state of step four (account details, products, contract).
class EKycStepFourNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
};
