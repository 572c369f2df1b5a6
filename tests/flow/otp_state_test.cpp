/*
 * Drives the one-time-code screens against a simulated back end and checks what the answers do to
 * state, navigation, toasts and host events. Two tests take a notifier or its route table on its
 * own. The others open step one, reach a code screen and confirm or resend through the shared OTP
 * and step-one state, either by widget clicks or by direct calls. Faults are armed before the
 * request they should hit, and recorded calls or toasts are cleared where a check must see the
 * later ones alone. The step-four tests first confirm a step-one code, because the private
 * endpoints need its token, and then store a second session for the final code.
 */
#include <algorithm>

#include <QPushButton>

#include "apis/step_four_api.h"
#include "components/ekyc_button_action.h"
#include "platform/modal_overlay.h"
#include "step_one_flow_fixture.h"
#include "step_two/ekyc_step_two_notifier.h"

using namespace flowtest;

namespace {

// Held as a QString so that it compares directly with toast messages and label texts.
const QString kLimit = EKycOTPNotifier::kLimitText;

// The two inputs are matched differently. The type is trimmed but case-sensitive: " SPECIAL "
// overrides the progress code and gives step two, while "special" is ignored and "3-3" keeps its
// usual route. The progress code is taken exactly, so " 3-3" has no route. An empty code starts at
// step two, but an unknown one such as "3-9" leads nowhere.
TEST(OtpRoutes, ProgressCodeTable) {
  struct Case {
    const char* lastStep;
    const char* type;
    const char* route;  // "" = stays on the OTP screen
  } cases[] = {
      {"3-3", " SPECIAL ", "/step_two"},
      {"4-1", "SPECIAL", "/step_two"},
      {"", "", "/step_two"},
      {"1-1", "", "/step_two"},
      {"1", "", "/step_two"},
      {"2-0", "", "/step_three"},
      {"2-9", "", "/step_three"},
      {"3-0", "", "/step_three"},
      {"3-1", "", "/step_three"},
      {"3-2", "", "/step_three"},
      {"3-3", "", "/step_four_point_one"},
      {" 3-3", "", ""},
      {"   ", "", ""},  // compared as received: blanks are not empty
      {"3-9", "", ""},
      {"3", "", ""},
      {"4-1", "", "/step_four_point_two"},
      {"4-2", "", "/step_four_point_two"},
      {"4-3", "", ""},
      {"5-0", "", ""},
      {"3-3", "special", "/step_four_point_one"},
  };
  for (const auto& c : cases) {
    // A missing route becomes a null QString, which Qt compares equal to the empty string in the
    // table. Rows with "" therefore express "no route".
    const auto route = EKycOTPNotifier::routeForLastStep(QString::fromLatin1(c.lastStep), QString::fromLatin1(c.type));
    EXPECT_EQ(route.value_or(QString()), QString::fromLatin1(c.route)) << "'" << c.lastStep << "' '" << c.type << "'";
  }
}

// Completeness is decided when a code is set, not when it is read: five digits give false, six
// give true, and clearing the text leaves the last verdict in place. The counters accept a null
// page, so the limits can be checked with no screen open.
TEST(OtpCounters, CodeAndCountersFollowTheirRules) {
  EKycOTPNotifier n;
  n.setOtp(QStringLiteral("12345"));
  EXPECT_FALSE(n.isOtpComplete());
  n.setOtp(QStringLiteral("123456"));
  EXPECT_TRUE(n.isOtpComplete());
  n.clearOtp();
  EXPECT_EQ(n.otp(), QString());
  EXPECT_TRUE(n.isOtpComplete());  // kept: the button stays enabled until the next keystroke
  // Calls one to three are allowed and the fourth is refused. The refusal does not restart the
  // count, which the fifth call proves.
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(n.increaseResendOtpCount(nullptr)) << i;
  EXPECT_FALSE(n.increaseResendOtpCount(nullptr));
  EXPECT_FALSE(n.increaseResendOtpCount(nullptr));  // refused until clearData
  n.increaseWrongOtpCount(nullptr);
  n.increaseWrongOtpCountStepFour(nullptr);
  // Resets the resend count and the step-one wrong-code count together. The step-four count must
  // survive, so its single wrong code is still there afterwards.
  n.clearData();
  EXPECT_EQ(n.resendOtpCount(), 0);
  EXPECT_EQ(n.wrongOtpCount(), 0);
  EXPECT_EQ(n.wrongOtpCountStepFour(), 1);  // reset only by its own limit
  EXPECT_TRUE(n.increaseResendOtpCount(nullptr));
}

// A code screen on top, used as a person uses it.
class CodeScreenTest : public FlowTest {
 protected:
  // "Gửi lại mã OTP" twice, each once the countdown allows it, the answer to the first held by
  // the back end until the second has set its session. Returns that session.
  QString resendTwiceAnsweredOutOfOrder(const std::string& path) {
    // This helper returns a value, so gtest's ASSERT macros cannot be used in it. A missing screen
    // is reported by EXPECT and followed by an explicit return.
    auto* screen = pageAs<EKycOtp>();
    EXPECT_NE(screen, nullptr) << topRoute().toStdString();
    if (!screen) return {};
    const int before = requestsTo(path);
    // The fault covers one request. The first resend is held while the second is answered
    // normally, which produces the reversed order.
    backend->setFault(path, sim::Fault::Hold, 1);
    resendWhenAllowed(screen);
    EXPECT_TRUE(pumpUntil([&] { return requestsTo(path) == before + 1; }));
    // The first answer is still held, so this is the session from before both resends. When it
    // changes below, the change can come from the second answer alone.
    const QString first = stepOne().sessionToConfirmed();
    resendWhenAllowed(screen);
    EXPECT_TRUE(pumpUntil([&] { return stepOne().sessionToConfirmed() != first; }));
    const QString newer = stepOne().sessionToConfirmed();
    // The log position is taken before the release. Without it, the response already logged for
    // the second resend would satisfy the wait, and the late answer might not have been handled
    // when the caller checks the session.
    const qsizetype from = log.entries().size();
    backend->releaseHeld();
    EXPECT_TRUE(pumpUntil([&] {
      const QStringList& entries = log.entries();
      return std::any_of(entries.begin() + from, entries.end(),
                         [](const QString& e) { return e.startsWith(QLatin1String("API_RESPONSE: ")); });
    })) << "the answer to the first resend";
    settle();
    // Two clicks must make exactly two requests, so a hidden retry would fail here.
    EXPECT_EQ(requestsTo(path), before + 2);
    return newer;
  }
  // Advances the countdown by calling its tick directly instead of waiting in real time. The bound
  // of 60 ticks turns a link that stays disabled into a failure rather than an endless loop. The
  // ASSERT leaves this helper alone; the caller continues and fails on its own waits.
  static void resendWhenAllowed(EKycOtp* screen) {
    for (int tick = 0; tick < 60 && !screen->canResend(); ++tick) screen->onTick();
    ASSERT_TRUE(screen->canResend());
    screen->resendLink()->click();
    settle();
  }
};

class OtpState : public CodeScreenTest {};

TEST_F(OtpState, ConfirmedCodeStoresTokenAndContinuesAtStepTwo) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  confirmCode(kOtp);
  EXPECT_EQ(topRoute(), QStringLiteral("/step_two"));
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/otp_step_one")));  // replaced
  EXPECT_TRUE(AppData::instance().getValue<QString>(QStringLiteral("JWT")).has_value());
  // A successful confirmation empties the stored code, whereas an answer without a verdict keeps
  // it for another try.
  EXPECT_EQ(otpState().otp(), QString());
  EXPECT_EQ(host.events(),
            (QStringList{QStringLiteral("REGISTER_eKYC_ACCOUNT_INPUT"), QStringLiteral("REGISTER_eKYC_OTP")}));
  // The request must carry the session that step one holds, since a code belongs to the session it
  // was sent for.
  const QJsonObject body = lastBody("public/api/confirmOTP");
  EXPECT_EQ(body.value("otp").toString(), kOtp);
  EXPECT_EQ(body.value("sessionToConfirmed").toString(), stepOne().sessionToConfirmed());
}

// The network answers the first of two resends last: the session of the newer one stays, and
// the code it sent is accepted.
TEST_F(OtpState, AnOlderResendAnsweredLastLeavesTheNewerSession) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  // Both resends go to the registration endpoint that also opened the session, so a late answer
  // has the same form as a current one and could overwrite the newer session.
  const QString newer = resendTwiceAnsweredOutOfOrder("user-api/lead-auth/public/api/register");
  EXPECT_EQ(stepOne().sessionToConfirmed(), newer);
  confirmCode(kOtp);
  EXPECT_EQ(lastBody("public/api/confirmOTP").value("sessionToConfirmed").toString(), newer);
  EXPECT_EQ(topRoute(), QStringLiteral("/step_two"));
  EXPECT_FALSE(sawToast(QStringLiteral("Phiên xác thực không hợp lệ, vui lòng đăng ký lại"), true));
}

// The confirmation is slow and another page (here the splash) comes over the OTP screen: the
// answer must not replace that page by step two, nor count a wrong code on a screen not shown.
TEST_F(OtpState, AnAnswerForACoveredScreenLeadsNowhere) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  // The two codes test opposite outcomes. The right one could wrongly navigate and send an event,
  // and the wrong one could raise the counter and show a toast.
  for (const QString& code : {kOtp, QStringLiteral("000000")}) {
    SCOPED_TRACE(code.toStdString());
    // The first round ends on step one, so the second has to open the code screen again.
    if (topRoute() != QStringLiteral("/otp_step_one")) reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
    QPointer<QWidget> otpPage = page();
    host.calls.clear();
    // The stall delays the answer long enough for the splash to be pushed while the confirmation
    // is still loading.
    backend->setFault("user-api/lead-auth/public/api/confirmOTP", sim::Fault::StallBeforeHeaders, 1);
    otpState().setOtp(code);
    otpState().stepOneConfirmOTP(otpPage);
    NavigatorHelper::pushNamed(otpPage, QStringLiteral("/"));
    // Cleared after the push, so that a toast found later must come from the late answer.
    toasts.clear();
    ASSERT_TRUE(pumpUntil([&] { return !otpState().isLoading(); }));
    settle();
    EXPECT_EQ(nav->routeNames(), (QStringList{"/step_one", "/otp_step_one", "/"}));
    EXPECT_TRUE(host.events().isEmpty());
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(otpState().wrongOtpCount(), 0);
    // Removes both the splash and the code page, which gives the next round the same starting
    // stack.
    NavigatorHelper::popUntil(page(), QStringLiteral("/step_one"));
    settle();
  }
}

// A confirmation that says nothing readable (no connection, no JSON, no body, no status) is no
// verdict on the code: the person is told once, the code screen stays usable and no wrong code
// is counted. A resend that fails the same way is told too.
TEST_F(OtpState, AnAnswerWithoutAVerdictIsToldAndCountsNoWrongCode) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  const QString told = QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau");
  // These cover a lost connection, a body that cannot be parsed, no body at all and a readable
  // body that lacks its status. Each must end in the same single message.
  const sim::Fault faults[] = {sim::Fault::DropConnection, sim::Fault::NotJson, sim::Fault::NoContent204,
                               sim::Fault::EmptyBody, sim::Fault::NoStatus};
  for (const sim::Fault fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault));
    toasts.clear();
    backend->setFault("user-api/lead-auth/public/api/confirmOTP", fault, 1);
    confirmCode(kOtp);
    EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_one"));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front().message, told);
    EXPECT_EQ(otpState().wrongOtpCount(), 0);
    EXPECT_EQ(otpState().otp(), kOtp) << "kept for another try";
    auto* screen = pageAs<EKycOtp>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->continueButton()->isLoading());

    toasts.clear();
    backend->setFault("user-api/lead-auth/public/api/register", fault, 1);
    // A failed resend must leave this session in place, because no new one has arrived to replace
    // it.
    const QString token = stepOne().sessionToConfirmed();
    const int sent = requestsTo("public/api/register");
    stepOne().resendOtp(page());
    // Waits for the toast as well as the request: the back end counts a request before the client
    // has handled its outcome.
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("public/api/register") == sent + 1 && !toasts.empty(); }));
    settle();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front().message, told);
    EXPECT_EQ(stepOne().sessionToConfirmed(), token);
    // Five faults make five resends, but three are allowed per count. Without this reset the
    // fourth round would be refused by the limit and send no request.
    otpState().clearData();  // the resend limit is not what this test is about
  }
}

TEST_F(OtpState, KnownCustomerContinuesWithThePhoneOnFile) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012349"));
  // Taken from the registration answer before confirming, so that the expected value does not
  // depend on what the confirmation does. The non-empty check keeps the comparison from passing on
  // two blanks.
  const QString onFile = stepOne().stepOneResponseModel()->data.phoneDB;
  ASSERT_FALSE(onFile.isEmpty());
  confirmCode(kOtp);
  EXPECT_EQ(stepOne().phoneNumber(), onFile);
}

// The identity number selects the back end's reply; this one ends in 4. The code itself is right,
// yet the reply must open a dialog instead of step two and leave the person on the code screen.
TEST_F(OtpState, Lead04ShowsHotlineDialogAndSendsNoEvent) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012344"));
  confirmCode(kOtp);
  const QString name = QStringLiteral("alert_dialog_lead_04");
  ASSERT_NE(dialog(name), nullptr);
  const QString text = dialogText(name);
  EXPECT_TRUE(text.contains(QStringLiteral(
      "Quý khách đã sở hữu tài khoản Saldrin Vexa, vui lòng đăng nhập Saldrin Vexa để thực hiện mở tài khoản mới.")));
  EXPECT_TRUE(text.contains(QStringLiteral("Trường hợp quên thông tin, Quý khách vui lòng liên hệ hotline 1900 0000 "
                                           "hoặc ra chi nhánh gần nhất để được hỗ trợ.")));
  // The single event dates from the step-one form. REGISTER_eKYC_OTP is missing because this
  // outcome does not count as a completed confirmation.
  EXPECT_EQ(host.events(), QStringList{QStringLiteral("REGISTER_eKYC_ACCOUNT_INPUT")});
  pressDialogButton(name, 0);
  EXPECT_EQ(dialog(name), nullptr);
  EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_one"));
}

TEST_F(OtpState, Lead05OpensTheRegistrationLinkOrSaysItCannot) {
  for (bool canOpen : {true, false}) {
    QList<QUrl> opened;
    // Replaced in each pass because the fake records into that pass's own list and answers with
    // that pass's ability to open links.
    UrlOpener::setImplementation(std::make_unique<FakeUrlOpener>(canOpen, &opened));
    // Only the first pass has to reach the code screen. Closing the dialog leaves it on top, so
    // the second pass confirms again from there.
    if (canOpen) {
      openStepOne();
      reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012345"));
    }
    toasts.clear();
    confirmCode(kOtp);
    const QString name = QStringLiteral("alert_dialog_lead_05");
    ASSERT_NE(dialog(name), nullptr);
    EXPECT_FALSE(dialogText(name).isEmpty());
    pressDialogButton(name, 0);
    EXPECT_EQ(dialog(name), nullptr);
    EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_one"));
    if (canOpen) {
      EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://vexa.example/dang-ky"))});
    } else {
      EXPECT_TRUE(opened.isEmpty());
      EXPECT_TRUE(sawToast(EKycOTPNotifier::kNoAppText, false));
    }
  }
}

TEST_F(OtpState, ShortCodeIsRefusedWithoutARequest) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  confirmCode(QStringLiteral("12345"));
  EXPECT_TRUE(sawToast(EKycOTPNotifier::kLengthText, true));
  // Five digits are stopped on the client: the toast appears and the confirmation endpoint sees no
  // request.
  EXPECT_EQ(requestsTo("public/api/confirmOTP"), 0);
}

// Wrong codes one to three raise the counter and keep the screen. The fourth sets it back to 0
// instead of 4, clears the code and shows the limit toast.
TEST_F(OtpState, FourthWrongCodeReturnsToStepOne) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  for (int i = 1; i <= 3; ++i) {
    confirmCode(QStringLiteral("000000"));
    EXPECT_EQ(otpState().wrongOtpCount(), i);
    EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_one"));
  }
  confirmCode(QStringLiteral("000000"));
  EXPECT_EQ(otpState().wrongOtpCount(), 0);
  EXPECT_EQ(otpState().otp(), QString());
  EXPECT_TRUE(sawToast(kLimit, true));
  // The state is reset at once, but the return to step one follows when the toast closes, so the
  // route has to be waited for.
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_one")));
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/otp_step_one")));
}

// The limit toast leads back to step one when it closes, unless the person has left meanwhile.
TEST_F(OtpState, TheLimitToastLeadsNowhereOnceThePersonHasLeft) {
  // Shortens the limit toast so that its closing, which triggers the return, falls within the wait
  // below.
  otpState().setLimitToastMs(300);
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  for (int i = 1; i <= 4; ++i) confirmCode(QStringLiteral("000000"));
  ASSERT_TRUE(sawToast(kLimit, true));
  NavigatorHelper::pushNamed(page(), QStringLiteral("/"));
  // Matches by message as well as object name, because other toasts share the name "toast" and one
  // of them may outlast the limit toast.
  const auto limitToastShown = [&] {
    for (ModalOverlay* toast : root->findChildren<ModalOverlay*>(QStringLiteral("toast")))
      if (toast->isOpen() && toast->findChild<QLabel*>(QStringLiteral("toast_message"))->text() == kLimit) return true;
    return false;
  };
  ASSERT_TRUE(pumpUntil([&] { return !limitToastShown(); })) << "the toast closes";
  settle();
  QStringList pages = nav->routeNames();
  pages.removeAll(QString());  // the server's toasts may still be open
  // The splash must still be on top with both earlier pages beneath it. A return to step one would
  // have removed the upper two.
  EXPECT_EQ(pages, (QStringList{"/step_one", "/otp_step_one", "/"}));
}

TEST_F(OtpState, FourthResendIsRefusedAndClosesOnlyTheOtpPage) {
  openStepOne();
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  // A resend calls the registration endpoint again, but it may renew the session alone. The lead
  // code and the stored answer are noted here to prove that they stay as they were.
  const QString leadCode = stepOne().leadCode();
  const QString firstToken = stepOne().sessionToConfirmed();
  const QString storedPhone = stepOne().stepOneResponseModel()->data.phoneT24;
  // Uses up the three allowed resends. Waiting for each request keeps them from overlapping, so
  // each one is answered in turn.
  for (int i = 1; i <= 3; ++i) {
    const int before = requestsTo("public/api/register");
    stepOne().resendOtp(page());
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("public/api/register") == before + 1; }));
    settle();
  }
  ASSERT_TRUE(pumpUntil([&] { return stepOne().sessionToConfirmed() != firstToken; }));
  EXPECT_EQ(stepOne().leadCode(), leadCode);
  EXPECT_EQ(stepOne().stepOneResponseModel()->data.phoneT24, storedPhone);
  EXPECT_EQ(host.events().size(), 1);  // resends send no event

  // The fourth resend is refused before it reaches the network. Unlike the fourth wrong code, it
  // closes the code page immediately while the toast is still open.
  stepOne().resendOtp(page());
  settle();
  EXPECT_TRUE(sawToast(kLimit, true));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
  EXPECT_NE(dialog(QStringLiteral("toast")), nullptr);  // the toast stays over step one
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_one"));

  // A new OTP screen refuses again until "Quay lại" resets the counter.
  NavigatorHelper::pushNamed(page(), QStringLiteral("/otp_step_one"));
  settle();
  toasts.clear();
  // The count lives in the shared state and not in the page, so opening a new code screen does not
  // give further attempts.
  stepOne().resendOtp(page());
  settle();
  EXPECT_TRUE(sawToast(kLimit, true));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
  otpState().clearData();
  EXPECT_TRUE(otpState().increaseResendOtpCount(nullptr));
}

// The final confirmation: a step-one confirmation gives the token the private endpoints need.
class OtpStepFour : public CodeScreenTest {
 protected:
  // Opens the final code screen straight from step two, skipping the pages between. It then
  // requests the final code as a separate call, because pushing the route with these arguments is
  // not relied on to do so. Callers start with a valid session and an empty list of host calls.
  void reachStepFourOtp() {
    openStepOne();
    reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
    confirmCode(kOtp);
    ASSERT_EQ(topRoute(), QStringLiteral("/step_two"));
    NavigatorHelper::pushNamed(page(), QStringLiteral("/otp_step_four"), QVariantMap{{"errorCode", "LEAD-01"}});
    settle();
    ASSERT_EQ(topRoute(), QStringLiteral("/otp_step_four"));
    bool asked = false;
    StepFourApi(page()).registerOTPFinalStep(page(), [&](Result<StepOneResponseModel> r) {
      ASSERT_TRUE(r.ok());
      // The final confirmation reads its session from the step-one state, so the new one has to
      // replace the session already used up in step one.
      stepOne().setSessionToConfirmed(r->data.sessionToConfirmed);
      // Set last: if the answer is not ok, the ASSERT above leaves the callback early, the flag
      // stays false and the wait below fails.
      asked = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return asked; }));
    host.calls.clear();
  }
  // Calls the notifier directly instead of pressing the button. It returns after loading has ended
  // and the resulting navigation or toasts have settled, so callers can check them at once.
  void confirmFinal(const QString& code) {
    otpState().setOtp(code);
    otpState().stepFourConfirmOTP(page());
    ASSERT_TRUE(pumpUntil([&] { return !otpState().isLoading(); }));
    settle();
  }
};

TEST_F(OtpStepFour, ConfirmedCodeOpensSuccessAndKeepsTheAnswer) {
  reachStepFourOtp();
  confirmFinal(kOtp);
  EXPECT_EQ(topRoute(), QStringLiteral("/success_page"));
  // The finish answer is kept in the OTP state, where it outlives the change of page.
  ASSERT_TRUE(otpState().finishResponseModel());
  EXPECT_EQ(otpState().finishResponseModel()->status, QStringLiteral("SUCCESS"));
  // The success page then sends its own events.
  ASSERT_FALSE(host.events().isEmpty());
  EXPECT_EQ(host.events().first(), QStringLiteral("REGISTER_eKYC_CONFIRM_OTP"));
  EXPECT_TRUE(NavigatorHelper::contains(QStringLiteral("/otp_step_four")));  // stays below
}

// The same on the final code screen.
TEST_F(OtpStepFour, AnOlderResendAnsweredLastLeavesTheNewerSession) {
  reachStepFourOtp();
  // The final code has its own registration endpoint, so the order of answers has to be tested
  // separately for it.
  const QString newer = resendTwiceAnsweredOutOfOrder(StepFourApi::kPathRegisterOtp);
  EXPECT_EQ(stepOne().sessionToConfirmed(), newer);
  confirmFinal(kOtp);
  EXPECT_EQ(topRoute(), QStringLiteral("/success_page"));
}

TEST_F(OtpStepFour, AnswerForAScreenThatIsGoneIsKeptButLeadsNowhere) {
  reachStepFourOtp();
  backend->setFault("user-api/lead-auth/private/api/confirmOTP", sim::Fault::StallBeforeHeaders, 1);
  // A child widget acts as the caller's page. It can be destroyed during the request while the
  // real code page stays on the stack.
  auto gone = std::make_unique<QWidget>(page());
  otpState().setOtp(kOtp);
  otpState().stepFourConfirmOTP(gone.get());
  gone.reset();
  ASSERT_TRUE(pumpUntil([&] { return !otpState().isLoading(); }));
  settle();
  // Storing the answer does not depend on the page, since the account may be open by now.
  // Navigation and host events do depend on it, so they must be absent.
  ASSERT_TRUE(otpState().finishResponseModel());
  EXPECT_EQ(otpState().finishResponseModel()->status, QStringLiteral("SUCCESS"));
  EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_four"));
  EXPECT_TRUE(host.events().isEmpty());
}

TEST_F(OtpStepFour, AnswerForAClosedPageNotYetDeletedLeadsNowhere) {
  reachStepFourOtp();
  backend->setFault("user-api/lead-auth/private/api/confirmOTP", sim::Fault::StallBeforeHeaders, 1);
  QPointer<QWidget> otpPage = page();
  otpState().setOtp(kOtp);
  otpState().stepFourConfirmOTP(otpPage);
  // Here the widget may still exist when the answer comes, so checking that the pointer is not
  // null would not be enough: the page's place on the stack has to decide.
  NavigatorHelper::pop(otpPage);  // the page leaves the stack; its deletion is still pending
  ASSERT_TRUE(pumpUntil([&] { return !otpState().isLoading(); }));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_two"));
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/success_page")));
  EXPECT_TRUE(host.events().isEmpty());
}

// An answer that cannot be read may hide an opened account: the person is told, once, and the
// screen stays usable; a refusal of the HTTP course has been told by the endpoint group already.
TEST_F(OtpStepFour, AnUnreadableAnswerIsToldOnceAndTheScreenStaysUsable) {
  reachStepFourOtp();
  const QString told = QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau");
  struct Case {
    const char* name;
    sim::Fault fault;
    int timeoutMs;  // 0: the fixture's
  } cases[] = {
      {"not JSON", sim::Fault::NotJson, 0},        {"not UTF-8", sim::Fault::NotUtf8, 0},
      {"without path", sim::Fault::NoPath, 0},     {"HTML error page", sim::Fault::Http500Html, 0},
      {"dropped", sim::Fault::DropConnection, 0},  {"timed out", sim::Fault::StallBeforeHeaders, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiTimeouts limits = ApiTimeouts::current();
    const int before = limits.requestMs;
    // 150 ms makes the stalled request run out of time. With the fixture's limit the same stall
    // ends in a normal answer, as the tests above rely on.
    if (c.timeoutMs) limits.requestMs = c.timeoutMs;
    ApiTimeouts::setCurrent(limits);
    backend->setFault("user-api/lead-auth/private/api/confirmOTP", c.fault, 1);
    toasts.clear();
    const int sent = requestsTo("private/api/confirmOTP");
    confirmFinal(kOtp);
    // The limits are shared by later requests, so they are restored before the checks. An ASSERT
    // that fails inside confirmFinal returns from that helper alone and cannot skip this.
    limits.requestMs = before;
    ApiTimeouts::setCurrent(limits);
    // One request per confirmation, even after a timeout: the answer is unknown, and a silent
    // repeat could submit the final step twice.
    EXPECT_EQ(requestsTo("private/api/confirmOTP"), sent + 1);
    // Counts this one message among the toasts instead of expecting a single toast, so another
    // message beside it does not matter but a duplicate does.
    EXPECT_EQ(std::count_if(toasts.begin(), toasts.end(), [&](const Toast& t) { return t.message == told && !t.error; }),
              1);
    EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_four"));
    auto* screen = pageAs<EKycOtp>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->continueButton()->isEnabledFlag());
    EXPECT_FALSE(screen->continueButton()->isLoading());
    // Nothing could be parsed, so no answer is stored. An answer that merely lacks its status is
    // stored, as the next test shows.
    EXPECT_FALSE(otpState().finishResponseModel());
    EXPECT_EQ(otpState().wrongOtpCountStepFour(), 0);
  }
}

// A final answer without a status is kept as it came, but it is no verdict on the code: the person
// is told and nothing is counted.
TEST_F(OtpStepFour, AnAnswerWithoutAStatusIsToldAndCountsNoWrongCode) {
  reachStepFourOtp();
  backend->setFault("user-api/lead-auth/private/api/confirmOTP", sim::Fault::NoStatus, 1);
  toasts.clear();
  confirmFinal(kOtp);
  EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_four"));
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts.front().message, QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"));
  EXPECT_EQ(otpState().wrongOtpCountStepFour(), 0);
  // A stored answer is therefore no proof of success; its status has to be read too.
  ASSERT_TRUE(otpState().finishResponseModel());
  EXPECT_EQ(otpState().finishResponseModel()->status, QString());
  EXPECT_TRUE(host.events().isEmpty());
}

TEST_F(OtpStepFour, WrongCodesReplaceTheAnswerAndTheFourthReturnsToStepOne) {
  reachStepFourOtp();
  for (int i = 1; i <= 3; ++i) {
    confirmFinal(QStringLiteral("000000"));
    // Refusals are stored like successes. The step-four counter then follows the step-one pattern:
    // 1, 2, 3, and back to 0 on the fourth.
    ASSERT_TRUE(otpState().finishResponseModel());
    EXPECT_NE(otpState().finishResponseModel()->status, QStringLiteral("SUCCESS"));
    EXPECT_EQ(otpState().wrongOtpCountStepFour(), i);
    EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_four"));
  }
  confirmFinal(QStringLiteral("000000"));
  EXPECT_EQ(otpState().wrongOtpCountStepFour(), 0);
  EXPECT_TRUE(sawToast(kLimit, true));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_one")));
}



}  // namespace

namespace {

TEST_F(OtpStepFour, ResendAsksANewTokenAndSharesTheCounter) {
  reachStepFourOtp();
  const QString before = stepOne().sessionToConfirmed();
  // With these two, the resend below is the third and last allowed one.
  otpState().increaseResendOtpCount(nullptr);
  otpState().increaseResendOtpCount(nullptr);  // two step-one resends count here too
  stepOne().resendOtpStepFour(page());
  ASSERT_TRUE(pumpUntil([&] { return stepOne().sessionToConfirmed() != before; }));
  EXPECT_EQ(host.events(), QStringList{QStringLiteral("REGISTER_eKYC_CONFIRM_OTP_RESEND")});
  confirmFinal(kOtp);  // the new token is the one quoted
  EXPECT_EQ(topRoute(), QStringLiteral("/success_page"));
  // Closing the success page uncovers the final code screen, which was left beneath it.
  NavigatorHelper::pop(page());
  settle();
  // This is the fourth resend. The successful confirmation did not reset the count, so it is
  // refused and the code page closes.
  stepOne().resendOtpStepFour(page());
  settle();
  EXPECT_TRUE(sawToast(kLimit, true));
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/otp_step_four")));
}

}  // namespace
