#include <gtest/gtest.h>

#include <QObject>

#include "flow/onboarding_session.h"

namespace {

class OnboardingSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.resetForTests();
    QObject::connect(&session, &ChangeNotifier::changed, &listener, [this] { ++heard; });
  }

  OnboardingSession& session = OnboardingSession::instance();
  QObject listener;  // the connection ends with the case
  int heard = 0;
};

// Typing stores every keystroke here, and a rebuild would take the keyboard focus from the field:
// a number longer than its field is not taken, and listeners hear of the phone number only once
// it is complete (the OTP puts the one on file there, which step one's screen then shows).
TEST_F(OnboardingSessionTest, TypedNumbersKeepTheirLengthsAndThePhoneIsHeardOfOnceComplete) {
  struct Case {
    const char* phone;
    bool taken;
    int heard;
    const char* stored;
  } cases[] = {
      {"091234567", true, 0, "091234567"},
      {"0912345678", true, 1, "0912345678"},
      {"09123456789", false, 0, "0912345678"},
      {"", true, 0, ""},
  };
  for (const Case& c : cases) {
    heard = 0;
    EXPECT_EQ(session.setPhoneNumber(QString::fromLatin1(c.phone)), c.taken) << c.phone;
    EXPECT_EQ(heard, c.heard) << c.phone;
    EXPECT_EQ(session.phoneNumber(), QString::fromLatin1(c.stored)) << c.phone;
  }
  heard = 0;
  EXPECT_TRUE(session.setIdNumber(QStringLiteral("001092012341")));
  EXPECT_FALSE(session.setIdNumber(QStringLiteral("0010920123415")));
  EXPECT_EQ(session.idNumber(), QStringLiteral("001092012341"));
  EXPECT_EQ(heard, 0) << "only step one shows it, and step one's state tells its screen";
}

// Requests that have a code sent can be answered out of order: an older request's token never
// replaces the one a newer request set, and a token set by hand is newer than any request
// already under way.
TEST_F(OnboardingSessionTest, AnOlderCodeRequestsTokenNeverReplacesANewerOne) {
  const quint64 first = session.newCodeRequest();
  const quint64 second = session.newCodeRequest();
  EXPECT_FALSE(session.hasSessionToConfirmed());
  EXPECT_TRUE(session.takeSessionToConfirmed(second, QStringLiteral("B")));
  EXPECT_FALSE(session.takeSessionToConfirmed(first, QStringLiteral("A")));
  EXPECT_EQ(session.sessionToConfirmed(), QStringLiteral("B"));
  EXPECT_EQ(heard, 0) << "taken without notifying";

  const quint64 underWay = session.newCodeRequest();
  session.setSessionToConfirmed(QStringLiteral("C"));
  EXPECT_EQ(heard, 1);
  session.setSessionToConfirmed(underWay, QStringLiteral("D"));
  EXPECT_EQ(session.sessionToConfirmed(), QStringLiteral("C"));
  EXPECT_EQ(heard, 1);
}

}  // namespace
