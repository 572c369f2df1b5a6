#include "step_one/ekyc_step_one_notifier.h"

#include <QRegularExpression>

#include "apis/endpoint_call.h"
#include "apis/step_four_api.h"
#include "apis/step_one_api.h"
#include "flow/onboarding_session.h"
#include "helpers/answer_guard.h"
#include "helpers/app_data.h"
#include "helpers/dialog_helper.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/base/log.h"
#include "platform/base/shown_text.h"

namespace {

const QString kSuccess = QStringLiteral("SUCCESS");

OnboardingSession& session() { return OnboardingSession::instance(); }

}  // namespace

bool EKycStepOneNotifier::isValidPhoneNumber(const QString& phone) {
  static const QRegularExpression pattern(QStringLiteral("^[0]{1,1}[1-9]{1,1}[0-9]{8,8}$"));
  return phone.size() == 10 && pattern.match(phone).hasMatch();
}

void EKycStepOneNotifier::setPhoneNumber(const QString& text) {
  if (!session().setPhoneNumber(text)) return;
  if (text.size() == OnboardingSession::kPhoneLength) {
    phoneNumberError_.clear();
    notifyListeners();
  }
}

void EKycStepOneNotifier::setIdNumber(const QString& text) {
  // Cleared silently: the field already hides its error while the customer types.
  idNumberError_.clear();
  if (!session().setIdNumber(text)) return;
  if (text.size() == OnboardingSession::kIdNumberMaxLength) notifyListeners();
}

void EKycStepOneNotifier::validatePhoneNumber() {
  if (isValidPhoneNumber(session().phoneNumber())) return;
  phoneNumberError_ = kPhoneError;
  notifyListeners();
}

void EKycStepOneNotifier::onSubmit(Context context) {
  if (!isValidPhoneNumber(session().phoneNumber())) {
    phoneNumberError_ = kPhoneError;
    notifyListeners();
    return;
  }
  if (!isValidIdNumber(session().idNumber())) {
    idNumberError_ = kIdError;
    notifyListeners();
    return;
  }
  callStepOne(context, false);
}

void EKycStepOneNotifier::callStepOne(Context context, bool isChangePhoneNumber) {
  setIsLoading(true);
  QPointer<EKycStepOneNotifier> self(this);
  const AnswerFor answerFor(context.data(), [self] {
    if (self) self->setIsLoading(false);
  });
  const quint64 request = session().newCodeRequest();
  auto done = [self, answerFor, request](Result<StepOneResponseModel> result) {
    if (!self) return;
    const Context context = answerFor.context();
    if (!result.ok()) {
      Log::write(QStringLiteral("Step one registration failed: ") + result.error());
      EndpointCall::showUnshownFailure(context, result);
    }
    answerFor.endCall([self, context, result, request] {
      if (self && result.ok()) self->onRegisterAnswer(context, result.value(), request);
    });
  };
  const StepOneApi api(context.data());
  const OnboardingSession& s = session();
  if (isChangePhoneNumber)
    api.stepOneSubmitChangePhoneNumber(s.phoneNumber(), s.idNumber(), s.partnerCode(), s.referralCode(),
                                       s.campaignId(), done);
  else
    api.stepOneSubmit(s.phoneNumber(), s.idNumber(), s.partnerCode(), s.referralCode(), s.campaignId(), done);
}

void EKycStepOneNotifier::onRegisterAnswer(Context context, const StepOneResponseModel& answer, quint64 request) {
  if (answer.status != kSuccess) {
    ToastHelper::showError(context, answer.message);
    return;
  }
  EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_ACCOUNT_INPUT"));
  const QString& code = answer.code;
  if (code == QLatin1String("LEAD-09") || code == QLatin1String("LEAD-01")) {
    session().setStepOneResponseModel(answer);
    session().takeSessionToConfirmed(request, answer.data.sessionToConfirmed);
    session().setLeadCode(code);
    NavigatorHelper::pushNamed(context, QStringLiteral("/otp_step_one"));
  } else if (code == QLatin1String("LEAD-02")) {
    showLead02Dialog(context, answer.data.phoneDB);
  } else if (!answer.data.jwt.isEmpty()) {
    session().setStepOneResponseModel(answer);
    session().takeSessionToConfirmed(request, answer.data.sessionToConfirmed);
    AppData::instance().setValue(QStringLiteral("JWT"), answer.data.jwt);
    session().setLastStep(answer.data.lastStep);
    // Step two routes by the progress code itself once its choice is made.
    NavigatorHelper::pushNamed(context, QStringLiteral("/step_two"));
  }
}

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
                    if (self && context) self->callStepOne(context, true);
                  }},
      AlertButton{QStringLiteral("Tiếp tục sử dụng SĐT cũ"), nullptr},
  };
  DialogHelper::showAlertDialog(context, spec);
}

bool EKycStepOneNotifier::allowResend(Context context) {
  if (session().increaseResendOtpCount()) return true;
  ToastHelper::showError(context, OnboardingSession::kOtpLimitText);
  // Only the OTP page closes; the limit toast just shown above it stays for its full time.
  if (context) NavigatorHelper::removePage(context);
  return false;
}

void EKycStepOneNotifier::resendOtp(Context context) {
  if (!allowResend(context)) return;
  QPointer<EKycStepOneNotifier> self(this);
  const AnswerFor answerFor(context.data());
  const OnboardingSession& s = session();
  const quint64 request = session().newCodeRequest();
  StepOneApi(context.data())
      .stepOneSubmit(s.phoneNumber(), s.idNumber(), s.partnerCode(), s.referralCode(), s.campaignId(),
                     [self, answerFor, request](Result<StepOneResponseModel> result) {
                       if (!result.ok()) EndpointCall::showUnshownFailure(answerFor.context(), result);
                       if (!self || !result.ok()) return;
                       answerFor.run([self, context = answerFor.context(), answer = result.value(), request] {
                         if (!self) return;
                         if (answer.status == kSuccess)
                           session().takeSessionToConfirmed(request, answer.data.sessionToConfirmed);
                         else
                           ToastHelper::showError(context, answer.message);
                       });
                     });
}

void EKycStepOneNotifier::resendOtpStepFour(Context context) {
  if (!allowResend(context)) return;
  QPointer<EKycStepOneNotifier> self(this);
  const AnswerFor answerFor(context.data());
  const quint64 request = session().newCodeRequest();
  StepFourApi(context.data())
      .registerOTPFinalStep(context.data(), [self, answerFor, request](Result<StepOneResponseModel> result) {
        if (!result.ok()) EndpointCall::showUnshownFailure(answerFor.context(), result);
        if (!self || !result.ok()) return;
        answerFor.run([self, context = answerFor.context(), answer = result.value(), request] {
          if (!self) return;
          if (answer.status == kSuccess) {
            session().setSessionToConfirmed(request, answer.data.sessionToConfirmed);
            EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_CONFIRM_OTP_RESEND"));
          } else {
            ToastHelper::showError(context, answer.message);
          }
        });
      });
}

void EKycStepOneNotifier::setIsLoading(bool isLoading) {
  isLoading_ = isLoading;
  notifyListeners();
}
