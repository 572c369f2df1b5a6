#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "apis/models/response/finish_response_model.h"
#include "apis/models/response/step_one_confirm_otp_response_model.h"
#include "helpers/answer_guard.h"
#include "platform/change_notifier.h"

// Shared state of the OTP screen in both of its modes: the code being typed, the busy flag of
// a confirmation, the wrong-code and resend counters (three allowed, the fourth refused) and
// the answer of the final confirmation.
//
// Operations take the calling screen; an answer that arrives after that screen is gone is
// dropped (only the busy flag is cleared).
class EKycOTPNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  using Context = QPointer<QWidget>;

  static constexpr int kOtpLength = 6;
  static constexpr int kAllowedTries = 3;
  static inline const QString kLimitText =
      QStringLiteral("Quý khách thực hiện quá số lần cho phép, vui lòng thực hiện lại.");
  static inline const QString kLengthText = QStringLiteral("Mã OTP phải có độ dài 6 ký tự.");
  static inline const QString kFailedText = QStringLiteral("Có lỗi xảy ra, vui lòng thử lại sau");
  static inline const QString kNoAppText = QStringLiteral("Lỗi không tìm thấy Saldrin Vexa");

  using ChangeNotifier::ChangeNotifier;

  int wrongOtpCount() const { return wrongOtpCount_; }
  int wrongOtpCountStepFour() const { return wrongOtpCountStepFour_; }
  int resendOtpCount() const { return resendOtpCount_; }
  bool isLoading() const { return isLoading_; }
  const QString& otp() const { return otp_; }
  bool isOtpComplete() const { return isOtpComplete_; }
  const std::optional<FinishResponseModel>& finishResponseModel() const { return finishResponseModel_; }

  void setOtp(const QString& text);
  void clearOtp();
  void clearData();
  void setIsLoading(bool isLoading);

  // False (after the limit toast) from the fourth request on, until clearData.
  bool increaseResendOtpCount(Context context);
  void increaseWrongOtpCount(Context context);
  void increaseWrongOtpCountStepFour(Context context);

  void stepOneConfirmOTP(Context context);
  void stepFourConfirmOTP(Context context);
  void navigateLastStep(Context context, const QString& lastStep, const QString& type);
  void openUrl(Context context, const QString& link);

  // Where a confirmed step-one code continues; nothing when the flow stays on the OTP screen.
  static std::optional<QString> routeForLastStep(const QString& lastStep, const QString& type);

  // Display time of the limit toast before the return to step one; tests shorten it.
  void setLimitToastMs(int ms) { limitToastMs_ = ms; }

 private:
  // A confirmation for the screen of `context`, whose answer clears the busy flag.
  AnswerFor callFor(Context context);
  // The answer of a confirmation, through the guard.
  void onAnswer(const AnswerFor& answer, std::function<void()> effect);
  void onStepOneAnswer(Context context, const StepOneConfirmOTPResponseModel& answer);
  void countWrongCode(Context context, int& counter);
  void showMyDialog(Context context);
  void showMyDialogWithMessage(Context context, const QString& message);

  int wrongOtpCount_ = 0;
  int wrongOtpCountStepFour_ = 0;
  int resendOtpCount_ = 0;
  bool isLoading_ = false;
  QString otp_;
  bool isOtpComplete_ = false;
  std::optional<FinishResponseModel> finishResponseModel_;
  int limitToastMs_ = 2000;
};
