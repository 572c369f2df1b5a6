#pragma once

#include <QWidget>
#include <vector>

#include "platform/base/camera_types.h"

class EKycButtonAction;
class EKycEditText;
class EKycEditTextPhoneNumber;
class EKycStepIndicator;
class EKycStepOneNotifier;

// Step one, route "/step_one": phone number and identity-card number. Shows what
// EKycStepOneNotifier holds and forwards every input there; its back action leaves the module.
class EKycStepOne : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepOne(const std::vector<CameraDescription>& cameras, QWidget* parent = nullptr);

  void onStepOneBackPressed();

  EKycEditTextPhoneNumber* phoneField() const { return phone_; }
  EKycEditText* idField() const { return id_; }
  EKycButtonAction* continueButton() const { return continue_; }
  EKycStepIndicator* stepIndicator() const { return indicator_; }

 private:
  void refresh();
  void leaveToSplash();

  EKycStepOneNotifier& state_;
  QWidget* content_;
  EKycStepIndicator* indicator_;
  EKycEditTextPhoneNumber* phone_;
  EKycEditText* id_;
  EKycButtonAction* continue_;
  bool refreshing_ = false;
};
