#include "step_three/ekyc_step_three_liveness_notifier.h"

void EKycStepThreeLivenessNotifier::setCaptureButtonState(int state) {
  captureButtonState_ = state;
  notifyListeners();
}

void EKycStepThreeLivenessNotifier::setLivenessMessage(const QString& message) {
  livenessMessage_ = message;
  notifyListeners();
}
