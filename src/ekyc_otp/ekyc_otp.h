#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/base/module_clock.h"

class BoundedText;
class QLabel;
class QPushButton;
class EKycButtonAction;
class EKycButtonActionNoBg;
class EKycOTPEditTexts2;
class EKycOTPNotifier;
class EKycStepOneNotifier;

// The OTP screen, in mode "OTP_STEP_ONE" (route "/otp_step_one") or "OTP_STEP_FOUR"
// ("/otp_step_four"): the sentence naming the phone, six code boxes, a 180-second countdown,
// the resend link (active after 30 seconds) and the buttons "Quay lại" and "Tiếp tục".
class EKycOtp : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kModeStepOne = QStringLiteral("OTP_STEP_ONE");
  static inline const QString kModeStepFour = QStringLiteral("OTP_STEP_FOUR");
  static constexpr int kCountdownStart = 180;
  static constexpr int kResendAt = 150;

  explicit EKycOtp(const QString& otpMode, QWidget* parent = nullptr);
  ~EKycOtp() override;

  const QString& otpMode() const { return otpMode_; }
  int countdown() const { return countdown_; }
  bool canResend() const { return canResend_; }
  bool isTimerRunning() const { return timer_ && timer_->isActive(); }

  EKycOTPEditTexts2* codeInput() const { return codes_; }
  QLabel* sentence() const { return sentence_; }
  BoundedText* sentenceArea() const { return sentenceArea_; }
  QLabel* countdownLine() const { return countdownLine_; }
  QPushButton* resendLink() const { return resend_; }
  EKycButtonAction* continueButton() const { return continue_; }
  EKycButtonActionNoBg* backButton() const { return back_; }

  // While the final code is being confirmed the screen cannot be left ("Quay lại", the phone's
  // back action, a refused resend): its answer may open the account.
  bool holdsTheWayOut() const;

  // The sentence that names the phone number (rich text, the number cut and escaped).
  static QString sentenceFor(const QString& otpMode, const QString& leadCode, const QString& phone);

  // One step of the countdown; the one-second timer of the module's clock runs it.
  void onTick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void startTimer();
  void holdSystemBack();
  bool isFirstPage();
  void onResendPressed();
  void onContinuePressed();
  void onBackPressed();
  void refresh();

  QString otpMode_;
  EKycOTPNotifier& otp_;
  EKycStepOneNotifier& stepOne_;
  std::unique_ptr<ModuleClock::Timer> timer_;
  int countdown_ = kCountdownStart;
  bool canResend_ = false;

  QLabel* sentence_;
  BoundedText* sentenceArea_;
  EKycOTPEditTexts2* codes_;
  QLabel* countdownLine_;
  QPushButton* resend_;
  EKycButtonActionNoBg* back_;
  EKycButtonAction* continue_;
};
