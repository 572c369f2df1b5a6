#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "apis/models/response/step_one_response_model.h"
#include "platform/change_notifier.h"

// State of step one: the error lines under the two fields and the busy flag of the registration
// call. What the person types, the answer that led on, its lead code and the OTP confirmation
// token go into the onboarding record (OnboardingSession), where the later steps read them. It
// validates and submits step one, routes by the lead code of the answer, shows the change-phone
// dialog and requests new OTPs for both OTP modes. Nothing ever resets it.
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
  const QString& idNumberError() const { return idNumberError_; }
  bool isLoading() const { return isLoading_; }

  // Typing: the texts go into the onboarding record, the error lines follow them here.
  void setPhoneNumber(const QString& text);
  void setIdNumber(const QString& text);
  void validatePhoneNumber();
  void onSubmit(Context context);
  void callStepOne(Context context, bool isChangePhoneNumber);
  void resendOtp(Context context);
  void resendOtpStepFour(Context context);

  void setIsLoading(bool isLoading);

 private:
  void onRegisterAnswer(Context context, const StepOneResponseModel& answer, quint64 request);
  void showLead02Dialog(Context context, const QString& phoneDB);
  // Counts a resend request of the OTP screen of `context`; from the fourth on it is refused:
  // the limit toast, and that page closes.
  bool allowResend(Context context);

  QString phoneNumberError_;
  QString idNumberError_;
  bool isLoading_ = false;
};
