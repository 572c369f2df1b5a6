#include <QClipboard>
#include <QPushButton>
#include <QTextDocument>

#include "components/ekyc_button_action_no_bg.h"

#include "components/bounded_text.h"
#include "components/ekyc_button_action.h"
#include "helpers/shown_text.h"
#include "ekyc_otp/ekyc_otp_edit_text2.h"
#include "ekyc_otp/ekyc_otp_edit_texts2.h"
#include "step_one_flow_fixture.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"

using namespace flowtest;

namespace {

QString boxes(EKycOtp* screen) {
  QString shown;
  for (int i = 0; i < EKycOTPEditTexts2::kCount; ++i) {
    const QString c = screen->codeInput()->box(i)->shownText();
    shown += c.isEmpty() ? QStringLiteral("_") : c;
  }
  return shown;
}

// The text a person reads in a rich-text label, blanks as they are laid out.
QString shownText(const QLabel* label) {
  QTextDocument doc;
  doc.setHtml(label->text());
  return doc.toPlainText();
}

TEST(OtpSentence, ShortFormForNewCustomersAndStepFour) {
  const QString shortForm =
      QStringLiteral("Mã OTP đã được gửi về số điện thoại 0912345678 Vui lòng nhập để tiếp tục");
  EXPECT_EQ(EKycOtp::sentenceFor(EKycOtp::kModeStepOne, "LEAD-01", "0912345678"), shortForm);
  EXPECT_EQ(EKycOtp::sentenceFor(EKycOtp::kModeStepFour, "LEAD-09", "0912345678"), shortForm);
  const QString known = EKycOtp::sentenceFor(EKycOtp::kModeStepOne, "LEAD-09", "0912345678");
  EXPECT_TRUE(known.startsWith(QStringLiteral("Quý khách đã có thông tin đăng ký ở Saldrin với số điện thoại  "
                                              "<b>0912345678</b> vui lòng nhập mã xác thực OTP")));
  EXPECT_EQ(known.count(QStringLiteral("<b>0912345678</b>")), 2);
  EXPECT_TRUE(known.endsWith(QStringLiteral("vui lòng tới chi nhánh gần nhất để được hỗ trợ")));
  // The number comes from the server: markup in it stays text.
  EXPECT_FALSE(EKycOtp::sentenceFor(EKycOtp::kModeStepOne, "LEAD-09", "<a href=x>").contains("<a href"));
}

class OtpScreen : public FlowTest {
 protected:
  EKycOtp* open(const QString& id = QStringLiteral("001092012341")) {
    openStepOne();
    EKycOtp* s = reachOtp(QStringLiteral("0912345678"), id);
    EXPECT_NE(s, nullptr);
    return s;
  }
  void typeCode(EKycOtp* s, const QString& text) {
    QTest::keyClicks(s->codeInput()->input(), text);
    settle();
  }
};

TEST_F(OtpScreen, TypingDeletingAndPastingDriveBoxesAndButton) {
  EKycOtp* s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->codeInput()->input()->hasFocus());
  EXPECT_EQ(shownText(s->sentence()),
            EKycOtp::sentenceFor(EKycOtp::kModeStepOne, "LEAD-01", stepOne().stepOneResponseModel()->data.phoneT24));
  saveScreenshot(root.get(), QStringLiteral("otp_step_one_empty"));
  typeCode(s, QStringLiteral("12345"));
  EXPECT_EQ(boxes(s), QStringLiteral("12345_"));
  EXPECT_FALSE(s->continueButton()->isEnabledFlag());
  typeCode(s, QStringLiteral("6"));
  EXPECT_EQ(boxes(s), QStringLiteral("123456"));
  EXPECT_TRUE(s->continueButton()->isEnabledFlag());
  saveScreenshot(root.get(), QStringLiteral("otp_step_one_filled"));
  QTest::keyClick(s->codeInput()->input(), Qt::Key_Backspace);
  settle();
  EXPECT_EQ(otpState().otp(), QStringLiteral("12345"));
  EXPECT_FALSE(s->continueButton()->isEnabledFlag());

  // A pasted code longer than six is cut to six; letters pass and the server judges them.
  s->codeInput()->input()->clear();
  QApplication::clipboard()->setText(QStringLiteral("ab34567890"));
  s->codeInput()->input()->paste();
  settle();
  EXPECT_EQ(otpState().otp(), QStringLiteral("ab3456"));
  EXPECT_EQ(boxes(s), QStringLiteral("ab3456"));
  EXPECT_TRUE(s->continueButton()->isEnabledFlag());
}

TEST_F(OtpScreen, KnownCustomerSentenceNamesThePhoneInBold) {
  EKycOtp* s = open(QStringLiteral("001092012349"));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->sentence()->text().contains(QStringLiteral("<b>")));
  // Both blanks before the number stay on screen, and the sentence ends without a full stop.
  const QString phone = stepOne().stepOneResponseModel()->data.phoneT24;
  const QString shown = shownText(s->sentence());
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Quý khách đã có thông tin đăng ký ở Saldrin với số điện thoại  ") + phone +
                               QStringLiteral(" vui lòng nhập mã xác thực OTP được gửi về số điện thoại này. Số điện "
                                              "thoại ") +
                               phone + QStringLiteral(" sẽ được sử dụng")))
      << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("vui lòng tới chi nhánh gần nhất để được hỗ trợ")));
  saveScreenshot(root.get(), QStringLiteral("otp_step_one_known_customer"));

  // The final OTP names the number in the short sentence, also for a known customer.
  NavigatorHelper::pushNamed(page(), QStringLiteral("/otp_step_four"));
  settle();
  auto* four = pageAs<EKycOtp>();
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->otpMode(), EKycOtp::kModeStepFour);
  EXPECT_EQ(shownText(four->sentence()),
            QStringLiteral("Mã OTP đã được gửi về số điện thoại ") + phone + QStringLiteral(" Vui lòng nhập để tiếp tục"));
  saveScreenshot(root.get(), QStringLiteral("otp_step_four"));
}

// A hostile register answer: its phone is megabytes long, with bidi controls, markup, control
// characters and a long word. Both forms of the sentence show it cut and as text, laid out inside
// the window, and the controls below it stay on the screen.
class OtpHostilePhone : public OtpScreen, public ::testing::WithParamInterface<const char*> {};

TEST_P(OtpHostilePhone, IsShownCutAsTextInsideTheWindow) {
  openStepOne();
  backend->setProfile(sim::Profile::Hostile);
  EKycOtp* s = reachOtp(QStringLiteral("0912345678"), QString::fromLatin1(GetParam()));
  ASSERT_NE(s, nullptr);
  const QString phone = stepOne().stepOneResponseModel()->data.phoneT24;
  ASSERT_GT(phone.size(), 1024 * 1024);
  const QString shown = shownText(s->sentence());
  // The number reads as sent, its markup as characters; nothing of the megabytes is laid out.
  EXPECT_TRUE(shown.contains(ShownText::cut(phone).left(40))) << shown.left(300).toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("<b>Lỗi</b><img src=")));
  EXPECT_LT(s->sentence()->text().size(), 4 * ShownText::kMaxLength);
  EXPECT_FALSE(std::any_of(shown.cbegin(), shown.cend(), ShownText::isBidiControl));
  const auto inWindow = [&](QWidget* w) {
    const QRect r(w->mapTo(root.get(), QPoint(0, 0)), w->size());
    return root->rect().contains(r);
  };
  // The sentence has the height of all its lines, shown or scrolled through where the page has
  // no more room.
  EXPECT_TRUE(inWindow(s->sentenceArea()));
  EXPECT_GE(s->sentence()->height(), s->sentence()->heightForWidth(s->sentence()->width()));
  EXPECT_EQ(s->sentenceArea()->scrolls(), s->sentenceArea()->height() < s->sentence()->heightForWidth(s->sentence()->width()));
  EXPECT_TRUE(inWindow(s->continueButton()));
  EXPECT_TRUE(inWindow(s->backButton()));
  EXPECT_TRUE(inWindow(s->resendLink()));
  saveScreenshot(root.get(), QStringLiteral("otp_hostile_phone_") + QLatin1String(GetParam()));
}

// A new customer's short sentence and a known customer's long one with the number twice.
INSTANTIATE_TEST_SUITE_P(BothForms, OtpHostilePhone, ::testing::Values("001092012341", "001092012349"));

TEST_F(OtpScreen, CaretGoesToTheEndWheneverTheInputGainsFocus) {
  EKycOtp* s = open();
  ASSERT_NE(s, nullptr);
  QLineEdit* input = s->codeInput()->input();
  typeCode(s, QStringLiteral("123"));
  input->setCursorPosition(0);
  s->setFocus(Qt::MouseFocusReason);  // a tap outside the input
  settle();
  EXPECT_FALSE(input->hasFocus());
  input->setFocus(Qt::MouseFocusReason);
  settle();
  EXPECT_EQ(input->cursorPosition(), 3);
  typeCode(s, QStringLiteral("4"));
  EXPECT_EQ(otpState().otp(), QStringLiteral("1234"));

  // A tap on the first box does not put the caret before the typed digits.
  QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(2, input->height() / 2));
  settle();
  EXPECT_EQ(input->cursorPosition(), 4);
  QTest::keyClick(input, Qt::Key_Backspace);
  settle();
  EXPECT_EQ(otpState().otp(), QStringLiteral("123"));
}

TEST_F(OtpScreen, CountdownResendWindowAndRestart) {
  FakeClock clock;  // no tick but the test's own
  EKycOtp* s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isTimerRunning());
  for (int i = 0; i < 29; ++i) s->onTick();
  EXPECT_EQ(s->countdown(), 151);
  EXPECT_FALSE(s->canResend());
  s->resendLink()->click();  // inactive: nothing happens
  EXPECT_EQ(otpState().resendOtpCount(), 0);
  s->onTick();
  EXPECT_EQ(s->countdown(), 150);
  EXPECT_FALSE(s->canResend());
  s->onTick();  // the tick that leaves 150
  EXPECT_TRUE(s->canResend());
  EXPECT_EQ(s->countdown(), 149);
  EXPECT_TRUE(s->countdownLine()->text().contains(QStringLiteral(" 149 </span>giây")));
  saveScreenshot(root.get(), QStringLiteral("otp_step_one_resend_active"));

  s->resendLink()->click();
  EXPECT_EQ(s->countdown(), 180);
  EXPECT_FALSE(s->canResend());
  EXPECT_TRUE(s->isTimerRunning());
  EXPECT_EQ(otpState().resendOtpCount(), 1);
  ASSERT_TRUE(pumpUntil([&] { return requestsTo("public/api/register") == 2; }));
}

TEST_F(OtpScreen, CountdownStopsAtZeroAndTheCodeCanStillBeSent) {
  FakeClock clock;
  EKycOtp* s = open();
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 181; ++i) s->onTick();
  EXPECT_EQ(s->countdown(), 0);
  EXPECT_TRUE(s->canResend());
  EXPECT_FALSE(s->isTimerRunning());
  s->onTick();
  EXPECT_EQ(s->countdown(), 0);
  typeCode(s, kOtp);
  QTest::mouseClick(s->continueButton(), Qt::LeftButton);
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_two")));
}

TEST_F(OtpScreen, TimerTicksOnItsOwnOncePerSecondOfTheModulesClock) {
  FakeClock clock;
  EKycOtp* s = open();
  ASSERT_NE(s, nullptr);
  clock.advance(999);
  EXPECT_EQ(s->countdown(), 180);
  clock.advance(1);
  EXPECT_EQ(s->countdown(), 179);
  clock.advance(29'000);
  EXPECT_EQ(s->countdown(), 150);
  EXPECT_FALSE(s->canResend());
  clock.advance(1000);
  EXPECT_TRUE(s->canResend());
  clock.advance(149'000);
  EXPECT_EQ(s->countdown(), 0);
  EXPECT_TRUE(s->isTimerRunning());
  clock.advance(1000);
  EXPECT_FALSE(s->isTimerRunning()) << "the tick after 0 ends the countdown";
}

TEST_F(OtpScreen, BackClearsTheCodeAndTheNextScreenStartsEmpty) {
  EKycOtp* s = open();
  ASSERT_NE(s, nullptr);
  typeCode(s, QStringLiteral("123456"));
  otpState().increaseWrongOtpCount(nullptr);
  QTest::mouseClick(s->backButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
  EXPECT_EQ(otpState().wrongOtpCount(), 0);
  stepOne().onSubmit(page());
  ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
  settle();
  auto* again = pageAs<EKycOtp>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(boxes(again), QStringLiteral("______"));
  EXPECT_TRUE(again->continueButton()->isEnabledFlag());
  toasts.clear();
  QTest::mouseClick(again->continueButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(sawToast(EKycOTPNotifier::kLengthText, true));
}

}  // namespace
