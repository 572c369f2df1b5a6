// Personal data of the step-four answers and bodies stays out of the log.
#include "step_four/step_four_fixture.h"

#include "apis/models/json_reader.h"
#include "apis/models/log_body.h"
#include "apis/step_four_api.h"

namespace stepfourtest {
namespace {

// Checks that personal values reach callers intact but appear masked in the log. This first test
// calls the masking function directly on JSON bodies and compares the whole result, so a field
// that should stay readable is checked as strictly as a masked one. The flow tests run the real
// screens and API calls through the fixture, then search the text its log has collected. Answers
// arrive asynchronously, so each step waits for its result before the next one starts. The
// searches for absent names are backed by searches for text that must be there, so an empty log
// cannot pass.
TEST(PersonalDataInTheLog, NamesAddressesAndEmailsAreMasked) {
  // Each pair holds a body and the exact text expected in the log. Some numbers keep their last
  // three characters, so "10012343" becomes "***343" and "970412345678" becomes "***678", while
  // the session and the user name are masked entirely.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"data":{"fullName":"NGUYỄN THỊ THU HƯƠNG","nameInCard":"NGUYEN THI THU HUONG","name":"Trần Thị Bích Ngọc"}})",
       R"({"data":{"fullName":"***","nameInCard":"***","name":"***"}})"},
      {R"({"email":"a@b.vn","emailRegisterVexa":"a@b.vn","residentialAddress":"Số 12","currentAddress":"93 Hàm Nghi"})",
       R"({"email":"***","emailRegisterVexa":"***","residentialAddress":"***","currentAddress":"***"})"},
      {R"({"data":{"address":"Số 12","home":"Bắc Giang","residentialStreet":"Ngõ 45","addressReceiveCard":"Số 12"}})",
       R"({"data":{"address":"***","home":"***","residentialStreet":"***","addressReceiveCard":"***"}})"},
      {R"({"receiveAtHomeDetail":"Số 12","placeOfOrigin":"Lạng Giang","placeOfResidence":"Kim Mã"})",
       R"({"receiveAtHomeDetail":"***","placeOfOrigin":"***","placeOfResidence":"***"})"},
      // The outcome of the onboarding: the session, customer, virtual-account and card numbers,
      // the user names.
      {R"({"data":{"sessionId":"sim-onboarding-0912345678","cif":"10012343","van":"970412345678",)"
       R"("debitCardNumber":"970400******5678","dravikUserName":"0912345678","cardName":"Thẻ ORLENT"}})",
       R"({"data":{"sessionId":"***","cif":"***343","van":"***678","debitCardNumber":"***678","dravikUserName":"***",)"
       R"("cardName":"Thẻ ORLENT"}})"},
      {R"({"userNameRegisterVexa":"huong.nguyen92","daoCode":"DAO001"})",
       R"({"userNameRegisterVexa":"***","daoCode":"DAO001"})"},
      // Catalogue names and the bank's branch addresses are no personal data.
      {R"({"provinceName":"Hà Nội","residentialWard":"Phường Kim Mã","branchAddress":"198 Trần Quang Khải"})",
       R"({"provinceName":"Hà Nội","residentialWard":"Phường Kim Mã","branchAddress":"198 Trần Quang Khải"})"},
  };
  for (const auto& [body, logged] : cases) EXPECT_EQ(maskSecretsForLog(QByteArray(body)), QString::fromUtf8(logged));
}

class PersonalDataFlowTest : public StepFourTest {};

TEST_F(PersonalDataFlowTest, StepFourRequestsAndAnswersLogNoPersonalData) {
  login();
  ASSERT_TRUE(loadFourOne());
  ASSERT_TRUE(loadFourTwo());
  state().setDaoNumber(QStringLiteral("DAO001"));
  state().getDAO(page());
  // The lookup answers later; without this wait the log could be searched before the referrer's
  // name had any chance to get into it.
  ASSERT_TRUE(pumpUntil([&] { return !state().daoName().isEmpty(); }));
  FourPointTwoRequestModel& t = state().fourPointTwoRequestModel();
  // Known values are put into the model before the submit, so that the search at the end has exact
  // strings to look for.
  t.email = QStringLiteral("huong.nguyen@example.com");
  t.answerQuestion = QStringLiteral("Nguyễn Thị Lan");
  state().setOpenOrlentCard(1);
  NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_test_screen"));
  settle();
  state().submitFourPointTwo(page());
  ASSERT_TRUE(pumpUntil([&] { return requestsTo("stepFourSubmit") == 1 && !state().isLoading(); }));
  // Screen 4.2 showed and sent the phone number as the user name.
  const QString stepFour = log.all();
  // This looks at a copy of the log taken before the final step. The phone number is searched for
  // in any position here, whereas after the final answer only the user-name field is checked.
  EXPECT_FALSE(stepFour.contains(kPhone)) << stepFour.toStdString();
  EXPECT_TRUE(stepFour.contains(QStringLiteral("\"userNameRegisterVexa\":\"***\"")));
  // The final code and its answer, which names the new digital-banking user.
  QString token;
  // A failed answer also fills the token, so the wait below ends at once instead of running into
  // its timeout.
  StepFourApi(nullptr).registerOTPFinalStep(nullptr, [&](Result<StepOneResponseModel> answer) {
    token = answer.ok() ? answer->data.sessionToConfirmed : QStringLiteral("failed");
  });
  ASSERT_TRUE(pumpUntil([&] { return !token.isEmpty(); }));
  // Empty means no answer yet, which keeps a pending call apart from one that was answered with an
  // error.
  std::optional<Result<FinishResponseModel>> finish;
  StepFourApi(nullptr).stepFourConfirmOtp(nullptr, token, QStringLiteral("123456"),
                                          [&](Result<FinishResponseModel> answer) { finish = answer; });
  ASSERT_TRUE(pumpUntil([&] { return finish.has_value(); }));
  ASSERT_TRUE(finish->ok());
  // The caller still receives the real user name: masking changes the log text, not the parsed
  // answer.
  EXPECT_EQ(finish->value().data.dravikUserName, kPhone);
  const QString all = log.all();
  // Proves that requests were logged at all, without which the absence checks below would mean
  // nothing.
  EXPECT_TRUE(all.contains(QStringLiteral("API_REQUEST: ")));
  for (const char* personal : {"NGUYỄN THỊ THU HƯƠNG", "NGUYEN THI THU HUONG", "Trần Thị Bích Ngọc", "huong.nguyen@example.com",
                               "Số 12 Ngõ 45 Phố Kim Mã", "93 Hàm Nghi", "Nguyễn Thị Lan"})
    EXPECT_FALSE(all.contains(QString::fromUtf8(personal))) << personal;
  EXPECT_TRUE(all.contains(QStringLiteral("\"dravikUserName\":\"***\"")));
  EXPECT_FALSE(all.contains(QStringLiteral("\"dravikUserName\":\"") + kPhone));
}

TEST_F(PersonalDataFlowTest, TheSuccessEventsLogNoReferrerNameWhileTheHostGetsIt) {
  login(QStringLiteral("001092012323"));  // a known lead: user name on file, referrer "DAO001"
  ASSERT_TRUE(loadFourTwo());
  ASSERT_EQ(state().daoName(), QStringLiteral("Trần Thị Bích Ngọc"));
  NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_test_screen"));
  settle();
  state().logEventEkycSuccess(page(), QStringLiteral("0912345678"), QStringLiteral("TXN900123"));
  ASSERT_TRUE(pumpUntil([&] { return host.events.size() >= 2; }));
  ASSERT_EQ(host.events[1].name, QStringLiteral("REGISTER_eKYC_SUCCESS_TEST"));
  // The host's event carries the name in clear as its last pair; the log line checked below shows
  // the same pair with "***".
  EXPECT_EQ(host.events[1].pairs.back(), (std::pair<QString, QString>{"test_daoName", "Trần Thị Bích Ngọc"}));
  const QString all = log.all();
  // The referrer's code and the empty error stay readable in the same line, so only the name is
  // hidden.
  EXPECT_TRUE(all.contains(QStringLiteral(R"({"test_daoNumber": "DAO001"},{"test_errorDAO": ""},{"test_daoName": "***"})")));
  for (const char* personal : {"Trần Thị Bích Ngọc", "huong.nguyen92"})
    EXPECT_FALSE(all.contains(QString::fromUtf8(personal))) << personal;
}

}  // namespace
}  // namespace stepfourtest
