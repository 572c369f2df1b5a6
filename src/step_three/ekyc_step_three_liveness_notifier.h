#pragma once

#include <QString>

#include "platform/change_notifier.h"

// Shared state of the step-three face video: the phase of the liveness screen and the prompt
// of its message box. Lives for the whole run, so a new visit shows the last visit's values
// until its own reset.
class EKycStepThreeLivenessNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit EKycStepThreeLivenessNotifier(int captureButtonState = 1, const QString& livenessMessage = QString(), QObject* parent = nullptr)
      : ChangeNotifier(parent), captureButtonState_(captureButtonState), livenessMessage_(livenessMessage) {}

  int captureButtonState() const { return captureButtonState_; }
  void setSaptureButtonState(int state);

  const QString& livenessMessage() const { return livenessMessage_; }
  void setLivenessMessage(const QString& message);

  // Phase 0 and no prompt.
  void clearData();

 private:
  int captureButtonState_;
  QString livenessMessage_;
};
