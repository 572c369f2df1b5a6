/*
 * Stores the capture state and notifies listeners after each change, even when the value is the
 * same.
 */
#include "capture/capture_liveness_notifier.h"

void CaptureLivenessNotifier::setSaptureButtonState(int state) {
  captureButtonState_ = state;
  notifyListeners();
}

void CaptureLivenessNotifier::setLivenessMessage(const QString& message) {
  livenessMessage_ = message;
  notifyListeners();
}

// The selfie is not touched here.
void CaptureLivenessNotifier::clearData() {
  captureButtonState_ = kNotReady;
  livenessMessage_.clear();
  notifyListeners();
}

void CaptureLivenessNotifier::setCaptureLivenessImage(const QImage& image) {
  captureLivenessImage_ = image;
  notifyListeners();
}

void CaptureLivenessNotifier::setIsCapturedLivenessImage() {
  // A null image is how upload() recognises that no selfie was taken.
  captureLivenessImage_ = QImage();
  notifyListeners();
}
