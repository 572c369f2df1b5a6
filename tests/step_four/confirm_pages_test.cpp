// The two confirm pages through their real widgets.
#include "flow/onboarding_session.h"
#include "step_four/step_four_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "components/ekyc_button_action.h"
#include "components/ekyc_button_action_no_bg.h"
#include "ekyc_otp/ekyc_otp.h"
#include "ekyc_otp/ekyc_otp_edit_texts2.h"
#include "ekyc_otp/ekyc_otp_notifier.h"
#include "platform/loading_overlay.h"
#include "platform/modal_overlay.h"
#include "step_four/confirm/ekyc_step_four_confirm.h"
#include "step_four/confirm/ekyc_step_four_confirm1518.h"
#include "success/ekyc_success.h"
#include "support/screenshot.h"
#include "support/ui_driver.h"

namespace stepfourtest {
namespace {

class ConfirmTest : public StepFourTest {
 protected:
  template <class Page>
  Page* openPage() {
    NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_point_two"));
    // As a person comes to it: from screen 4.2 once it has loaded and lifted its veil (a veil
    // left standing would swallow the phone's back action on the pages above).
    EXPECT_TRUE(pumpUntil([&] { return state().isLeadInfo42Loaded() && !LoadingOverlay::isShown(); }));
    settle();
    auto* p = new Page;
    nav->push(p);
    settle();
    return p;
  }
  QLabel* paragraph(QWidget* p, const char* name) { return p->findChild<QLabel*>(QLatin1String(name)); }
  void tap(QWidget* w) {
    UiDriver::click(w);
    settle();
  }
};

TEST_F(ConfirmTest, DocumentLinksOpenOutsideTheModule) {
  login();
  auto* confirm = openPage<EKycStepFourConfirm>();
  saveScreenshot(root.get(), QStringLiteral("step_four_confirm"));
  const ModuleSettings& s = ModuleSettings::current();
  QLabel* terms = paragraph(confirm, "step_four_confirm_terms");
  ASSERT_NE(terms, nullptr);
  EXPECT_TRUE(terms->text().contains(QStringLiteral(" Tài khoản thanh toán")));
  for (const char* link : {"payment_account", "debit_card", "digital_banking"}) emit terms->linkActivated(QLatin1String(link));
  // Android: the opener is asked about each address as it stands; the two ".pdf" documents open
  // in the viewer, the digital-banking page directly.
  EXPECT_EQ(opened->asked, (QStringList{s.paymentAccountTermsUrl, s.debitCardTermsUrl, s.digitalBankingTermsUrl}));
  EXPECT_EQ(opened->opened, (QStringList{s.documentViewerPrefix + s.paymentAccountTermsUrl,
                                         s.documentViewerPrefix + s.debitCardTermsUrl, s.digitalBankingTermsUrl}));
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  opened->opened.clear();
  emit terms->linkActivated(QStringLiteral("payment_account"));
  EXPECT_EQ(opened->opened, QStringList{s.paymentAccountTermsUrl});
  opened->refused << s.debitCardTermsUrl;
  emit terms->linkActivated(QStringLiteral("debit_card"));
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().message, QStringLiteral("Lỗi không tìm thấy Saldrin Vexa"));
  EXPECT_FALSE(toasts.back().error);
  EXPECT_EQ(opened->opened.size(), 1);

  emit paragraph(confirm, "step_four_confirm_contract")->linkActivated(QStringLiteral("contract"));
  settle();
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/ekyc_contract"));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/ekyc_contract"));
}

TEST_F(ConfirmTest, ConfirmIsBusyWhileTheCodeIsRequestedAndWorksAgainAfterAFailure) {
  login();
  auto* confirm = openPage<EKycStepFourConfirm>();
  EKycButtonAction* ok = confirm->confirmButton();
  backend->setStallMs(400);
  backend->setFault("user-api/lead-auth/private/api/registerOTP", sim::Fault::StallBeforeHeaders, 1);
  tap(ok);
  EXPECT_TRUE(ok->isSpinnerShown());
  tap(ok);  // ignored while busy
  ASSERT_TRUE(pumpUntil([&] { return !state().isRegisteringOtp(); }));
  settle();
  EXPECT_EQ(requestsTo("registerOTP"), 1);
  EXPECT_NE(qobject_cast<EKycOtp*>(page()), nullptr);
  EXPECT_EQ(host.eventNames().count(QStringLiteral("REGISTER_eKYC_TNC_SUCCESS")), 1);

  // A "FAIL" answer: the page stays and the button is normal again; the event went first.
  NavigatorHelper::pop(page());
  settle();
  ASSERT_EQ(page(), confirm);
  backend->setFault("user-api/lead-auth/private/api/registerOTP", sim::Fault::StatusFail, 1);
  tap(ok);
  ASSERT_TRUE(pumpUntil([&] { return !state().isRegisteringOtp(); }));
  settle();
  EXPECT_EQ(page(), confirm);
  EXPECT_FALSE(ok->isSpinnerShown());
  EXPECT_EQ(host.eventNames().count(QStringLiteral("REGISTER_eKYC_TNC_SUCCESS")), 2);
}

// The contract opened while "Xác nhận" waits: the code sent meanwhile is not lost. Nothing opens
// over the contract and "Xác nhận" stays busy; back on the confirm page the code screen follows
// at once, and no second code is asked for.
TEST_F(ConfirmTest, TheContractOpenedWhileTheCodeIsRequestedLeadsOnToTheCodeScreen) {
  login();
  auto* confirm = openPage<EKycStepFourConfirm>();
  backend->setFault("user-api/lead-auth/private/api/registerOTP", sim::Fault::Hold, 1);
  tap(confirm->confirmButton());
  ASSERT_TRUE(pumpUntil([&] { return backend->heldCount() == 1; }));
  emit paragraph(confirm, "step_four_confirm_contract")->linkActivated(QStringLiteral("contract"));
  settle();
  ASSERT_EQ(nav->topRouteName(), QStringLiteral("/ekyc_contract"));
  backend->releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return !OnboardingSession::instance().sessionToConfirmed().isEmpty(); }));
  settle();
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/ekyc_contract")) << "nothing opens over the contract";
  EXPECT_TRUE(state().isRegisteringOtp()) << "a press on the return would ask for a second code";

  tap(page()->findChild<QWidget*>(QStringLiteral("contract_agree")));
  settle();
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/otp_step_four"));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/otp_step_four"));
  EXPECT_EQ(requestsTo("registerOTP"), 1);
  auto* otp = qobject_cast<EKycOtp*>(page());
  ASSERT_NE(otp, nullptr);

  // Back from the code screen the confirm page shows again, and nothing opens on its own.
  tap(otp->backButton());
  ASSERT_EQ(page(), confirm);
  settle();
  EXPECT_EQ(page(), confirm) << "the code screen came once";
}

// While the final code is being confirmed the OTP screen cannot be left: an account opened
// by that confirmation always reaches the success page, and the host gets its one result.
TEST_F(ConfirmTest, TheFinalCodeScreenHoldsItsWayBackWhileTheCodeIsConfirmed) {
  login();
  auto* confirm = openPage<EKycStepFourConfirm>();
  backend->setStallMs(300);
  auto& code = lookupState<EKycOTPNotifier>();
  QPointer<EKycOtp> otp;
  auto tryEveryWayOut = [&] {
    tap(otp->backButton());
    EXPECT_FALSE(LoadingOverlay::isShown()) << "the phone's back action would not reach the page";
    if (page() == otp.data()) nav->back();  // the phone's back action
    settle();
    if (page() != otp.data()) return;
    // A fourth resend request would be refused and close the screen.
    for (int i = 0; i < 31; ++i) otp->onTick();
    while (OnboardingSession::instance().resendOtpCount() < 3) OnboardingSession::instance().increaseResendOtpCount();
    otp->resendLink()->click();
    settle();
  };
  for (const QString& typed : {QStringLiteral("000000"), QStringLiteral("123456")}) {
    SCOPED_TRACE(typed.toStdString());
    tap(confirm->confirmButton());
    ASSERT_TRUE(pumpUntil([&] { return qobject_cast<EKycOtp*>(page()) != nullptr; }));
    settle();
    otp = qobject_cast<EKycOtp*>(page());
    backend->setFault("user-api/lead-auth/private/api/confirmOTP", sim::Fault::StallBeforeHeaders, 1);
    QTest::keyClicks(otp->codeInput()->input(), typed);
    tap(otp->continueButton());
    ASSERT_TRUE(code.isLoading());
    tryEveryWayOut();
    ASSERT_EQ(page(), otp.data());
    EXPECT_EQ(OnboardingSession::instance().resendOtpCount(), 3);
    ASSERT_TRUE(pumpUntil([&] { return !code.isLoading(); }));
    settle();
    if (typed == QStringLiteral("000000")) {
      // Answered: the way back is open again (once the server's message has been closed).
      ASSERT_EQ(page(), otp.data());
      for (auto* toast : root->findChildren<ModalOverlay*>(QStringLiteral("toast"))) toast->close();
      settle();
      tap(otp->backButton());
      ASSERT_EQ(page(), confirm);
    }
  }
  auto* success = qobject_cast<EKycSuccess*>(page());
  ASSERT_NE(success, nullptr);
  QTest::mouseClick(success->finishButton(), Qt::LeftButton);
  settle();
  int results = 0;
  for (const auto& call : host.calls) results += call.channel == QLatin1String("success");
  EXPECT_EQ(results, 1);
  EXPECT_EQ(requestsTo("private/api/registerOTP"), 2);  // one for each "Xác nhận"
  EXPECT_EQ(requestsTo("private/api/confirmOTP"), 2);
}

TEST_F(ConfirmTest, CancelClosesOnlyThisPageAndKeepsTheHistory) {
  login();
  auto* confirm = openPage<EKycStepFourConfirm>();
  QWidget* below = nav->routeName(nav->routeIdOf(page())).isEmpty() ? nullptr : page();
  EXPECT_EQ(below, nullptr);  // an unnamed page
  const QStringList history = NavigatorHelper::routingHistory();
  ToastHelper::show(confirm, QStringLiteral("Thông báo bất kỳ"));  // a toast above the page
  settle();
  auto* cancel = confirm->findChild<EKycButtonActionNoBg*>(QStringLiteral("step_four_confirm_cancel"));
  ASSERT_NE(cancel, nullptr);
  tap(cancel);
  EXPECT_EQ(host.eventNames().back(), QStringLiteral("REGISTER_eKYC_TNC_BACK"));
  EXPECT_EQ(nav->routeName(nav->routeIdOf(page())), QStringLiteral("/step_four_point_two"));
  EXPECT_EQ(NavigatorHelper::routingHistory(), history);
}

TEST_F(ConfirmTest, ReducedPageForTeenCustomers) {
  struct Case {
    const char* phone;
    const char* notePrefix;
  } cases[] = {{"0912345650", "Lưu ý: Số tài khoản sẽ được giữ riêng"},  // a reserved special number
               {"0912345678", "Lưu ý: Thông tin đăng ký của Quý khách"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone);
    login(QStringLiteral("001092012347"), QString::fromLatin1(c.phone));
    ASSERT_TRUE(loadFourTwo());
    auto* reduced = openPage<EKycStepFourConfirm1518>();
    EXPECT_TRUE(reduced->shownNote().startsWith(QString::fromUtf8(c.notePrefix))) << reduced->shownNote().toStdString();
    EXPECT_EQ(paragraph(reduced, "step_four_confirm_1518_title")->text(), QStringLiteral("Kiểm tra thông tin đăng ký"));
    EXPECT_EQ(reduced->findChild<QLabel*>(QStringLiteral("step_four_confirm_terms")), nullptr);
    saveScreenshot(root.get(), QStringLiteral("step_four_confirm_1518_") + QLatin1String(c.phone).right(2));
    emit paragraph(reduced, "step_four_confirm_1518_contract")->linkActivated(QStringLiteral("contract"));
    settle();
    EXPECT_EQ(nav->topRouteName(), QStringLiteral("/ekyc_contract"));
  }
}

}  // namespace
}  // namespace stepfourtest
