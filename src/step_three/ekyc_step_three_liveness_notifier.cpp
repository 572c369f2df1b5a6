/*
 * Each change is stored first and announced after, even when the value is the same as before.
 */
#include "step_three/ekyc_step_three_liveness_notifier.h"

void EKycStepThreeLivenessNotifier::setSaptureButtonState(int state) {
  captureButtonState_ = state;
  notifyListeners();
}

void EKycStepThreeLivenessNotifier::setLivenessMessage(const QString& message) {
  livenessMessage_ = message;
  notifyListeners();
}

// Both fields change before the single notification, so no listener sees phase 0 with the old
// prompt.
void EKycStepThreeLivenessNotifier::clearData() {
  captureButtonState_ = 0;
  livenessMessage_.clear();
  notifyListeners();
}
