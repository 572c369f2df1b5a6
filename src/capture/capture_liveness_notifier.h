#pragma once

#include <QImage>
#include <QString>

#include "platform/change_notifier.h"

// Shared state of the host face capture: the record button's state, the prompt and the selfie
// kept during a recording. One instance for the whole run; nothing resets it as a whole.
class CaptureLivenessNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  // Record button states: not ready, ready, recording, uploading and waiting for the host.
  enum State { kNotReady = 0, kReady = 1, kRecording = 2, kUploading = 4 };

  explicit CaptureLivenessNotifier(int captureButtonState = 0, const QString& livenessMessage = QString(), QObject* parent = nullptr)
      : ChangeNotifier(parent), captureButtonState_(captureButtonState), livenessMessage_(livenessMessage) {}

  int captureButtonState() const { return captureButtonState_; }
  const QString& livenessMessage() const { return livenessMessage_; }
  // The last frontal window crop of the current recording; null before one is seen.
  const QImage& captureLivenessImage() const { return captureLivenessImage_; }

  void setSaptureButtonState(int state);
  void setLivenessMessage(const QString& message);
  // Not ready, no prompt.
  void clearData();
  void setCaptureLivenessImage(const QImage& image);
  // A recording starts: the selfie of an earlier one is dropped, so that no result carries it.
  void setIsCapturedLivenessImage();

 private:
  int captureButtonState_;
  QString livenessMessage_;
  QImage captureLivenessImage_;
};
