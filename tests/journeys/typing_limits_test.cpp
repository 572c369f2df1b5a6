// The fields of step one, the code screen and step two that stop typing at a number of
// characters: a character written as two UTF-16 units (an emoji, a rare Han character) that no
// longer fits is not typed at all, never half of it, and what is sent holds no half character.
#include <QInputMethodEvent>

#include "journey_fixture.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "support/ui_driver.h"

using namespace flowtest;

namespace {

const QString kEmoji = QString::fromUtf8("😀");

// A keyboard's commit of `text` at the caret, as an input method gives an emoji.
void commit(QLineEdit* edit, const QString& text) { UiDriver::commitText(edit, text); }

class TypingLimits : public JourneyTest {
 protected:
  QLineEdit* field(const QString& name) {
    QWidget* w = visibleNamed(name);
    auto* edit = qobject_cast<QLineEdit*>(w);
    return edit ? edit : (w ? w->findChild<QLineEdit*>() : nullptr);
  }
  // Types `digits` (one place short of the limit), then the emoji: the field keeps the digits.
  void typeUpToTheLimit(const QString& name, const QString& digits) {
    typeInto(name, digits);
    QLineEdit* edit = field(name);
    ASSERT_NE(edit, nullptr) << name.toStdString();
    commit(edit, kEmoji);
    settle();
    EXPECT_EQ(edit->text(), digits) << name.toStdString();
  }
};

TEST_F(TypingLimits, AnEmojiThatNoLongerFitsIsNotTypedAndNothingSentHoldsHalfOfIt) {
  openStepOne();
  ASSERT_NO_FATAL_FAILURE(typeUpToTheLimit(QStringLiteral("step_one_phone_input"), QStringLiteral("091234567")));
  EXPECT_EQ(session().phoneNumber(), QStringLiteral("091234567"));
  typeInto(QStringLiteral("step_one_phone_input"), QStringLiteral("0912345678"));
  typeInto(QStringLiteral("step_one_id_input"), QStringLiteral("001092012340"));
  press(QStringLiteral("step_one_continue"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));

  ASSERT_NO_FATAL_FAILURE(typeUpToTheLimit(QStringLiteral("otp_input"), QStringLiteral("12345")));
  EXPECT_EQ(otpState().otp(), QStringLiteral("12345"));
  typeInto(QStringLiteral("otp_input"), kOtp);
  press(QStringLiteral("otp_continue"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_two")));

  press(QStringLiteral("step_two_radio_tail"));
  ASSERT_NO_FATAL_FAILURE(typeUpToTheLimit(QStringLiteral("step_two_tail_input"), QStringLiteral("12345678901234")));
  EXPECT_EQ(lookupState<EKycStepTwoNotifier>().tailNumber(), QStringLiteral("12345678901234"));
  press(QStringLiteral("step_two_main_button"));
  ASSERT_TRUE(pumpUntil([&] { return !lookupState<EKycStepTwoNotifier>().isBusy(); }));
  const auto search = backend->lastRequest("user-api/lead-auth/private/api/search/special-account");
  ASSERT_TRUE(search.has_value());
  EXPECT_NE(search->body.find("\"suffix\":\"12345678901234\""), std::string::npos) << search->body;
}

}  // namespace
