#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "apis/models/response/finish_response_model.h"
#include "apis/models/response/step_one_response_model.h"
#include "platform/base/camera_types.h"
#include "platform/change_notifier.h"

// What the steps of a run hand on to each other, owned by none of them: the numbers typed at
// step one, the codes the requests quote, the register answer that led on with its lead code,
// the OTP confirmation token, the server's progress code, the resend counter both OTP modes
// share, the final answer and the device's cameras. Every step's state object reads and writes
// it here rather than in another step's state object.
//
// A process-wide record, as AppConfig is: created on first use and never reset, also not by a
// new configuration message. Setters store and notify, except where said; the screens that show
// something of it listen to it.
class OnboardingSession : public ChangeNotifier {
  Q_OBJECT
 public:
  static OnboardingSession& instance();

  // Each OTP counter (the resend counter here, the wrong codes in the OTP's state) allows three
  // and refuses the fourth.
  static constexpr int kOtpAllowedTries = 3;
  static inline const QString kOtpLimitText =
      QStringLiteral("Quý khách thực hiện quá số lần cho phép, vui lòng thực hiện lại.");
  static constexpr qsizetype kPhoneLength = 10;
  static constexpr qsizetype kIdNumberMaxLength = 12;

  // ---- Typed at step one ----
  // The phone number as typed, or the one the bank has on file once a known customer
  // ("LEAD-09") has confirmed the code.
  const QString& phoneNumber() const { return f_.phoneNumber; }
  // A text longer than kPhoneLength is not taken (false). Listeners hear of the number only once
  // it has its full length: every keystroke is stored, and a rebuild would take the keyboard
  // focus from the field being typed in.
  bool setPhoneNumber(const QString& text);
  const QString& idNumber() const { return f_.idNumber; }
  // At most kIdNumberMaxLength characters (a longer text is not taken: false), stored without
  // notifying: only step one shows it, and step one's state object tells its screen.
  bool setIdNumber(const QString& text);

  // ---- Codes every request of the run quotes ----
  // The host's "partner_code", given by the splash for each configuration message.
  const QString& partnerCode() const { return f_.partnerCode; }
  void setPartnerCode(const QString& partnerCode);
  // Read from the host's configuration; "" when it gave none.
  static QString referralCode();
  static QString campaignId();

  // ---- The register answer and the OTP confirmation token ----
  // The last register or change-phone answer that led on (to the OTP screen or step two).
  const std::optional<StepOneResponseModel>& stepOneResponseModel() const { return f_.stepOneResponseModel; }
  void setStepOneResponseModel(const StepOneResponseModel& model);
  // The code of the register answer that opened the OTP screen ("LEAD-01" or "LEAD-09").
  const QString& leadCode() const { return f_.leadCode; }
  // Stored without notifying: it comes with the stored answer, which notifies.
  void setLeadCode(const QString& code) { f_.leadCode = code; }

  // The token that the next OTP confirmation (step one or step four) quotes; "" before the
  // first answer that carries one.
  QString sessionToConfirmed() const { return f_.sessionToConfirmed.value_or(QString()); }
  bool hasSessionToConfirmed() const { return f_.sessionToConfirmed.has_value(); }
  // Every request that has a code sent (register, change of phone, both resends, the final
  // code) takes a number as it goes out; its answer's token is stored only when no newer
  // request has set one, so that answers arriving out of order leave the newest token.
  quint64 newCodeRequest() { return ++f_.codeRequests; }
  // Set by hand, the token is the newest: no answer to a request sent before replaces it.
  void setSessionToConfirmed(const QString& token);
  void setSessionToConfirmed(quint64 request, const QString& token);
  // As setSessionToConfirmed without notifying; false when a newer request has set the token.
  bool takeSessionToConfirmed(quint64 request, const QString& token);

  // ---- Where the flow goes on ----
  // The server's progress code, handed on by step one and the step-one OTP; step two continues
  // by it once its choice is made.
  const QString& lastStep() const { return f_.lastStep; }
  void setLastStep(const QString& lastStep);

  // ---- The OTP screen's resend counter, of both modes ----
  int resendOtpCount() const { return f_.resendOtpCount; }
  // Counts a resend request; false from the fourth on, until resetResendOtpCount. The caller
  // tells the person (kOtpLimitText).
  bool increaseResendOtpCount();
  // Without notifying: "Quay lại" of the OTP screen, which notifies itself.
  void resetResendOtpCount() { f_.resendOtpCount = 0; }

  // ---- The outcome ----
  // The last answer of the final confirmation, whatever its status; what the success screen
  // shows and hands to the host.
  const std::optional<FinishResponseModel>& finishResponseModel() const { return f_.finishResponseModel; }
  // Stored without notifying: the screens that show it are opened after it.
  void setFinishResponseModel(const FinishResponseModel& model) { f_.finishResponseModel = model; }

  // ---- The device ----
  // The cameras enumerated at start-up; no one reads them before the splash has set them.
  const std::vector<CameraDescription>& cameras() const { return f_.cameras; }
  // Stored without notifying: nothing on screen depends on it.
  void setCameras(const std::vector<CameraDescription>& cameras) { f_.cameras = cameras; }

  // Only tests: each case starts with a run of its own.
  void resetForTests() { f_ = Fields(); }

 private:
  OnboardingSession() = default;

  struct Fields {
    QString phoneNumber;
    QString idNumber;
    QString partnerCode;
    std::optional<StepOneResponseModel> stepOneResponseModel;
    QString leadCode;
    std::optional<QString> sessionToConfirmed;
    quint64 codeRequests = 0;
    quint64 tokenRequest = 0;  // the request whose answer set the token
    QString lastStep;
    int resendOtpCount = 0;
    std::optional<FinishResponseModel> finishResponseModel;
    std::vector<CameraDescription> cameras;
  };
  Fields f_;
};
