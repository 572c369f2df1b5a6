#include "capture/capture_liveness_notifier.h"

void CaptureLivenessNotifier::setCaptureButtonState(int state) {
  captureButtonState_ = state;
  notifyListeners();
}

void CaptureLivenessNotifier::setLivenessMessage(const QString& message) {
  livenessMessage_ = message;
  notifyListeners();
}
