// The two confirm pages through their real widgets.
#include "step_four/step_four_fixture.h"

#include <QLabel>

#include "components/ekyc_button_action.h"
#include "components/ekyc_button_action_no_bg.h"
#include "ekyc_otp/ekyc_otp.h"
#include "step_four/confirm/ekyc_step_four_confirm.h"
#include "step_four/confirm/ekyc_step_four_confirm1518.h"
#include "support/screenshot.h"

namespace stepfourtest {
namespace {

class ConfirmTest : public StepFourTest {
 protected:
  template <class Page>
  Page* openPage() {
    NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_point_two"));
    settle();
    auto* p = new Page;
    nav->push(p);
    settle();
    return p;
  }
  QLabel* paragraph(QWidget* p, const char* name) { return p->findChild<QLabel*>(QLatin1String(name)); }
  void tap(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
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
