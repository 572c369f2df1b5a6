#include "components/ekyc_button_action.h"
#include "components/ekyc_edit_text.h"
#include "components/ekyc_edit_text_phone_number.h"
#include "components/ekyc_step_indicator.h"
#include "step_one_flow_fixture.h"
#include "support/screenshot.h"

using namespace flowtest;

namespace {

class StepOneScreen : public FlowTest {
 protected:
  // Widgets of the page shown now: a covered page may still hold widgets of the same name.
  QWidget* shown() const { return page() ? page() : root.get(); }
  QLineEdit* input(const char* name) { return shown()->findChild<QLineEdit*>(QLatin1String(name)); }
  void type(const char* name, const QString& text) {
    QLineEdit* edit = input(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    QTest::keyClicks(edit, text);
    settle();
  }
  void tap(const char* name) {
    auto* w = shown()->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(w, nullptr) << name;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
};

TEST_F(StepOneScreen, TypedNumbersRegisterAndOpenTheOtpScreen) {
  openStepOne();
  auto* screen = pageAs<EKycStepOne>();
  ASSERT_NE(screen, nullptr);
  saveScreenshot(root.get(), QStringLiteral("step_one_empty"));
  tap("step_one_continue");  // both empty: the phone error only
  EXPECT_EQ(screen->phoneField()->errorText(), EKycStepOneNotifier::kPhoneError);
  EXPECT_FALSE(screen->idField()->isErrorShown());
  saveScreenshot(root.get(), QStringLiteral("step_one_phone_error"));

  type("step_one_phone_input", QStringLiteral("0912345678"));
  EXPECT_EQ(stepOne().phoneNumber(), QStringLiteral("0912345678"));
  EXPECT_EQ(screen->phoneField()->errorText(), QString());
  // The tenth digit rebuilds the fields: the one being edited loses the focus.
  EXPECT_FALSE(input("step_one_phone_input")->hasFocus());
  type("step_one_id_input", QStringLiteral("1234567890"));
  tap("step_one_continue");
  EXPECT_EQ(screen->idField()->shownError(), EKycStepOneNotifier::kIdError);
  saveScreenshot(root.get(), QStringLiteral("step_one_id_error"));
  // On a short screen the page scrolls without a bar narrowing the button.
  root->resize(390, 300);
  settle();
  EXPECT_EQ(screen->continueButton()->width(), root->width() - 32);
  root->resize(390, 844);
  settle();

  input("step_one_id_input")->clear();
  type("step_one_id_input", QStringLiteral("001092012341"));
  EXPECT_FALSE(screen->idField()->isErrorShown());
  backend->setFault("user-api/lead-auth/public/api/register", sim::Fault::StallBeforeHeaders, 1);
  tap("step_one_continue");
  EXPECT_TRUE(screen->continueButton()->isSpinnerShown());
  saveScreenshot(root.get(), QStringLiteral("step_one_busy"));
  tap("step_one_continue");  // ignored while busy
  ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
  EXPECT_EQ(requestsTo("public/api/register"), 1);
}

TEST_F(StepOneScreen, LeavingLosesNothingTyped) {
  openStepOne();
  type("step_one_phone_input", QStringLiteral("0912345678"));
  type("step_one_id_input", QStringLiteral("001092012341"));
  tap("step_one_back");
  EXPECT_EQ(topRoute(), QStringLiteral("/"));
  openStepOne();
  EXPECT_EQ(input("step_one_phone_input")->text(), QStringLiteral("0912345678"));
  EXPECT_EQ(input("step_one_id_input")->text(), QStringLiteral("001092012341"));
}

// "Tiếp tục" with a slow answer, then the back icon: the module has closed and the splash
// waits for the host; the busy flag goes with the close. The answer that arrives then opens
// nothing over the splash, and the next configuration message replaces the splash as usual.
TEST_F(StepOneScreen, AnAnswerAfterThePersonHasLeftOpensNothing) {
  openStepOne();
  type("step_one_phone_input", QStringLiteral("0912345678"));
  type("step_one_id_input", QStringLiteral("001092012341"));
  backend->setFault("user-api/lead-auth/public/api/register", sim::Fault::StallBeforeHeaders, 1);
  tap("step_one_continue");
  ASSERT_TRUE(stepOne().isLoading());
  tap("step_one_back");
  ASSERT_EQ(topRoute(), QStringLiteral("/"));
  toasts.clear();
  settle();
  EXPECT_FALSE(stepOne().isLoading()) << "cleared as the module closed";
  ASSERT_TRUE(pumpUntil([&] {
    return log.entries().contains(QStringLiteral("An answer to a run of the module the person has left is dropped"));
  }));
  settle();
  EXPECT_EQ(requestsTo("public/api/register"), 1);
  EXPECT_EQ(nav->routeNames(), (QStringList{"/step_one", "/"}));
  EXPECT_TRUE(toasts.empty());
  EXPECT_TRUE(host.events().isEmpty());

  ASSERT_TRUE(sendConfig({{"partner_code", "SIM_PARTNER"}, {"env", "dev"}}).isValue());
  EXPECT_EQ(nav->routeNames(), (QStringList{"/step_one", "/step_one"}));
  EXPECT_EQ(NavigatorHelper::routingHistory(), (QStringList{"/step_one", "/step_one"}));
}

// On iOS the back icon waits for the host's reply; the person may go on meanwhile.
TEST_F(StepOneScreen, ALateCloseReplyDoesNotPushTheSplashOverThePageShownNow) {
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  openStepOne();
  type("step_one_phone_input", QStringLiteral("0912345678"));
  type("step_one_id_input", QStringLiteral("001092012341"));
  host.holdCloseReply = true;
  tap("step_one_back");
  tap("step_one_continue");
  ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
  host.answerClose();
  settle();
  EXPECT_EQ(WindowCloser::instance().requestCount(), 1) << "the host's answer still closes the window";
  EXPECT_EQ(nav->routeNames(), (QStringList{"/step_one", "/otp_step_one"}));
}

TEST_F(StepOneScreen, BackActionByPlatformAndHostReply) {
  struct Case {
    const char* what;
    TargetPlatform platform;
    ChannelReply reply;
    int closeCalls;
    int windowCloses;
    bool splash;
  } cases[] = {
      {"android", TargetPlatform::Android, ChannelReply::success(QStringLiteral("true")), 0, 1, true},
      {"ios true", TargetPlatform::iOS, ChannelReply::success(QStringLiteral("true")), 1, 1, true},
      {"ios false", TargetPlatform::iOS, ChannelReply::success(QStringLiteral("false")), 1, 0, true},
      {"ios boolean", TargetPlatform::iOS, ChannelReply::success(true), 1, 0, true},
      {"ios error", TargetPlatform::iOS, ChannelReply::error("x", "refused"), 1, 0, false},
      {"ios no handler", TargetPlatform::iOS, ChannelReply::notImplemented(), 1, 0, false},
  };
  openStepOne();
  for (const auto& c : cases) {
    if (topRoute() != QStringLiteral("/step_one")) openStepOne();
    PlatformQuery::setCurrent(c.platform);
    host.calls.clear();
    host.closeReply = c.reply;
    WindowCloser::instance().resetCountForTests();
    tap("step_one_back");
    EXPECT_EQ(host.count(QStringLiteral("close")), c.closeCalls) << c.what;
    if (c.closeCalls) {
      EXPECT_EQ(host.calls.front().method, QStringLiteral("close"));
      EXPECT_EQ(host.calls.front().argument.toMap().value("data").toString(), QStringLiteral("EKyc Closing"));
    }
    EXPECT_EQ(WindowCloser::instance().requestCount(), c.windowCloses) << c.what;
    EXPECT_EQ(topRoute(), c.splash ? QStringLiteral("/") : QStringLiteral("/step_one")) << c.what;
  }
}

// A screen the host opens first has nothing below it: its way back (its back control and the
// phone's back action) leaves the flow as step one's does, and the splash takes the next
// configuration message.
TEST_F(StepOneScreen, ScreensOpenedFirstLeaveTheFlowAsStepOneDoes) {
  struct Case {
    const char* route;
    const char* control;  // nullptr: the phone's back action
  } cases[] = {
      {"/step_two", "ekycStepIndicatorBack"}, {"/step_two", nullptr},
      {"/otp_step_one", "otp_back"},          {"/otp_step_one", nullptr},
      {"/otp_step_four", "otp_back"},
  };
  for (const TargetPlatform platform : {TargetPlatform::Android, TargetPlatform::iOS}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.route) + (c.control ? " control" : " phone back") +
                   (platform == TargetPlatform::iOS ? " ios" : " android"));
      PlatformQuery::setCurrent(platform);
      ASSERT_TRUE(sendConfig({{"partner_code", "SIM_PARTNER"}, {"env", "dev"}, {"screen_id", c.route}}).isValue());
      ASSERT_EQ(nav->routeNames(), QStringList{QString::fromLatin1(c.route)});
      settle();
      host.calls.clear();
      WindowCloser::instance().resetCountForTests();
      if (c.control)
        tap(c.control);
      else
        nav->back();
      ASSERT_TRUE(waitRoute(QStringLiteral("/")));
      EXPECT_EQ(host.count(QStringLiteral("close")), platform == TargetPlatform::iOS ? 1 : 0);
      EXPECT_EQ(WindowCloser::instance().requestCount(), 1) << "Android closes, the iOS host said \"true\"";
      EXPECT_EQ(nav->routeNames(), QStringList{QStringLiteral("/")});
      // Waiting for the host again.
      ASSERT_TRUE(sendConfig({{"partner_code", "SIM_PARTNER"}, {"env", "dev"}}).isValue());
      EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
      NavigatorHelper::pushReplacementNamed(page(), QStringLiteral("/"));
      settle();
    }
  }
}

}  // namespace
