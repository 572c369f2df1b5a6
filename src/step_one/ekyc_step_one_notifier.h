#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "apis/models/response/step_one_response_model.h"
#include "platform/base/camera_types.h"
#include "platform/change_notifier.h"

// Shared state of step one and of the onboarding run: the typed numbers with their errors,
// the partner code, the camera list, the last register answer that led on, its lead code and
// the OTP confirmation token that both OTP modes quote. Nothing ever resets it.
//
// Operations that show, navigate or look up other state take the calling screen; an answer
// that arrives after the person has left that screen (it is gone, or another page covers it)
// is dropped (only the busy flag is cleared).
class EKycStepOneNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using Context = QPointer<QWidget>;

  static inline const QString kPhoneError = QStringLiteral("Định dạng số điện thoại không đúng, vui lòng thử lại.");
  static inline const QString kIdError = QStringLiteral("Số CMND không đúng định dạng");

  using ChangeNotifier::ChangeNotifier;

  static bool isValidPhoneNumber(const QString& phone);
  static bool isValidIdNumber(const QString& idNumber) { return idNumber.size() == 9 || idNumber.size() == 12; }

  const QString& phoneNumberError() const { return phoneNumberError_; }
  const QString& phoneNumber() const { return phoneNumber_; }
  const QString& leadCode() const { return leadCode_; }
  const QString& partnerCode() const { return partnerCode_; }
  const QString& idNumberError() const { return idNumberError_; }
  const QString& idNumber() const { return idNumber_; }
  bool isLoading() const { return isLoading_; }
  const std::vector<CameraDescription>& cameras() const { return cameras_; }
  const std::optional<StepOneResponseModel>& stepOneResponseModel() const { return stepOneResponseModel_; }
  // "" before the first answer that carries one.
  QString sessionToConfirmed() const { return sessionToConfirmed_.value_or(QString()); }
  bool hasSessionToConfirmed() const { return sessionToConfirmed_.has_value(); }

  void setPhoneNumber(const QString& text);
  void setIdNumber(const QString& text);
  void validatePhoneNumber();
  void onSubmit(Context context);
  void callStepOne(Context context, bool isChangePhoneNumber);
  void resendOtp(Context context);
  void resendOtpStepFour(Context context);

  void setSessionToConfirmed(const QString& token);
  void setStepOneResponseModel(const StepOneResponseModel& model);
  void setIsLoading(bool isLoading);
  void setPartnerCode(const QString& partnerCode);
  // Stored without notifying: nothing on screen depends on it.
  void setCameras(const std::vector<CameraDescription>& cameras) { cameras_ = cameras; }

 private:
  void onRegisterAnswer(Context context, const StepOneResponseModel& answer);
  void showLead02Dialog(Context context, const QString& phoneDB);

  QString phoneNumberError_;
  QString phoneNumber_;
  QString leadCode_;
  QString partnerCode_;
  QString idNumberError_;
  QString idNumber_;
  std::vector<CameraDescription> cameras_;
  bool isLoading_ = false;
  std::optional<StepOneResponseModel> stepOneResponseModel_;
  std::optional<QString> sessionToConfirmed_;
};
