/*
 * Checks step one of the onboarding, from the rules for the phone and identity numbers to the
 * page, dialog or toast that each back end answer leads to. The plain tests use a notifier alone
 * and no server. The fixture tests open the page, submit, run the event loop until the answer has
 * been handled, then read the route, the session, the host's events and the recorded requests. The
 * typed numbers are kept in the session and not in the page, so they outlast a submit and can be
 * sent again.
 */
#include "flow/onboarding_session.h"
#include "platform/base/shown_text.h"
#include "support/flow_fixture.h"
#include "support/raw_http_server.h"

using namespace flowtest;

namespace {

const QString kPhoneError = EKycStepOneNotifier::kPhoneError;
const QString kIdError = EKycStepOneNotifier::kIdError;
// Lookups of recorded requests use this short form of the path, while setFault() below is given
// the longer one that starts with user-api/lead-auth/.
const std::string kRegister = "public/api/register";
const std::string kUpdatePhone = "public/api/update-phone";

// The cases fix the rule from each side: exactly ten digits, the first a 0 and the second not, so
// "0012345678" fails although its length is right.
TEST(StepOneChecks, PhonePattern) {
  struct Case {
    const char* phone;
    bool valid;
  } cases[] = {{"0912345678", true}, {"0123456789", true},  {"0012345678", false}, {"9123456789", false},
               {"091234567", false}, {"09123456789", false}, {"09123a5678", false}, {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(EKycStepOneNotifier::isValidPhoneNumber(QString::fromLatin1(c.phone)), c.valid) << c.phone;
  // Only the length counts, nine or twelve characters: "ABCDEFGHI" passes, while the ten and
  // eleven between them fail.
  for (const char* id : {"123456789", "123456789012", "ABCDEFGHI"})
    EXPECT_TRUE(EKycStepOneNotifier::isValidIdNumber(QString::fromLatin1(id))) << id;
  for (const char* id : {"", "12345678", "1234567890", "12345678901"})
    EXPECT_FALSE(EKycStepOneNotifier::isValidIdNumber(QString::fromLatin1(id))) << id;
}

class StepOneState : public FlowTest {};

// The check stops at the first bad field. With both numbers wrong only the phone error is set, and
// the identity error appears once the phone is valid.
TEST(StepOneChecks, SubmitChecksPhoneFirstThenIdentity) {
  struct Case {
    const char* phone;
    const char* id;
    bool phoneError;
    bool idError;
  } cases[] = {
      {"", "", true, false},
      {"0012345678", "1234567890", true, false},
      {"0912345678", "1234567890", false, true},
      {"0912345678", "", false, true},
  };
  for (const auto& c : cases) {
    EKycStepOneNotifier s;  // invalid input never reaches the back end
    s.setPhoneNumber(QString::fromLatin1(c.phone));
    s.setIdNumber(QString::fromLatin1(c.id));
    int notified = 0;
    // Connected after the setters, which can notify too when a number reaches its full length, so
    // the count of one belongs to onSubmit() alone.
    QObject::connect(&s, &ChangeNotifier::changed, [&] { ++notified; });
    s.onSubmit(nullptr);
    EXPECT_EQ(s.phoneNumberError(), c.phoneError ? kPhoneError : QString()) << c.phone << "/" << c.id;
    EXPECT_EQ(s.idNumberError(), c.idError ? kIdError : QString()) << c.phone << "/" << c.id;
    EXPECT_EQ(notified, 1);
    EXPECT_FALSE(s.isLoading());
  }
  // The numbers went to the process-wide record: the next test starts a run of its own.
  OnboardingSession::instance().resetForTests();
}

TEST_F(StepOneState, SettersClearErrorsAtFullLengthAndIgnoreLongerInput) {
  auto& s = stepOne();
  int notified = 0;
  QObject::connect(&s, &ChangeNotifier::changed, [&] { ++notified; });
  s.validatePhoneNumber();  // empty field left: error
  EXPECT_EQ(s.phoneNumberError(), kPhoneError);
  EXPECT_EQ(notified, 1);
  s.setPhoneNumber(QStringLiteral("091234567"));
  EXPECT_EQ(s.phoneNumberError(), kPhoneError);
  EXPECT_EQ(notified, 1);  // shorter input is stored silently
  s.setPhoneNumber(QStringLiteral("0912345678"));
  EXPECT_EQ(s.phoneNumberError(), QString());
  EXPECT_EQ(notified, 2);
  s.setPhoneNumber(QStringLiteral("09123456789"));
  // The eleventh digit changes nothing: the stored number keeps its ten digits, and the count
  // still at 2 below shows that no listener was told.
  EXPECT_EQ(session().phoneNumber(), QStringLiteral("0912345678"));
  s.validatePhoneNumber();  // valid: nothing happens
  EXPECT_EQ(notified, 2);

  s.onSubmit(nullptr);  // valid phone, empty identity number
  EXPECT_EQ(s.idNumberError(), kIdError);
  notified = 0;
  s.setIdNumber(QStringLiteral("123456789"));
  EXPECT_EQ(s.idNumberError(), QString());
  // Nine characters already make a valid number, so the error goes, but silently; listeners hear
  // of it only at twelve.
  EXPECT_EQ(notified, 0);
  s.setIdNumber(QStringLiteral("123456789012"));
  EXPECT_EQ(notified, 1);
  s.setIdNumber(QStringLiteral("1234567890123"));
  EXPECT_EQ(session().idNumber(), QStringLiteral("123456789012"));
}

// The last digit of the identity number selects the simulated answer in these tests: 1 gives
// LEAD-01, 2 LEAD-02, 3 a token, 8 a FAIL and 9 LEAD-09. Changing that digit changes the branch
// under test.
TEST_F(StepOneState, NewCustomerOpensOtpWithTokenLeadCodeAndEvent) {
  openStepOne();
  registerWith(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_one"));
  EXPECT_EQ(session().leadCode(), QStringLiteral("LEAD-01"));
  ASSERT_TRUE(session().stepOneResponseModel());
  EXPECT_FALSE(session().sessionToConfirmed().isEmpty());
  EXPECT_EQ(session().sessionToConfirmed(), session().stepOneResponseModel()->data.sessionToConfirmed);
  EXPECT_FALSE(stepOne().isLoading());
  EXPECT_EQ(host.events(), QStringList{QStringLiteral("REGISTER_eKYC_ACCOUNT_INPUT")});
  const QJsonObject body = lastBody(kRegister);
  EXPECT_EQ(body.value("phone").toString(), QStringLiteral("0912345678"));
  EXPECT_EQ(body.value("pid").toString(), QStringLiteral("001092012341"));
  // This code and the two below are not arguments of registerWith(); they come from the setup
  // around the test and must reach the request unchanged.
  EXPECT_EQ(body.value("partnerCode").toString(), QStringLiteral("SIM_PARTNER"));
  EXPECT_EQ(body.value("referralCode").toString(), QStringLiteral("REF1"));
  EXPECT_EQ(body.value("campaignId").toString(), QStringLiteral("CMP1"));
  EXPECT_TRUE(NavigatorHelper::contains(QStringLiteral("/otp_step_one")));
}

TEST_F(StepOneState, KnownCustomerOpensOtpWithLead09) {
  openStepOne();
  registerWith(QStringLiteral("0912345678"), QStringLiteral("001092012349"));
  EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_one"));
  EXPECT_EQ(session().leadCode(), QStringLiteral("LEAD-09"));
}

TEST_F(StepOneState, Lead02DialogKeepsOldNumberOrChangesPhone) {
  openStepOne();
  registerWith(QStringLiteral("0912345678"), QStringLiteral("001092012342"));
  const QString name = QStringLiteral("alert_dialog_lead_02");
  ASSERT_NE(dialog(name), nullptr);
  const QString text = dialogText(name);
  EXPECT_TRUE(text.contains(QStringLiteral("Thông báo")));
  EXPECT_TRUE(text.contains(QStringLiteral("Quý khách đã có bản ghi trước đó với số điện thoại 0")));
  EXPECT_TRUE(text.contains(QStringLiteral(", quý khách có chắc muốn thay đổi số điện thoại không?")));
  EXPECT_FALSE(stepOne().isLoading());  // cleared while the dialog shows
  EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
  // The LEAD-02 answer is a SUCCESS, so its event is sent before the customer has chosen anything
  // in the dialog.
  EXPECT_EQ(host.events().size(), 1);

  // "Tiếp tục sử dụng SĐT cũ": closes, sends nothing, history unchanged.
  const QStringList history = NavigatorHelper::routingHistory();
  pressDialogButton(name, 1);
  EXPECT_EQ(dialog(name), nullptr);
  EXPECT_EQ(requestsTo(kUpdatePhone), 0);
  EXPECT_EQ(NavigatorHelper::routingHistory(), history);

  // Again, then "Sử dụng SĐT mới": the change-phone request with the same values.
  stepOne().onSubmit(page());
  // onSubmit() returns before the answer is there, so the dialog has to be awaited before a button
  // can be pressed.
  ASSERT_TRUE(pumpUntil([&] { return dialog(name) != nullptr; }));
  pressDialogButton(name, 0);
  // The busy flag is already down while the dialog shows, so alone it could end this wait before
  // the request has gone out; the request count rules that out.
  ASSERT_TRUE(pumpUntil([&] { return !stepOne().isLoading() && requestsTo(kUpdatePhone) == 1; }));
  ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
  const QJsonObject body = lastBody(kUpdatePhone);
  EXPECT_EQ(body.value("phone").toString(), QStringLiteral("0912345678"));
  EXPECT_EQ(body.value("pid").toString(), QStringLiteral("001092012342"));
  EXPECT_EQ(body.value("partnerCode").toString(), QStringLiteral("SIM_PARTNER"));
  // One event per SUCCESS answer: two LEAD-02 answers and the change-phone answer.
  EXPECT_EQ(host.events().size(), 3);
  // The code of the change-phone answer replaces the LEAD-02 stored before it.
  EXPECT_EQ(session().leadCode(), QStringLiteral("LEAD-01"));
}

TEST_F(StepOneState, AnswerWithTokenOpensStepTwoWhateverItsLastStep) {
  openStepOne();
  registerWith(QStringLiteral("0912345633"), QStringLiteral("001092012343"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_two"));
  const auto jwt = AppData::instance().getValue<QString>(QStringLiteral("JWT"));
  ASSERT_TRUE(jwt);
  EXPECT_FALSE(jwt->isEmpty());
  // The answer's last step is kept in the session, here "3-3", but does not choose the page: the
  // route above is still /step_two.
  EXPECT_EQ(OnboardingSession::instance().lastStep(), QStringLiteral("3-3"));
  EXPECT_EQ(host.events(), QStringList{QStringLiteral("REGISTER_eKYC_ACCOUNT_INPUT")});
}

TEST_F(StepOneState, FailedOrBrokenAnswersStayWithToast) {
  openStepOne();
  // A FAIL answer: the server's message in red (the client shows it too); no event.
  registerWith(QStringLiteral("0912345678"), QStringLiteral("001092012348"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
  EXPECT_TRUE(host.events().isEmpty());
  ASSERT_FALSE(toasts.empty());
  EXPECT_TRUE(toasts.back().error);

  // No answer to read (an error page, a lost connection, a body that is no JSON or none, an
  // answer without its status): one toast tells the person, a log line, the busy flag cleared.
  const sim::Fault faults[] = {sim::Fault::Http500Html, sim::Fault::DropConnection, sim::Fault::NotJson,
                               sim::Fault::NoContent204, sim::Fault::EmptyBody,      sim::Fault::NoStatus};
  for (const sim::Fault fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault));
    // Emptied for each fault, so that the single toast and the log line found below belong to this
    // round.
    toasts.clear();
    log.clear();
    backend->setFault("user-api/lead-auth/public/api/register", fault, 1);
    // The form still holds the numbers of the registration above, so each round submits again
    // without filling it in.
    stepOne().onSubmit(page());
    // The flag goes up within onSubmit() itself, before any event is handled; otherwise the wait
    // below could end at once.
    EXPECT_TRUE(stepOne().isLoading());
    ASSERT_TRUE(pumpUntil([&] { return !stepOne().isLoading(); }));
    EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
    EXPECT_TRUE(log.anyStartsWith(QStringLiteral("Step one registration failed: ")));
    EXPECT_TRUE(host.events().isEmpty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front().message, QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"));
  }
}

TEST_F(StepOneState, AnswerForAScreenThatIsGoneShowsNothingAndNavigatesNowhere) {
  openStepOne();
  backend->setFault("user-api/lead-auth/public/api/register", sim::Fault::StallBeforeHeaders, 1);
  // A child of the page stands for the screen that submits. Deleting it leaves the page and its
  // navigator alive, so a dialog or a new route would still be noticed.
  auto gone = std::make_unique<QWidget>(page());
  stepOne().setPhoneNumber(QStringLiteral("0912345678"));
  // An identity number ending in 2 normally brings the LEAD-02 dialog, which gives its absence
  // below a meaning.
  stepOne().setIdNumber(QStringLiteral("001092012342"));
  stepOne().onSubmit(gone.get());
  // The answer is held back before its headers, so the widget is gone before the notifier can use
  // it.
  gone.reset();
  // The busy flag must drop even without a screen, or the form would stay locked.
  ASSERT_TRUE(pumpUntil([&] { return !stepOne().isLoading(); }));
  settle();
  EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
  EXPECT_EQ(dialog(QStringLiteral("alert_dialog_lead_02")), nullptr);
  EXPECT_TRUE(host.events().isEmpty());
}

// Texts of the server shown in the two dialogs are cut before they are laid out.
TEST_F(StepOneState, ServerTextsInDialogsAreCutBeforeTheyAreShown) {
  openStepOne();
  // The code page is reached with the simulated back end; only then do the settings switch to the
  // raw server, which knows just two answers.
  reachOtp(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  // One mebibyte of text. The server's handler holds it by reference, so it is declared first and
  // outlives the server.
  const std::string huge(1024 * 1024, '9');
  RawHttpServer server([&huge](RawHttpServer::Connection& c) {
    const std::string request = c.readRequest();
    // A confirmation of the code gets LEAD-05 with the long message; any other request that is not
    // empty gets LEAD-02 with the long text as the stored phone number.
    if (request.find("confirmOTP") != std::string::npos)
      c.send(RawHttpServer::jsonAnswer(R"({"status":"SUCCESS","code":"LEAD-05","path":"/c","message":")" + huge + R"("})"));
    else if (!request.empty())
      c.send(RawHttpServer::jsonAnswer(R"({"status":"SUCCESS","code":"LEAD-02","message":"","data":{"phoneDB":")" + huge +
                                       R"("}})"));
  });
  ASSERT_TRUE(server.start());
  ModuleSettings settings = ModuleSettings::current();
  settings.devBaseUrl = QString::fromStdString(server.baseUrl());
  ModuleSettings::setCurrent(settings);

  confirmCode(kOtp);
  ASSERT_NE(dialog(QStringLiteral("alert_dialog_lead_05")), nullptr);
  // Twice the limit leaves room for the dialog's own words around the cut text.
  EXPECT_LT(dialogText(QStringLiteral("alert_dialog_lead_05")).size(), 2 * ShownText::kMaxLength);
  pressDialogButton(QStringLiteral("alert_dialog_lead_05"), 0);

  NavigatorHelper::popUntil(page(), QStringLiteral("/step_one"));
  settle();
  // This number gives LEAD-01 on the simulated back end; here the raw server answers LEAD-02
  // whatever is sent.
  registerWith(QStringLiteral("0912345678"), QStringLiteral("001092012341"));
  ASSERT_NE(dialog(QStringLiteral("alert_dialog_lead_02")), nullptr);
  EXPECT_LT(dialogText(QStringLiteral("alert_dialog_lead_02")).size(), 2 * ShownText::kMaxLength);
  server.stop();
}

}  // namespace
