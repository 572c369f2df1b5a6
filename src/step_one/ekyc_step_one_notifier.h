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
// Operations that show, navigate or look up other state take the calling screen; their answers
// act through the answer guard for that screen (only the busy flag is cleared for one it drops).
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
  // Every request that has a code sent (register, change of phone, both resends, the final
  // code) takes a number as it goes out; its answer's token is stored (and listeners notified)
  // only when no newer request has set one, so that answers arriving out of order leave the
  // newest token.
  quint64 newCodeRequest();
  void setSessionToConfirmed(quint64 request, const QString& token);
  void setStepOneResponseModel(const StepOneResponseModel& model);
  void setIsLoading(bool isLoading);
  void setPartnerCode(const QString& partnerCode);
  // Stored without notifying: nothing on screen depends on it.
  void setCameras(const std::vector<CameraDescription>& cameras) { cameras_ = cameras; }

 private:
  void onRegisterAnswer(Context context, const StepOneResponseModel& answer, quint64 request);
  // Stores the token of `request`'s answer without notifying; false when a newer one has set it.
  bool takeSessionToConfirmed(quint64 request, const QString& token);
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
  quint64 codeRequests_ = 0;
  quint64 tokenRequest_ = 0;  // the request whose answer set the token
};
