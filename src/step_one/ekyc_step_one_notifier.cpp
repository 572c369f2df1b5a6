/*
 * Checks the typed phone and identity numbers, registers them with the server and turns the answer
 * into the next page, a dialog or an error toast. A submit runs from onSubmit through callStepOne
 * to onRegisterAnswer, while the two resends send their own requests and keep just the token of
 * the answer. A request that has a code sent takes a number before it goes out, and
 * takeSessionToConfirmed compares it with the number that last stored a token. Callbacks hold the
 * notifier through a QPointer, since an answer can arrive after it is destroyed.
 */
#include "step_one/ekyc_step_one_notifier.h"

#include <QRegularExpression>

#include "apis/endpoint_call.h"
#include "apis/step_four_api.h"
#include "apis/step_one_api.h"
#include "ekyc_otp/ekyc_otp_notifier.h"
#include "helpers/answer_guard.h"
#include "helpers/app_config.h"
#include "helpers/app_data.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/shown_text.h"
#include "helpers/toast_helper.h"
#include "platform/alert_dialog.h"
#include "platform/base/log.h"
#include "platform/state_registry.h"
#include "step_two/ekyc_step_two_notifier.h"

namespace {

const QString kSuccess = QStringLiteral("SUCCESS");

// An unset code is sent as an empty string; the value is read anew for each request.
QString referralCode() { return AppConfig::instance().referralCode().value_or(QString()); }
QString campaignId() { return AppConfig::instance().campaignId().value_or(QString()); }

}  // namespace

bool EKycStepOneNotifier::isValidPhoneNumber(const QString& phone) {
  // A zero, then a digit from 1 to 9, then eight more digits: "0912345678" matches, "0012345678"
  // fails on its second digit.
  static const QRegularExpression pattern(QStringLiteral("^[0]{1,1}[1-9]{1,1}[0-9]{8,8}$"));
  // The size test is not redundant: `$` also matches before a final line break, so ten good digits
  // followed by one would pass the pattern alone.
  return phone.size() == 10 && pattern.match(phone).hasMatch();
}

void EKycStepOneNotifier::setPhoneNumber(const QString& text) {
  // Text that is too long is dropped whole, not cut, so the last accepted number stays.
  if (text.size() > 10) return;
  phoneNumber_ = text;
  // Ten characters clear the error whatever they are; the pattern is tested in validatePhoneNumber
  // and onSubmit. Shorter text is stored without notifying.
  if (text.size() == 10) {
    phoneNumberError_.clear();
    notifyListeners();
  }
}

void EKycStepOneNotifier::setIdNumber(const QString& text) {
  // Cleared silently: the field already hides its error while the customer types.
  idNumberError_.clear();
  if (text.size() > 12) return;
  idNumber_ = text;
  if (text.size() == 12) notifyListeners();
}

void EKycStepOneNotifier::validatePhoneNumber() {
  // A valid number has no error left to clear: setPhoneNumber cleared it when the tenth character
  // came in.
  if (isValidPhoneNumber(phoneNumber_)) return;
  phoneNumberError_ = kPhoneError;
  notifyListeners();
}

void EKycStepOneNotifier::onSubmit(Context context) {
  // The phone number is judged first and a failure ends the submit, so with both numbers wrong
  // only the phone error is set by this call.
  if (!isValidPhoneNumber(phoneNumber_)) {
    phoneNumberError_ = kPhoneError;
    notifyListeners();
    return;
  }
  if (!isValidIdNumber(idNumber_)) {
    idNumberError_ = kIdError;
    notifyListeners();
    return;
  }
  callStepOne(context, false);
}

void EKycStepOneNotifier::callStepOne(Context context, bool isChangePhoneNumber) {
  setIsLoading(true);
  QPointer<EKycStepOneNotifier> self(this);
  // The busy flag set above goes down through this callback; `done` does not clear it itself.
  const AnswerFor answerFor(context.data(), [self] {
    if (self) self->setIsLoading(false);
  });
  // Numbered before sending, so that numbers follow the order in which requests went out and not
  // the order of their answers.
  const quint64 request = newCodeRequest();
  auto done = [self, answerFor, request](Result<StepOneResponseModel> result) {
    if (!self) return;
    const Context context = answerFor.context();
    if (!result.ok()) {
      Log::write(QStringLiteral("Step one registration failed: ") + result.error());
      EndpointCall::showUnshownFailure(context, result);
    }
    // A failed result passes through endCall as well, so the call is ended either way;
    // onRegisterAnswer runs for a good result alone. `self` is tested again because the notifier
    // may go between the two lambdas.
    answerFor.endCall([self, context, result, request] {
      if (self && result.ok()) self->onRegisterAnswer(context, result.value(), request);
    });
  };
  const StepOneApi api(context.data());
  if (isChangePhoneNumber)
    api.stepOneSubmitChangePhoneNumber(phoneNumber_, idNumber_, partnerCode_, referralCode(), campaignId(), done);
  else
    api.stepOneSubmit(phoneNumber_, idNumber_, partnerCode_, referralCode(), campaignId(), done);
}

// Handles an answer that arrived, which may still be a refusal: any status but SUCCESS shows the
// server's message and leaves the stored state as it was. On success the lead codes are tested
// before the jwt, so a LEAD-02 answer opens the dialog even if it carries one.
void EKycStepOneNotifier::onRegisterAnswer(Context context, const StepOneResponseModel& answer, quint64 request) {
  if (answer.status != kSuccess) {
    ToastHelper::showError(context, answer.message);
    return;
  }
  EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_ACCOUNT_INPUT"));
  const QString& code = answer.code;
  if (code == QLatin1String("LEAD-09") || code == QLatin1String("LEAD-01")) {
    // Of the three values kept here only the model notifies listeners; the token and the lead code
    // are stored quietly, before the OTP page is pushed.
    setStepOneResponseModel(answer);
    takeSessionToConfirmed(request, answer.data.sessionToConfirmed);
    leadCode_ = code;
    NavigatorHelper::pushNamed(context, QStringLiteral("/otp_step_one"));
  } else if (code == QLatin1String("LEAD-02")) {
    showLead02Dialog(context, answer.data.phoneDB);
  } else if (!answer.data.jwt.isEmpty()) {
    setStepOneResponseModel(answer);
    takeSessionToConfirmed(request, answer.data.sessionToConfirmed);
    // The JWT and the last step are stored before the push, so that they are in place when step
    // two opens.
    AppData::instance().setValue(QStringLiteral("JWT"), answer.data.jwt);
    lookupState<EKycStepTwoNotifier>().setLastStep(answer.data.lastStep);
    // Step two routes by the progress code itself once its choice is made.
    NavigatorHelper::pushNamed(context, QStringLiteral("/step_two"));
  }
}

// Asks whether the number already on record, `phoneDB`, should give way to the typed one. Nothing
// from the answer is stored, so closing the dialog leaves the state unchanged.
void EKycStepOneNotifier::showLead02Dialog(Context context, const QString& phoneDB) {
  if (!context) return;
  AlertDialogSpec spec;
  spec.objectName = QStringLiteral("alert_dialog_lead_02");
  spec.paragraphs = {alertText(QStringLiteral("Quý khách đã có bản ghi trước đó với số điện thoại ") + ShownText::cut(phoneDB) +
                               QStringLiteral(", quý khách có chắc muốn thay đổi số điện thoại không?"))};
  QPointer<EKycStepOneNotifier> self(this);
  spec.buttons = {
      AlertButton{QStringLiteral("Sử dụng SĐT mới"),
                  [self, context] {
                    // Sends the same typed numbers again, this time as a change of phone, under a
                    // new request number. Both pointers are tested because the dialog may outlive
                    // the screen or the notifier.
                    if (self && context) self->callStepOne(context, true);
                  }},
      AlertButton{QStringLiteral("Tiếp tục sử dụng SĐT cũ"), nullptr},
  };
  showAlertDialog(context, spec);
}

// Sends the step one registration again to get a new code. Unlike callStepOne it does not raise
// the busy flag, and of a good answer it keeps the token alone: the stored model and the lead code
// stay those of the first answer.
void EKycStepOneNotifier::resendOtp(Context context) {
  if (!lookupState<EKycOTPNotifier>().increaseResendOtpCount(context)) {
    // Only the OTP page closes; the limit toast just shown above it stays for its full time.
    if (context) NavigatorHelper::removePage(context);
    return;
  }
  QPointer<EKycStepOneNotifier> self(this);
  const AnswerFor answerFor(context.data());
  const quint64 request = newCodeRequest();
  StepOneApi(context.data())
      .stepOneSubmit(phoneNumber_, idNumber_, partnerCode_, referralCode(), campaignId(),
                     [self, answerFor, request](Result<StepOneResponseModel> result) {
                       // Stands before the test of `self`, so a failure is still reported when the
                       // notifier is gone.
                       if (!result.ok()) EndpointCall::showUnshownFailure(answerFor.context(), result);
                       if (!self || !result.ok()) return;
                       answerFor.run([self, context = answerFor.context(), answer = result.value(), request] {
                         if (!self) return;
                         if (answer.status == kSuccess)
                           self->takeSessionToConfirmed(request, answer.data.sessionToConfirmed);
                         else
                           ToastHelper::showError(context, answer.message);
                       });
                     });
}

// The resend for the final step: same limit and numbering as resendOtp, but through the step four
// API. It stores the token with the notifying setter and records an event on success.
void EKycStepOneNotifier::resendOtpStepFour(Context context) {
  if (!lookupState<EKycOTPNotifier>().increaseResendOtpCount(context)) {
    if (context) NavigatorHelper::removePage(context);
    return;
  }
  QPointer<EKycStepOneNotifier> self(this);
  const AnswerFor answerFor(context.data());
  const quint64 request = newCodeRequest();
  StepFourApi(context.data())
      .registerOTPFinalStep(context.data(), [self, answerFor, request](Result<StepOneResponseModel> result) {
        if (!result.ok()) EndpointCall::showUnshownFailure(answerFor.context(), result);
        if (!self || !result.ok()) return;
        answerFor.run([self, context = answerFor.context(), answer = result.value(), request] {
          if (!self) return;
          if (answer.status == kSuccess) {
            self->setSessionToConfirmed(request, answer.data.sessionToConfirmed);
            EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_CONFIRM_OTP_RESEND"));
          } else {
            ToastHelper::showError(context, answer.message);
          }
        });
      });
}

// Counts up before returning, so the first request is 1. As tokenRequest_ starts at 0, the first
// answer is never taken for an old one.
quint64 EKycStepOneNotifier::newCodeRequest() { return ++codeRequests_; }

bool EKycStepOneNotifier::takeSessionToConfirmed(quint64 request, const QString& token) {
  // With requests 1 and 2 out and the answer to 2 in first, tokenRequest_ is 2 and the answer to 1
  // is refused. An equal number passes, so one request may store its token again.
  if (request < tokenRequest_) {
    Log::write(QStringLiteral("The token of an older code request is not taken: a newer one has set it"));
    return false;
  }
  tokenRequest_ = request;
  sessionToConfirmed_ = token;
  return true;
}

void EKycStepOneNotifier::setSessionToConfirmed(const QString& token) {
  // Set by hand, it is the newest: no answer to a request sent before replaces it.
  setSessionToConfirmed(newCodeRequest(), token);
}

void EKycStepOneNotifier::setSessionToConfirmed(quint64 request, const QString& token) {
  // A refused token changes nothing, so listeners are not called for it.
  if (takeSessionToConfirmed(request, token)) notifyListeners();
}

void EKycStepOneNotifier::setStepOneResponseModel(const StepOneResponseModel& model) {
  stepOneResponseModel_ = model;
  notifyListeners();
}

void EKycStepOneNotifier::setIsLoading(bool isLoading) {
  isLoading_ = isLoading;
  notifyListeners();
}

void EKycStepOneNotifier::setPartnerCode(const QString& partnerCode) {
  partnerCode_ = partnerCode;
  notifyListeners();
}
