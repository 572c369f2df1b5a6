/*
 * Runs the two confirmations of a typed code, one that lets a registration continue and one that
 * finishes the application. Each checks the length, raises the busy flag, sends the code with the
 * session token held by the step-one state, and passes the answer through AnswerFor. That guard
 * lowers the flag before the outcome is handled, or lowers it alone when the page has gone. The
 * outcome then counts a wrong code, opens a dialog or navigates. Callbacks that touch this object
 * hold it through a QPointer, because an answer can arrive after it is destroyed.
 */
#include "ekyc_otp/ekyc_otp_notifier.h"

#include <QUrl>
#include <exception>

#include "apis/endpoint_call.h"
#include "apis/step_four_api.h"
#include "apis/step_one_api.h"
#include "helpers/answer_guard.h"
#include "helpers/app_config.h"
#include "helpers/app_data.h"
#include "helpers/event_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/shown_text.h"
#include "helpers/toast_helper.h"
#include "platform/alert_dialog.h"
#include "platform/base/settings.h"
#include "platform/state_registry.h"
#include "platform/url_opener.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "step_two/ekyc_step_two_notifier.h"

namespace {

const QString kSuccess = QStringLiteral("SUCCESS");

}  // namespace

void EKycOTPNotifier::setOtp(const QString& text) {
  otp_ = text;
  // The size counts UTF-16 units and the content is not looked at: five digits give false, any six
  // units give true.
  isOtpComplete_ = text.size() == kOtpLength;
  notifyListeners();
}

void EKycOTPNotifier::clearOtp() {
  otp_.clear();
  notifyListeners();
}

void EKycOTPNotifier::clearData() {
  wrongOtpCount_ = 0;
  resendOtpCount_ = 0;
  isLoading_ = false;
  otp_.clear();
  // Comes last because it notifies: listeners then see the counters, the flag and the code already
  // reset together.
  clearOtp();
}

void EKycOTPNotifier::setIsLoading(bool isLoading) {
  isLoading_ = isLoading;
  notifyListeners();
}

bool EKycOTPNotifier::increaseResendOtpCount(Context context) {
  ++resendOtpCount_;
  // Not reset on refusal: every later request is refused until "Quay lại".
  const bool allowed = resendOtpCount_ <= kAllowedTries;
  if (!allowed) ToastHelper::showError(context, kLimitText);
  // Sent on refusal too, since the counter has changed either way.
  notifyListeners();
  return allowed;
}

void EKycOTPNotifier::increaseWrongOtpCount(Context context) { countWrongCode(context, wrongOtpCount_); }

void EKycOTPNotifier::increaseWrongOtpCountStepFour(Context context) {
  countWrongCode(context, wrongOtpCountStepFour_);
}

// The counter is passed by reference so that step one and step four keep separate counts under the
// same limit handling.
void EKycOTPNotifier::countWrongCode(Context context, int& counter) {
  ++counter;
  // Counts 1, 2 and 3 only notify. The fourth wrong code makes it 4, which is over the limit, and
  // the counter restarts at 0, unlike the resend counter, which keeps growing.
  if (counter > kAllowedTries) {
    counter = 0;
    clearOtp();
    // The callback captures the screen and not this object, so the return to step one does not
    // depend on the notifier still existing.
    ToastHelper::showErrorWithCallback(
        context, kLimitText,
        [context] { NavigatorHelper::popUntil(context, QStringLiteral("/step_one")); },
        limitToastMs_);
  }
  notifyListeners();
}

void EKycOTPNotifier::stepOneConfirmOTP(Context context) {
  // Checked before the flag is raised and the request is sent, so a code of the wrong length costs
  // neither a request nor a counted try.
  if (otp_.size() != kOtpLength) {
    ToastHelper::showError(context, kLengthText);
    return;
  }
  setIsLoading(true);
  const auto& stepOne = lookupState<EKycStepOneNotifier>();
  const AppConfig& config = AppConfig::instance();
  QPointer<EKycOTPNotifier> self(this);
  // Must be made before the request goes out: it records the navigator's change serial, and an
  // answer is dropped when the splash has opened after that point.
  const AnswerFor answerFor = callFor(context);
  StepOneApi(context.data())
      .stepOneConfirmOtp(stepOne.phoneNumber(), stepOne.idNumber(), stepOne.sessionToConfirmed(), otp_,
                         stepOne.partnerCode(), config.referralCode().value_or(QString()),
                         config.campaignId().value_or(QString()),
                         [self, answerFor](Result<StepOneConfirmOTPResponseModel> answer) {
                           // The notifier owns the busy flag and the counters, so without it there
                           // is nothing left to update.
                           if (!self) return;
                           const Context context = answerFor.context();
                           // Neither a wrong code nor a right one: the counters stay, the person is told.
                           const auto result = EndpointCall::withStatus(std::move(answer));
                           if (!result.ok()) EndpointCall::showUnshownFailure(context, result);
                           // Called for a failed result as well, because this is what ends the
                           // call and lowers the busy flag. The failure message above is outside
                           // the guard and appears at once, while this effect waits if the page is
                           // covered.
                           self->onAnswer(answerFor, [self, context, result] {
                             if (result.ok()) self->onStepOneAnswer(context, result.value());
                           });
                         });
}

// The status is judged first, then the two codes that end in a dialog; any other code under a
// successful status goes on to the token and the route.
void EKycOTPNotifier::onStepOneAnswer(Context context, const StepOneConfirmOTPResponseModel& answer) {
  if (answer.status != kSuccess) {
    // For "FAIL" the client has already shown the server's message.
    increaseWrongOtpCount(context);
    return;
  }
  // This code and the next arrive with a successful status but do not continue. Both return before
  // the typed code is cleared, and neither counts as a wrong try.
  if (answer.code == QLatin1String("LEAD-04")) {
    showMyDialog(context);
    return;
  }
  if (answer.code == QLatin1String("LEAD-05")) {
    showMyDialogWithMessage(context, answer.message);
    return;
  }
  otp_.clear();
  EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_OTP"));
  // Stops before anything is stored, so an empty token does not overwrite a JWT kept earlier and
  // no further step opens without one.
  if (answer.data.jwt.isEmpty()) {
    ToastHelper::showError(context, kFailedText);
    return;
  }
  try {
    // The token and then the phone number are set before navigating, so the next screen opens with
    // both in place. If storing throws, the number stays unchanged and no route is opened.
    AppData::instance().setValue(QStringLiteral("JWT"), answer.data.jwt);
    auto& stepOne = lookupState<EKycStepOneNotifier>();
    // A known customer goes on with the phone number the bank has on file.
    if (stepOne.leadCode() == QLatin1String("LEAD-09")) stepOne.setPhoneNumber(answer.data.phoneDB);
    navigateLastStep(context, answer.data.lastStep, answer.data.type);
  } catch (const std::exception&) {
    ToastHelper::showError(context, kFailedText);
    setIsLoading(false);
  }
}

void EKycOTPNotifier::stepFourConfirmOTP(Context context) {
  if (otp_.size() != kOtpLength) {
    ToastHelper::showError(context, kLengthText);
    notifyListeners();
    return;
  }
  setIsLoading(true);
  QPointer<EKycOTPNotifier> self(this);
  const AnswerFor answerFor = callFor(context);
  StepFourApi(context.data())
      .stepFourConfirmOtp(context.data(), lookupState<EKycStepOneNotifier>().sessionToConfirmed(), otp_,
                          [self, answerFor](Result<FinishResponseModel> answer) {
                            // In the lines below, the model is copied out before the answer is
                            // moved into withStatus; the other way round it would be read from a
                            // moved-from object.
                            if (!self) return;
                            const Context context = answerFor.context();
                            // Kept whatever its status, also when the screen has gone meanwhile:
                            // it is the outcome of the whole application.
                            if (answer.ok()) self->finishResponseModel_ = answer.value();
                            // Without a status it is no verdict on the code: nothing is counted.
                            const auto result = EndpointCall::withStatus(std::move(answer));
                            // An answer lost on the way may hide an opened account: never silence.
                            if (!result.ok()) EndpointCall::showUnshownFailure(context, result);
                            self->onAnswer(answerFor, [self, context, result] {
                              if (!result.ok()) return;
                              // The final answer was stored before this effect runs, so the
                              // success page can read it on opening. Any other status counts as a
                              // wrong code; no answer codes are told apart here.
                              if (result->status == kSuccess) {
                                EventHelper::registerEventOnly(QStringLiteral("REGISTER_eKYC_CONFIRM_OTP"));
                                NavigatorHelper::pushNamed(context, QStringLiteral("/success_page"));
                              } else {
                                self->increaseWrongOtpCountStepFour(context);
                              }
                            });
                          });
}

// The guard calls this closure at most once: when the answer is handled or dropped, or when the
// splash opens while the call is under way.
AnswerFor EKycOTPNotifier::callFor(Context context) {
  QPointer<EKycOTPNotifier> self(this);
  return AnswerFor(context.data(), [self] {
    if (self) self->setIsLoading(false);
  });
}

// While the page is covered the guard holds both the clearing and the effect, so the busy flag
// stays up until the person returns. The pointer is tested again because the notifier may have
// gone during that wait.
void EKycOTPNotifier::onAnswer(const AnswerFor& answer, std::function<void()> effect) {
  QPointer<EKycOTPNotifier> self(this);
  answer.endCall([self, effect = std::move(effect)] {
    if (self) effect();
  });
}

std::optional<QString> EKycOTPNotifier::routeForLastStep(const QString& lastStep, const QString& type) {
  const QString stepTwo = QStringLiteral("/step_two");
  const QString stepThree = QStringLiteral("/step_three");
  // Tested before the progress code and therefore wins over it: type " SPECIAL " with "3-3" goes
  // to step two, not to step four.
  if (type.trimmed() == QLatin1String("SPECIAL")) return stepTwo;
  if (lastStep.isEmpty() || lastStep.startsWith(QLatin1Char('1'))) return stepTwo;
  if (lastStep.startsWith(QLatin1Char('2'))) return stepThree;
  if (lastStep == QLatin1String("3-0") || lastStep == QLatin1String("3-1") || lastStep == QLatin1String("3-2"))
    return stepThree;
  if (lastStep == QLatin1String("3-3")) return QStringLiteral("/step_four_point_one");
  // Has to stay below the exact matches, or "3-0" to "3-3" would end here. What reaches it, such
  // as "3-4", has no route.
  if (lastStep.startsWith(QLatin1Char('3'))) return std::nullopt;
  if (lastStep == QLatin1String("4-1") || lastStep == QLatin1String("4-2"))
    return QStringLiteral("/step_four_point_two");
  return std::nullopt;
}

void EKycOTPNotifier::navigateLastStep(Context context, const QString& lastStep, const QString& type) {
  // Stored even when no route follows, and before navigating, so that step two finds the code when
  // it opens.
  lookupState<EKycStepTwoNotifier>().setLastStep(lastStep);
  const std::optional<QString> route = routeForLastStep(lastStep, type);
  // Replaces the current page, so going back from the next step does not return to it.
  if (route && context) NavigatorHelper::pushReplacementNamed(context, *route);
}

void EKycOTPNotifier::showMyDialog(Context context) {
  if (!context) return;
  AlertDialogSpec spec;
  spec.objectName = QStringLiteral("alert_dialog_lead_04");
  spec.paragraphs = {
      alertText(QStringLiteral("Quý khách đã sở hữu tài khoản Saldrin Vexa, vui lòng đăng nhập Saldrin Vexa để "
                               "thực hiện mở tài khoản mới.")),
      alertText(QStringLiteral("Trường hợp quên thông tin, Quý khách vui lòng liên hệ hotline ") +
                ModuleSettings::current().hotlineNumber +
                QStringLiteral(" hoặc ra chi nhánh gần nhất để được hỗ trợ.")),
  };
  spec.buttons = {AlertButton{QStringLiteral("Đồng ý"), nullptr}};
  showAlertDialog(context, spec);
}

void EKycOTPNotifier::showMyDialogWithMessage(Context context, const QString& message) {
  if (!context) return;
  AlertDialogSpec spec;
  spec.objectName = QStringLiteral("alert_dialog_lead_05");
  spec.paragraphs = {alertText(ShownText::cut(message))};
  // The dialog may outlive the notifier, so the button holds it weakly. The link is read when the
  // button is pressed, not when the dialog is built.
  QPointer<EKycOTPNotifier> self(this);
  spec.buttons = {AlertButton{QStringLiteral("Đồng ý"), [self, context] {
                                if (self) self->openUrl(context, ModuleSettings::current().registrationLink);
                              }}};
  showAlertDialog(context, spec);
}

void EKycOTPNotifier::openUrl(Context context, const QString& link) {
  const QUrl url(link);
  if (UrlOpener::canLaunch(url))
    UrlOpener::launch(url);
  else
    ToastHelper::show(context, kNoAppText);
}
