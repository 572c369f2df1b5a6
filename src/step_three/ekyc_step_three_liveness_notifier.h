#pragma once

#include <QString>

#include "platform/change_notifier.h"

// Shared state of the step-three face video.
class EKycStepThreeLivenessNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  explicit EKycStepThreeLivenessNotifier(int captureButtonState = 1, const QString& livenessMessage = QString(), QObject* parent = nullptr)
      : ChangeNotifier(parent), captureButtonState_(captureButtonState), livenessMessage_(livenessMessage) {}

  int captureButtonState() const { return captureButtonState_; }
  void setCaptureButtonState(int state);

  const QString& livenessMessage() const { return livenessMessage_; }
  void setLivenessMessage(const QString& message);

 private:
  int captureButtonState_;
  QString livenessMessage_;
};
