// The person closes the module while step one's registration is under way and the host configures
// it again: the answer of the run they left, late, timed out or arriving at any point of the new
// run, changes nothing there, and the new run's "Tiếp tục" works.
#include "journey_fixture.h"
#include "support/qt_printers.h"

using namespace flowtest;

namespace {

const std::string kRegister = "user-api/lead-auth/public/api/register";
const QString kPhone = QStringLiteral("0912345678");
const QString kId = QStringLiteral("001092012341");  // a new customer: the code screen follows

// When the answer of the run that was left arrives.
enum class Arrives {
  BeforeTheNewContinue,  // held, released once the new run shows
  AfterTheNewContinue,   // held until the new registration has its code screen
  AsATimeOut,            // never: the client gives up on it in the new run
};

class LeftRun : public JourneyTest {
 protected:
  // Step one filled in, "Tiếp tục" with the registration answer slow, then the back icon: the
  // module closes and waits for the host.
  void leaveWhileRegistering(Arrives arrives) {
    if (arrives == Arrives::AsATimeOut) {
      ApiTimeouts quick = ApiTimeouts::current();
      quick.requestMs = 1500;  // time enough to leave and be configured again
      ApiTimeouts::setCurrent(quick);
      backend->setStallMs(3000);
    }
    openStepOne();
    typeInto(QStringLiteral("step_one_phone_input"), kPhone);
    typeInto(QStringLiteral("step_one_id_input"), kId);
    backend->setFault(kRegister, arrives == Arrives::AsATimeOut ? sim::Fault::StallBeforeHeaders : sim::Fault::Hold, 1);
    leftAt = log.entries().size();
    press(QStringLiteral("step_one_continue"));
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(kRegister) == 1; }));
    ASSERT_TRUE(stepOne().isLoading());
    press(QStringLiteral("step_one_back"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/")));
  }
  // The old answer arrives (or times out) and is done with.
  void oldAnswerEnds(Arrives arrives) {
    const qsizetype from = arrives == Arrives::AsATimeOut ? leftAt : log.entries().size();
    if (arrives != Arrives::AsATimeOut) backend->releaseHeld();
    const QString mark = arrives == Arrives::AsATimeOut ? QStringLiteral("TIMED OUT REQUEST: ") : QStringLiteral("API_RESPONSE: ");
    ASSERT_TRUE(pumpUntil([&] {
      const QStringList& entries = log.entries();
      return std::any_of(entries.begin() + from, entries.end(), [&](const QString& e) { return e.startsWith(mark); });
    }));
    settle();
  }
  // The new run's step one: filled in again, "Tiếp tục" leads to the code of the new registration.
  void continueToTheCode(int registrations) {
    typeInto(QStringLiteral("step_one_phone_input"), kPhone);
    typeInto(QStringLiteral("step_one_id_input"), kId);
    press(QStringLiteral("step_one_continue"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
    EXPECT_EQ(requestsTo(kRegister), registrations);
  }
  void expectOneCodeScreen() {
    settle();
    EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_one"));
    EXPECT_EQ(nav->routeNames().count(QStringLiteral("/otp_step_one")), 1) << nav->routeNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(stepOne().isLoading());
  }

  qsizetype leftAt = 0;  // the log's length when the registration went out
};

TEST_F(LeftRun, TheNextRunAtStepOneGoesOnWhenTheOldAnswerComes) {
  const struct {
    const char* name;
    Arrives arrives;
  } cases[] = {
      {"before the new Tiếp tục", Arrives::BeforeTheNewContinue},
      {"after the new Tiếp tục", Arrives::AfterTheNewContinue},
      {"as a time-out", Arrives::AsATimeOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(leaveWhileRegistering(c.arrives));
    openStepOne();
    if (c.arrives != Arrives::AfterTheNewContinue) {
      ASSERT_NO_FATAL_FAILURE(oldAnswerEnds(c.arrives));
      EXPECT_FALSE(stepOne().isLoading()) << "the busy flag of the run that was left";
      EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
      EXPECT_TRUE(toasts.empty()) << toasts.front().message.toStdString();
      ASSERT_NO_FATAL_FAILURE(continueToTheCode(2));
    } else {
      ASSERT_NO_FATAL_FAILURE(continueToTheCode(2));
      ASSERT_NO_FATAL_FAILURE(oldAnswerEnds(c.arrives));
    }
    expectOneCodeScreen();
  }
}

// The next run enters at step two: its back icon brings the old step one back, whose answer opens
// no code screen of the old registration; the person registers again from there.
TEST_F(LeftRun, TheWayBackOfARunEnteredAtStepTwoLeadsToAStepOneThatAsksAgain) {
  for (const bool beforeTheWayBack : {true, false}) {
    SCOPED_TRACE(beforeTheWayBack ? "old answer before the back icon" : "old answer after the back icon");
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(leaveWhileRegistering(Arrives::BeforeTheNewContinue));
    ASSERT_TRUE(sendConfig({{"partner_code", "SIM_PARTNER"}, {"env", "dev"}, {"screen_id", "/step_two"}}).isValue());
    ASSERT_TRUE(waitRoute(QStringLiteral("/step_two")));
    if (beforeTheWayBack) {
      ASSERT_NO_FATAL_FAILURE(oldAnswerEnds(Arrives::BeforeTheNewContinue));
    }
    press(QStringLiteral("ekycStepIndicatorBack"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/step_one")));
    if (!beforeTheWayBack) {
      ASSERT_NO_FATAL_FAILURE(oldAnswerEnds(Arrives::BeforeTheNewContinue));
    }
    EXPECT_EQ(topRoute(), QStringLiteral("/step_one")) << "no code screen of the old registration";
    EXPECT_FALSE(stepOne().isLoading());
    ASSERT_NO_FATAL_FAILURE(continueToTheCode(2));
    expectOneCodeScreen();
  }
}

}  // namespace
