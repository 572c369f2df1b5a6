// The step-four state object against the simulated back end: lead mappings, the card tiers,
// the referrer, the validations, the submissions, the final code request and the success events.
#include "flow/onboarding_session.h"
#include "step_four/step_four_fixture.h"

#include <QAbstractButton>

#include "ekyc_otp/ekyc_otp.h"
#include "helpers/app_config.h"
#include "step_four/confirm/ekyc_step_four_confirm.h"
#include "step_four/confirm/ekyc_step_four_confirm1518.h"

namespace stepfourtest {
namespace {

using N = EKycStepFourNotifier;

// Reduces cards to their type names in the order given, so comparisons with the result check the
// order of the cards as well as which ones are there.
QStringList types(const QList<EKycCard>& cards) {
  QStringList out;
  for (const EKycCard& c : cards) out << c.cardType;
  return out;
}

// Drives the notifier directly, without the screens of 4.1 and 4.2. A test loads a lead, changes
// the request copies or answers, calls an operation, waits for it to end, and then reads the
// state, the toasts, the requests and the host's events.
class StateTest : public StepFourTest {
 protected:
  // A named page of no screen for the operations to report to: no real screen loads anything
  // meanwhile.
  static inline const QString kScreen = QStringLiteral("/step_four_test_screen");
  QWidget* openScreen(const QString& route = kScreen) {
    NavigatorHelper::pushNamed(page(), route);
    settle();
    return page();
  }
  void fillValidFourTwo() {
    // Fills only the texts that validation asks for. The answers to the card questions stay as the
    // load left them, so a test must set those itself before it expects a valid form.
    FourPointTwoRequestModel& t = state().fourPointTwoRequestModel();
    t.email = QStringLiteral("huong.nguyen@example.com");
    t.userNameRegisterVexa = QStringLiteral("0912345678");
    t.answerQuestion = QStringLiteral("Nguyễn Thị Lan");
    t.receiveCardBranchCode = QStringLiteral("VN0010001");
  }
  void waitIdle() {
    // The two submissions set isLoading() and the final code request sets isRegisteringOtp(), so
    // waiting for both to clear serves all of them. Call this after the operation has started:
    // before that, both are already clear and the wait ends at once.
    ASSERT_TRUE(pumpUntil([&] { return !state().isLoading() && !state().isRegisteringOtp(); }));
    settle();
  }
  std::vector<SeenEvent> eventsNamed(const QString& prefix) const {
    std::vector<SeenEvent> out;
    // The name is matched by its beginning, so "REGISTER_eKYC_VAS" also collects
    // "REGISTER_eKYC_VAS_INSIDER", in the order in which they were sent.
    for (const SeenEvent& e : host.events)
      if (e.name.startsWith(prefix)) out.push_back(e);
    return out;
  }
};

TEST_F(StateTest, LeadOfScreenFourOneFillsTheRequestCopy) {
  struct Case {
    const char* pid;
    bool sameAddress;
    int usesIndex;
    const char* gender;
    const char* currentCode;
  } cases[] = {
      {"001092012343", false, 0, "1", "79"},  // ordinary lead, its own current address
      {"001092012323", true, 1, "0", "79"},   // every answer on file, "SALARY"
      {"001092012333", false, 0, "", ""},     // nothing on file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pid);
    login(QString::fromLatin1(c.pid));
    // The flag is first set to the opposite of what the lead says, so the check after the load
    // cannot pass on a leftover value.
    state().setUsePermantAddressAsCurrentAddress(!c.sameAddress);
    ASSERT_TRUE(loadFourOne());
    EXPECT_EQ(state().usePermantAddressAsCurrentAddress(), c.sameAddress);
    EXPECT_EQ(state().selectedUsesIndex(), c.usesIndex);
    const FourPointOneRequestModel& r = state().fourPointOneRequestModel();
    const LeadInfoResponseModel41::Data& d = state().leadInfoResponseModel41().data;
    EXPECT_EQ(r.gender, QLatin1String(c.gender));
    // The answer about citizenship starts at no for each of these leads, including the one with
    // every other answer on file.
    EXPECT_FALSE(r.isUSCitizen);
    EXPECT_EQ(r.isUseCurAddress, c.sameAddress);
    // The purpose text is copied as the lead has it, even when empty. Only the index falls back to
    // 0, so the empty lead shows index 0 while its copy holds no purpose.
    EXPECT_EQ(r.uses, d.uses);
    EXPECT_EQ(r.currentProvinceCode, QLatin1String(c.currentCode));
    EXPECT_EQ(r.residentialWardCode, d.residentialWardCode);
    EXPECT_EQ(r.residentialAddress, d.residentialAddress);
    EXPECT_EQ(r.currentAddress, d.currentAddress);
    EXPECT_FALSE(state().provinceInfos().isEmpty());
    EXPECT_FALSE(state().provinceInfosHasBrannch().isEmpty());
  }
}

TEST_F(StateTest, FourOneValidationAndTheBodyItSends) {
  login();
  ASSERT_TRUE(loadFourOne());
  FourPointOneRequestModel& c = state().fourPointOneRequestModel();
  // Same address on, current codes empty: valid, the permanent address is sent as the current one.
  state().setUsePermantAddressAsCurrentAddress(true);
  c.isUseCurAddress = true;
  c.currentProvinceCode.clear();
  c.currentWardCode.clear();
  // The address line is changed in the lead record alone. It turns up in the built request below,
  // both as the permanent and as the current address.
  state().leadInfoResponseModel41().data.residentialAddress = QStringLiteral("Số 7 Ngõ 2");
  EXPECT_TRUE(state().validateFourPointOne());
  // The request to send is built as a separate object: the permanent codes stand in for the
  // current ones there, while the current fields in the copy stay empty.
  const FourPointOneRequestModel r = state().fourPointOneRequest();
  EXPECT_EQ(r.currentProvinceCode, c.residentialProvinceCode);
  EXPECT_EQ(r.currentDistrict, c.residentialDistrict);
  EXPECT_EQ(r.currentWardCode, c.residentialWardCode);
  EXPECT_EQ(r.currentAddress, QStringLiteral("Số 7 Ngõ 2"));
  EXPECT_EQ(r.residentialAddress, QStringLiteral("Số 7 Ngõ 2"));
  // Same address off and an empty current ward: refused with the toast alone.
  state().setUsePermantAddressAsCurrentAddress(false);
  c.isUseCurAddress = false;
  c.currentProvinceCode = QStringLiteral("79");
  c.currentDistrictCode = QStringLiteral("760");
  QWidget* screen = openScreen();
  state().submitFourPointOne(screen);
  // The gender is filled, so its flag must stay down although the form as a whole is refused.
  EXPECT_FALSE(state().errorGender());
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().message, N::kIncompleteFourPointOne);
  EXPECT_TRUE(toasts.back().error);
  // An empty permanent level is refused as well, and an empty gender sets its error flag.
  c.currentWardCode = QStringLiteral("26740");
  // The missing ward was filled in just before, so the refusal below can only come from the
  // permanent district. The same is done before the gender is emptied: one gap at a time.
  c.residentialDistrictCode.clear();
  EXPECT_FALSE(state().validateFourPointOne());
  c.residentialDistrictCode = QStringLiteral("001");
  c.gender.clear();
  EXPECT_FALSE(state().validateFourPointOne());
  EXPECT_TRUE(state().errorGender());
  EXPECT_EQ(requestsTo("additional/information"), 0);

  // Any gender but "0" is reported as "Female".
  c.gender = QStringLiteral("2");
  state().submitFourPointOne(screen);
  waitIdle();
  EXPECT_EQ(host.events.back(), (SeenEvent{QStringLiteral("REGISTER_eKYC_INFORMATION_CONFIRM"), {{"gender", "Female"}}}));
}

TEST_F(StateTest, FourOneSubmitEndsIdleOnEveryPath) {
  login();
  ASSERT_TRUE(loadFourOne());
  QWidget* screen = openScreen();
  struct Case {
    sim::Fault fault;
    bool opensFourTwo;
  } cases[] = {{sim::Fault::StatusFail, false}, {sim::Fault::Http500Html, false}, {sim::Fault::NotJson, false},
               {sim::Fault::None, true}};
  // The faults come first and the good answer last, because success opens 4.2 and would change the
  // history that the failed cases are judged by.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    if (c.fault != sim::Fault::None) backend->setFault("user-api/lead-auth/private/api/additional/information", c.fault, 1);
    const int before = requestsTo("additional/information");
    // The busy flag has to be up by the time this call returns. That is what makes the second
    // press below a no-op and keeps the count at one request for each case.
    state().submitFourPointOne(screen);
    state().submitFourPointOne(screen);  // a second press while busy sends nothing
    EXPECT_TRUE(state().isLoading());
    waitIdle();
    EXPECT_EQ(requestsTo("additional/information"), before + 1);
    EXPECT_FALSE(state().isLoading());
    // After a failure the history must still end with the test page. Only the answered submission
    // may move on to 4.2.
    EXPECT_EQ(NavigatorHelper::routingHistory().last() == QStringLiteral("/step_four_point_two"), c.opensFourTwo);
  }
}

TEST_F(StateTest, LeadOfScreenFourTwoFillsTheRequestCopy) {
  login();  // ordinary lead
  ASSERT_TRUE(loadFourTwo());
  const LeadInfoResponseModel::Data& d = state().leadInfoResponseModel().data;
  // The references are taken once and read again after two more logins, since each load fills the
  // same records instead of making new ones.
  const FourPointTwoRequestModel& t = state().fourPointTwoRequestModel();
  EXPECT_EQ(state().receiveCardAt(), 0);
  EXPECT_TRUE(state().daoNumber().isEmpty());
  EXPECT_TRUE(state().isDaoEditable());
  EXPECT_EQ(t.userNameRegisterVexa, kPhone);  // no online-banking user: the phone, not editable
  // The phone stands in when the lead has no online-banking user, and the name is then locked. A
  // lead with a user of its own, as in the second part, leaves it open.
  EXPECT_FALSE(state().shouldEnableUserNameRegisterVexa());
  EXPECT_EQ(t.secretQuestion, QStringLiteral("SQM"));
  EXPECT_EQ(t.receiveAtHomeProvinceCode, d.currentProvinceCode);  // current address of its own
  EXPECT_EQ(t.receiveAtHomeDetail, d.currentAddress);
  EXPECT_EQ(t.receiveAtHomeWardsCode, d.currentWardCode);
  EXPECT_EQ(t.receiveCardBranchCode, QStringLiteral("VN0010001"));
  EXPECT_EQ(t.email, d.email);
  // An unset optional means the question has not been answered, which is different from false. The
  // matching screen index for an open question is -1.
  EXPECT_FALSE(t.isRegisterCard.has_value());
  EXPECT_EQ(state().openOrlentCard(), -1);
  EXPECT_EQ(state().openVirtualCard(), -1);

  login(QStringLiteral("001092012323"));  // every answer on file
  ASSERT_TRUE(loadFourTwo());
  // Index 1 is collection at a branch and 0 is delivery to the home.
  EXPECT_EQ(state().receiveCardAt(), 1);
  EXPECT_EQ(state().daoNumber(), QStringLiteral("DAO001"));  // "19655" stands for the introducer
  EXPECT_EQ(t.daoCode, QStringLiteral("DAO001"));
  EXPECT_EQ(state().daoName(), QStringLiteral("Trần Thị Bích Ngọc"));
  EXPECT_EQ(t.userNameRegisterVexa, QStringLiteral("huong.nguyen92"));
  EXPECT_TRUE(state().shouldEnableUserNameRegisterVexa());
  EXPECT_EQ(t.secretQuestion, QStringLiteral("SQS"));
  EXPECT_EQ(t.answerQuestion, QStringLiteral("Trường Tiểu học Kim Đồng"));
  EXPECT_EQ(t.receiveAtHomeProvinceCode, d.residentialProvinceCode);  // same address: the permanent one
  EXPECT_EQ(t.receiveAtHomeDetail, d.residentialAddress);
  // The lead's "yes" to a card is asked again: the premium card's tier choice starts at the
  // standard tier with the question open.
  EXPECT_EQ(state().openOrlentCard(), -1);
  EXPECT_EQ(state().openVirtualCard(), 0);
  EXPECT_EQ(t.isRegisterCard, std::optional<bool>(true));
  EXPECT_EQ(t.isRegisterCardVirtual, std::optional<bool>(true));

  login(QStringLiteral("001092012333"));  // nothing on file
  ASSERT_TRUE(loadFourTwo());
  EXPECT_EQ(t.secretQuestion, QStringLiteral("SQM"));  // "" on file
  EXPECT_TRUE(t.receiveCardBranchCode.isEmpty());
}

TEST_F(StateTest, AttributionNetworkLocksTheReferrer) {
  const std::pair<const char*, bool> cases[] = {{"RIO", false}, {"Accesstrade", false}, {"Main_Dinos", false},
                                                {"rio", true}, {nullptr, true}};
  login();
  for (const auto& [network, editable] : cases) {
    SCOPED_TRACE(network ? network : "unset");
    AppConfig::Values values;
    values.env = QStringLiteral("dev");
    if (network) values.adjustNetworkName = QString::fromLatin1(network);
    AppConfig::instance().setConfig(values);
    // The network name is read when the lead is loaded, so a change of configuration shows in
    // isDaoEditable() only after another load.
    state().loadLeadInfo42(page());
    ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo42Loaded(); }));
    EXPECT_EQ(state().isDaoEditable(), editable);
  }
}

TEST_F(StateTest, CardTiers) {
  struct Case {
    const char* pid;
    bool premium;
    QStringList shownAtTier0;
    const char* cardRegister;
    std::optional<bool> isRegisterCard;
  } cases[] = {
      {"001092012343", true, {"ORLENT"}, "ORLENT", std::nullopt},
      {"001092012353", false, {"ORLENT"}, "ORLENT", std::nullopt},
      {"001092012373", false, {"ORLENT", "VISA_DEBIT"}, "ORLENT", std::nullopt},
      {"001092012383", false, {}, "", false},
      {"001092012393", true, {}, "", false},  // only the premium card: the standard tier offers none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pid);
    // The order matters: the shared state is reset first, then the old widget tree is destroyed
    // and a new one built. The navigator pointer has to be fetched again after that, as the old
    // one belonged to the tree just destroyed.
    ekycResetForTests();  // hasGmcCard and isCardsLoaded are never cleared: a fresh state each time
    root.reset();
    ekycMain([this](QWidget* r) { root.reset(r); });
    nav = Navigator::root();
    configure(QStringLiteral(R"({"env":"dev"})"));
    login(QString::fromLatin1(c.pid));
    ASSERT_TRUE(loadFourTwo());
    EXPECT_TRUE(state().isCardsLoaded());
    EXPECT_EQ(state().hasGmcCard(), c.premium);
    EXPECT_EQ(state().selectedIndexOpenOrlentOrCorvane(), 0);
    EXPECT_EQ(types(state().shownCards()), c.shownAtTier0);
    EXPECT_EQ(state().fourPointTwoRequestModel().cardRegister, QLatin1String(c.cardRegister));
    // When the tier has no card to offer, the answer becomes a firm false. With a card on offer it
    // stays unset for these leads, so the customer is still asked.
    EXPECT_EQ(state().fourPointTwoRequestModel().isRegisterCard, c.isRegisterCard);
    EXPECT_EQ(state().openOrlentCard(), -1);
    // The virtual-card question goes with an offered card.
    EXPECT_EQ(state().isVirtualCardAllowed(), !c.shownAtTier0.isEmpty());
  }
}

TEST_F(StateTest, ChoosingTheTierOffersItsCard) {
  login();
  ASSERT_TRUE(loadFourTwo());
  // For this customer the catalogue also holds VISA_DEBIT, yet the standard tier shows ORLENT
  // alone. The customer without the premium card, in the test of the tiers above, is shown both.
  EXPECT_EQ(types(state().allCards()), (QStringList{"ORLENT", "VISA_DEBIT", "GMC"}));
  // Set to collection at a branch beforehand, so that the change to 0 below can be seen to come
  // from choosing the premium tier.
  state().setReceiveCardAt(1);
  for (int round = 0; round < 2; ++round) {  // a second tap on the same half repeats the settings
    state().setSelectedIndexOpenOrlentOrCorvane(1);
    EXPECT_EQ(types(state().shownCards()), QStringList{"GMC"});
    EXPECT_EQ(state().fourPointTwoRequestModel().cardRegister, QStringLiteral("GMC"));
    EXPECT_EQ(state().fourPointTwoRequestModel().isRegisterCard, std::optional<bool>(true));
    EXPECT_EQ(state().fourPointTwoRequestModel().isReceiveAtHome, std::optional<bool>(true));
    EXPECT_EQ(state().receiveCardAt(), 0);
    // Choosing the premium tier answers the open-card question with yes (0) by itself, and also
    // sets home delivery and the card type.
    EXPECT_EQ(state().openOrlentCard(), 0);
    EXPECT_TRUE(state().isPremiumChosen());
  }
  state().setSelectedIndexOpenOrlentOrCorvane(0);
  EXPECT_EQ(types(state().shownCards()), QStringList{"ORLENT"});
  // Going back to the standard tier withdraws the yes that the premium tier had given, so the
  // customer must answer for the standard card.
  EXPECT_EQ(state().openOrlentCard(), -1);
  state().setSelectedIndexOpenOrlentOrCorvane(5);  // no such tier: nothing offered
  EXPECT_TRUE(state().shownCards().isEmpty());
  // An index outside the tiers is stored as given and matches no card, so the list is empty and
  // not left over from the tier before.
  EXPECT_EQ(state().selectedIndexOpenOrlentOrCorvane(), 5);
}

TEST_F(StateTest, ThePremiumTierGoesWithTheCatalogueOfTheLastAnswer) {
  login();  // the three cards, the premium one among them
  ASSERT_TRUE(loadFourTwo());
  state().setSelectedIndexOpenOrlentOrCorvane(1);
  ASSERT_TRUE(state().isPremiumChosen());
  // Another customer of the same run, whose catalogue holds no premium card.
  login(QStringLiteral("001092012373"));
  ASSERT_TRUE(loadFourTwo());
  EXPECT_EQ(types(state().shownCards()), (QStringList{"ORLENT", "VISA_DEBIT"}));
  EXPECT_FALSE(state().hasGmcCard());
  EXPECT_FALSE(state().isPremiumChosen());
}

TEST_F(StateTest, ReferrerLookup) {
  login();
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  struct Case {
    const char* code;
    bool asked;
    const char* name;
    const char* error;
  } cases[] = {{"DAO001", true, "Trần Thị Bích Ngọc", ""}, {"DAO999", true, "", "Mã DAO Không chính xác"},
               {"A1B2", true, "", "Mã DAO Không chính xác"}, {"ABC", false, "", ""}, {"ABCDEFG", false, "", ""},
               {"", false, "", ""}};
  // Only codes of a fitting length are looked up: "A1B2" with 4 and "DAO001" with 6 characters are
  // asked for, while 3 and 7 send nothing. A code that is not looked up still goes into the
  // request copy, with neither a name nor an error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int before = requestsTo("daoInfo");
    state().setDaoNumber(QString::fromLatin1(c.code));
    state().getDAO(screen);
    // The code reaching the request copy marks the end of both ways, with and without a request.
    // Waiting for a name or an error would never end for "ABC".
    ASSERT_TRUE(pumpUntil([&] { return state().fourPointTwoRequestModel().daoCode == QLatin1String(c.code); }));
    settle();
    EXPECT_EQ(requestsTo("daoInfo") - before, c.asked ? 1 : 0);
    EXPECT_EQ(state().daoName(), QString::fromUtf8(c.name));
    EXPECT_EQ(state().daoError(), QString::fromUtf8(c.error));
  }
  // A failed lookup leaves the code out of the request and both texts empty.
  state().setDaoNumber(QStringLiteral("DAO001"));
  backend->setFault("user-api/lead-auth/private/api/daoInfo", sim::Fault::Http500Html, 1);
  state().getDAO(screen);
  // A failed lookup leaves both texts empty, the same as before the call, so the log entry is the
  // sign that the answer has been dealt with.
  ASSERT_TRUE(pumpUntil([&] { return log.anyStartsWith(QStringLiteral("Referrer lookup failed")); }));
  settle();
  EXPECT_TRUE(state().daoName().isEmpty());
  EXPECT_TRUE(state().daoError().isEmpty());
  EXPECT_EQ(state().fourPointTwoRequestModel().daoCode, QString());
}

TEST_F(StateTest, ALookupAnsweredAfterTheCodeChangedNamesNobody) {
  login();
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  // Counts the answers to lookups that have been logged; each match adds the bool as 1. This lets
  // the test wait for an answer that must leave no trace in the state.
  auto answered = [&] {
    int n = 0;
    for (const QString& e : log.entries()) n += e.startsWith(QStringLiteral("API_RESPONSE: ")) && e.contains("daoInfo");
    return n;
  };
  backend->setStallMs(600);
  struct Case {
    const char* next;  // the code typed while the lookup of "DAO001" is slow
    bool lookedUp;     // and looked up at once
    const char* name;
  } cases[] = {{"DAO9", false, ""}, {"19655", true, "Phòng Kinh doanh Số"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    const int before = answered();
    backend->setFault("user-api/lead-auth/private/api/daoInfo", sim::Fault::StallBeforeHeaders, 1);
    // The order is the point: the code is changed while the lookup of "DAO001" is still
    // unanswered. When that answer comes, its name must not be shown beside a different code.
    state().setDaoNumber(QStringLiteral("DAO001"));
    state().getDAO(screen);
    state().setDaoNumber(QString::fromLatin1(c.next));
    // Only the first lookup is stalled, so the second can be answered before it. The late answer
    // for "DAO001" must then leave the newer name standing.
    if (c.lookedUp) state().getDAO(screen);
    // The stale answer has to be in before anything is checked. For "19655" that means two
    // answers, for "DAO9" one; a shorter wait would pass before the late answer could do harm.
    ASSERT_TRUE(pumpUntil([&] { return answered() == before + (c.lookedUp ? 2 : 1); }));
    settle();
    EXPECT_EQ(state().daoName(), QString::fromUtf8(c.name));
    EXPECT_TRUE(state().daoError().isEmpty());
  }
}

TEST_F(StateTest, NoCardOnOfferAsksForNoCardDetails) {
  login();
  // The catalogue answers with no card; the person had said "Có" while it was on its way.
  backend->setFault("user-api/lead-auth/private/api/cardInfo", sim::Fault::StatusFail, 1);
  // A refused catalogue counts as loaded with no cards in it, not as a failed load, so the page
  // remains usable.
  ASSERT_TRUE(loadFourTwo());
  ASSERT_TRUE(state().isCardsLoaded());
  ASSERT_TRUE(state().shownCards().isEmpty());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  FourPointTwoRequestModel& t = state().fourPointTwoRequestModel();
  // The answer and the home address are emptied, and yes with home delivery is set. With a card on
  // offer each gap would be an error, so a pass shows that these checks depend on the offer.
  t.answerQuestion.clear();
  t.receiveAtHomeProvinceCode.clear();
  state().setOpenOrlentCard(0);
  state().setReceiveCardAt(0);
  toasts.clear();
  EXPECT_TRUE(state().validateFourPointTwo(screen));
  EXPECT_TRUE(toasts.empty());
  EXPECT_EQ(state().answerError(), QString());
  EXPECT_EQ(state().errorVirtualCard(), QString());
  EXPECT_EQ(state().errCardRegister(), QString());
  EXPECT_FALSE(state().isReceiveAtCurrentAddressProvinceError());
  // What is sent says no card.
  EXPECT_EQ(state().fourPointTwoRequest().isRegisterCard, std::optional<bool>(false));
  EXPECT_EQ(state().fourPointTwoRequest().cardRegister, QString());
}

TEST_F(StateTest, FourTwoValidationOrderAndTexts) {
  login(QStringLiteral("001092012373"));  // two standard cards
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  FourPointTwoRequestModel& t = state().fourPointTwoRequestModel();
  state().setOpenOrlentCard(1);
  // The filled form has to pass first. Only then does a refusal in the table below prove something
  // about the single change made there.
  EXPECT_TRUE(state().validateFourPointTwo(screen));
  EXPECT_TRUE(toasts.empty());

  struct Case {
    const char* name;
    std::function<void()> change;
    std::function<void()> check;
  } cases[] = {
      {"user name empty", [&] { t.userNameRegisterVexa.clear(); },
       [&] { EXPECT_EQ(state().userNameError(), N::kUserNameEmpty); }},
      {"user name of 5", [&] { t.userNameRegisterVexa = "abcde"; },
       [&] { EXPECT_EQ(state().userNameError(), N::kUserNameMalformed); }},
      {"user name with a blank", [&] { t.userNameRegisterVexa = "huong nguyen"; },
       [&] { EXPECT_EQ(state().userNameError(), N::kUserNameMalformed); }},
      {"e-mail empty", [&] { t.email.clear(); }, [&] { EXPECT_EQ(state().emailError(), N::kEmailEmpty); }},
      {"e-mail upper case", [&] { t.email = "Huong@example.com"; },
       [&] { EXPECT_EQ(state().emailError(), N::kEmailMalformed); }},
      {"open-card question unanswered", [&] { state().setOpenOrlentCard(-1); },
       [&] { EXPECT_EQ(state().errCardRegister(), N::kCardQuestionUnanswered); }},
      {"branch empty, no card", [&] { t.receiveCardBranchCode.clear(); },
       [&] { EXPECT_TRUE(state().errorReceiveCardBrannchCode()); }},
      {"virtual card unanswered", [&] { state().setOpenOrlentCard(0); },
       [&] { EXPECT_EQ(state().errorVirtualCard(), N::kVirtualCardUnanswered); }},
      {"answer empty", [&] {
         // The card is wanted and the virtual-card question is answered, so the empty answer is
         // the one gap left, and the check can demand that the other error stays empty.
         state().setOpenOrlentCard(0);
         state().setOpenVirtualCard(1);
         t.answerQuestion.clear();
       },
       [&] {
         EXPECT_EQ(state().answerError(), N::kAnswerEmpty);
         EXPECT_TRUE(state().errorVirtualCard().isEmpty());
       }},
      {"home address empty", [&] {
         // All four parts of the home address are emptied at once. Validation has to mark each of
         // them and not stop at the first gap.
         state().setOpenOrlentCard(0);
         state().setOpenVirtualCard(0);
         state().setReceiveCardAt(0);
         t.receiveAtHomeProvinceCode.clear();
         t.receiveAtHomeDistrictCode.clear();
         t.receiveAtHomeWardsCode.clear();
         t.receiveAtHomeDetail.clear();
       },
       [&] {
         EXPECT_TRUE(state().isReceiveAtCurrentAddressProvinceError());
         EXPECT_TRUE(state().isReceiveAtCurrentAddressDistrictError());
         EXPECT_TRUE(state().isReceiveAtCurrentAddressWardError());
         EXPECT_TRUE(state().isReceiveAtCurrentAddressAddressError());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lead is loaded again for every row, so neither changed values nor error marks from the
    // row before reach this one.
    login(QStringLiteral("001092012373"));
    ASSERT_TRUE(loadFourTwo());
    fillValidFourTwo();
    state().setOpenOrlentCard(1);
    toasts.clear();
    c.change();
    EXPECT_FALSE(state().validateFourPointTwo(screen));
    c.check();
    // One toast is shown however many fields are wrong; the home address row marks four and still
    // gives one. It is not flagged as an error toast, unlike the one of screen 4.1.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.back().message, N::kFourPointTwoErrors);
    EXPECT_FALSE(toasts.back().error);
  }

  // Delivery at a branch: an empty home address is no error, an empty branch still is.
  login(QStringLiteral("001092012373"));
  ASSERT_TRUE(loadFourTwo());
  fillValidFourTwo();
  state().setOpenOrlentCard(0);
  state().setOpenVirtualCard(1);
  state().setReceiveCardAt(1);
  t.receiveAtHomeDetail.clear();
  t.receiveAtHomeProvinceCode.clear();
  // The mark is cleared beforehand, so finding it still clear afterwards shows that validation did
  // not set it for an address nobody will deliver to.
  state().setIsReceiveAtCurrentAddressAddressError(false);
  EXPECT_TRUE(state().validateFourPointTwo(screen));
  EXPECT_FALSE(state().isReceiveAtCurrentAddressAddressError());
  // The branch is needed whenever delivery is not to the home, just as it is needed when no card
  // is wanted at all.
  t.receiveCardBranchCode.clear();
  EXPECT_FALSE(state().validateFourPointTwo(screen));
  EXPECT_TRUE(state().errorReceiveCardBrannchCode());
}

TEST_F(StateTest, SeveralCardsWithoutAChoiceAskForOneInADialog) {
  login(QStringLiteral("001092012373"));
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  state().setOpenOrlentCard(0);
  state().setOpenVirtualCard(1);
  state().fourPointTwoRequestModel().isRegisterCard = true;
  // Two cards are on offer and a card is wanted, but none is named. Validation cannot choose for
  // the customer, so it refuses and opens the dialog.
  state().fourPointTwoRequestModel().cardRegister.clear();
  const QStringList history = NavigatorHelper::routingHistory();
  EXPECT_FALSE(state().validateFourPointTwo(screen));
  settle();
  // The button is searched from the root, as the dialog lies above the screen. Its absence after
  // the click shows that the dialog has closed.
  QAbstractButton* ok = root->findChild<QAbstractButton*>(QStringLiteral("alert_dialog_choose_card_button_0"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("Đồng ý"));
  EXPECT_EQ(toasts.back().message, N::kFourPointTwoErrors);
  QTest::mouseClick(ok, Qt::LeftButton);
  settle();
  EXPECT_EQ(root->findChild<QAbstractButton*>(QStringLiteral("alert_dialog_choose_card_button_0")), nullptr);
  EXPECT_EQ(NavigatorHelper::routingHistory(), history);  // closing the dialog keeps the screen's entry
  EXPECT_EQ(page(), screen);
}

TEST_F(StateTest, FourTwoBodyBlanksWhatANoCardChoiceLeavesOut) {
  login();
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  // The code is only set and never looked up here, yet it appears in the body as "daoCode".
  state().setDaoNumber(QStringLiteral("DAO001"));
  state().setOpenOrlentCard(1);
  // The false in the request copy is what blanks the card fields in the body. The next test leaves
  // the same field unset, and nothing is blanked there.
  state().fourPointTwoRequestModel().isRegisterCard = false;
  state().submitFourPointTwo(screen);
  waitIdle();
  const auto sent = lastTo("stepFourSubmit");
  ASSERT_TRUE(sent);
  // Compared as text, so key order counts. The address entered by the customer goes out as
  // "emailRegisterVexa" while "email" is blank. The branch stays even without a card, and its
  // name, address, province and district accompany the code that was set.
  EXPECT_EQ(sent->body,
            R"({"answerQuestion":"","cardRegister":"","daoCode":"DAO001","email":"",)"
            R"("emailRegisterVexa":"huong.nguyen@example.com","isReceiveAtHome":false,"isRegisterCard":false,)"
            R"("isRegisterCardVirtual":false,"receiveAtHomeDetail":"","receiveAtHomeDistrict":"",)"
            R"("receiveAtHomeDistrictCode":"","receiveAtHomeProvince":"","receiveAtHomeProvinceCode":"",)"
            R"("receiveAtHomeWards":"","receiveAtHomeWardsCode":"","receiveCardBranchCode":"VN0010001",)"
            R"("secretQuestion":"","userNameRegisterVexa":"0912345678",)"
            R"("receiveCardBranchAddress":"198 Trần Quang Khải, Phường Trúc Bạch, Quận Ba Đình, Hà Nội",)"
            R"("receiveCardBranchProvince":"Thành phố Hà Nội","receiveCardBranchProvinceCode":"01",)"
            R"("receiveCardBranchDistrict":"Quận Ba Đình","receiveCardBranchDistrictCode":"001",)"
            R"("receiveCardBranchName":"Chi nhánh Ba Đình"})");
  EXPECT_EQ(eventsNamed("REGISTER_eKYC_VAS"),
            (std::vector<SeenEvent>{{"REGISTER_eKYC_VAS", {{"card_active", "No"}}},
                                    {"REGISTER_eKYC_VAS_INSIDER", {{"IDC_issue", "No"}}}}));
  // The copy itself keeps what the customer entered.
  EXPECT_EQ(state().fourPointTwoRequestModel().email, QStringLiteral("huong.nguyen@example.com"));
  // The blanking is done on the object that is sent. If it touched the copy, a customer returning
  // from the confirm page would find the answers gone.
  EXPECT_FALSE(state().fourPointTwoRequestModel().secretQuestion.isEmpty());
  // An ordinary customer gets the ordinary confirm page, as an unnamed page.
  EXPECT_NE(qobject_cast<EKycStepFourConfirm*>(page()), nullptr);
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), kScreen);
}

TEST_F(StateTest, FourTwoWithTheCardQuestionUnsetSendsYesAndKeepsEverything) {
  login();
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  state().setOpenOrlentCard(0);
  state().setOpenVirtualCard(0);
  // Back to no answer at all: this must reach the body as null, not as false, and must not trigger
  // the blanking.
  state().fourPointTwoRequestModel().isRegisterCard.reset();
  state().fourPointTwoRequestModel().isRegisterCardVirtual = true;
  state().submitFourPointTwo(screen);
  waitIdle();
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(lastTo("stepFourSubmit")->body)).object();
  EXPECT_TRUE(body.value("isRegisterCard").isNull());
  EXPECT_EQ(body.value("isRegisterCardVirtual"), QJsonValue(true));  // the standard tier allows one
  EXPECT_EQ(body.value("cardRegister").toString(), QStringLiteral("ORLENT"));
  EXPECT_EQ(body.value("answerQuestion").toString(), QStringLiteral("Nguyễn Thị Lan"));
  EXPECT_FALSE(body.value("receiveAtHomeDetail").toString().isEmpty());
  // Anything but a firm no is reported as "Yes", so an unset answer counts as yes in the event.
  EXPECT_EQ(eventsNamed("REGISTER_eKYC_VAS").front(), (SeenEvent{"REGISTER_eKYC_VAS", {{"card_active", "Yes"}}}));
}

TEST_F(StateTest, PremiumTierWithoutVirtualPremiumCardSendsNoVirtualCard) {
  login(QStringLiteral("001092012393"));  // only the premium card, no virtual premium card
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  state().setSelectedIndexOpenOrlentOrCorvane(1);
  EXPECT_FALSE(state().isVirtualCardAllowed());
  state().fourPointTwoRequestModel().isRegisterCardVirtual = true;  // an answer from an earlier visit
  // value_or(true) makes an unset value fail too: the request has to carry an explicit false in
  // place of the true left in the copy.
  EXPECT_FALSE(state().fourPointTwoRequest().isRegisterCardVirtual.value_or(true));
  // The open-card answer unset, as a later load of the lead leaves it: the premium tier opens its
  // card without that question.
  state().setOpenOrlentCard(-1);
  ASSERT_FALSE(state().isOpenCardQuestionShown());
  // Neither hidden question blocks the customer.
  state().submitFourPointTwo(screen);
  waitIdle();
  EXPECT_TRUE(state().errorVirtualCard().isEmpty());
  EXPECT_TRUE(state().errCardRegister().isEmpty());
  ASSERT_EQ(requestsTo("stepFourSubmit"), 1);
}

TEST_F(StateTest, TeenCustomerGetsTheReducedConfirmPage) {
  login(QStringLiteral("001092012347"));  // "15-18"
  ASSERT_TRUE(loadFourTwo());
  EXPECT_TRUE(state().isTeenCustomer());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  state().setOpenOrlentCard(1);
  state().submitFourPointTwo(screen);
  waitIdle();
  // The age group from the lead chooses the confirm page. An ordinary customer gets
  // EKycStepFourConfirm for the same submission.
  EXPECT_NE(qobject_cast<EKycStepFourConfirm1518*>(page()), nullptr);
}

TEST_F(StateTest, FourTwoSubmitEndsIdleAndStaysOnFailure) {
  login();
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  state().setOpenOrlentCard(1);
  // Each round uses the same filled form again, so a failure must leave the copy valid and the
  // notifier idle. Three requests at the end show that no round was blocked by the one before.
  for (sim::Fault fault : {sim::Fault::StatusFail, sim::Fault::Http500Html, sim::Fault::NotUtf8}) {
    backend->setFault("user-api/lead-auth/private/api/stepFourSubmit", fault, 1);
    state().submitFourPointTwo(screen);
    waitIdle();
    EXPECT_EQ(page(), screen);
  }
  EXPECT_EQ(requestsTo("stepFourSubmit"), 3);
}

TEST_F(StateTest, ASendAnsweredWithNoReadableBodyIsReportedToThePerson) {
  login();
  // Both leads are loaded because the table below submits both halves, and each is validated
  // before it is sent.
  ASSERT_TRUE(loadFourOne());
  ASSERT_TRUE(loadFourTwo());
  QWidget* screen = openScreen();
  fillValidFourTwo();
  state().setOpenOrlentCard(1);
  struct Case {
    const char* path;
    std::function<void()> send;
  } cases[] = {
      {"user-api/lead-auth/private/api/additional/information", [&] { state().submitFourPointOne(screen); }},
      {"user-api/lead-auth/private/api/stepFourSubmit", [&] { state().submitFourPointTwo(screen); }},
      {"user-api/lead-auth/private/api/registerOTP", [&] { state().registerOTPFinalStep(screen); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (sim::Fault fault : {sim::Fault::Http500Html, sim::Fault::StatusFail}) {
      toasts.clear();
      backend->setFault(c.path, fault, 1);
      c.send();
      waitIdle();
      EXPECT_EQ(page(), screen);
      int reported = 0;
      // Counts only the general failure text. A refusal that brings its own wording must give 0
      // here, or the person would see two messages for one failure, while the toast list as a
      // whole must not be empty.
      for (const SeenToast& t : toasts) reported += t.message == N::kLoadFailed;
      // A refusal the back end worded is shown by the client already; a broken answer is not.
      EXPECT_EQ(reported, fault == sim::Fault::Http500Html ? 1 : 0);
      EXPECT_FALSE(toasts.empty());
    }
  }
}

TEST_F(StateTest, FinalCodeRequest) {
  login();
  ASSERT_TRUE(loadFourTwo());
  QWidget* confirm = new EKycStepFourConfirm;
  nav->push(confirm);
  settle();
  const QStringList history = NavigatorHelper::routingHistory();

  // "FAIL": the page stays and the button works again; so after an HTTP failure.
  for (sim::Fault fault : {sim::Fault::StatusFail, sim::Fault::Http500Html}) {
    backend->setFault("user-api/lead-auth/private/api/registerOTP", fault, 1);
    state().registerOTPFinalStep(confirm);
    // This request has its own busy flag, separate from isLoading(). It is up as soon as the call
    // returns, so the second press sends nothing: four presses over two rounds make two requests.
    EXPECT_TRUE(state().isRegisteringOtp());
    state().registerOTPFinalStep(confirm);  // a second press while busy
    waitIdle();
    EXPECT_FALSE(state().isRegisteringOtp());
    EXPECT_EQ(page(), confirm);
  }
  EXPECT_EQ(requestsTo("registerOTP"), 2);

  state().registerOTPFinalStep(confirm);
  waitIdle();
  // A good answer leaves its token in the session object and not in the notifier; the page for the
  // code opens after that.
  const QString token = OnboardingSession::instance().sessionToConfirmed();
  EXPECT_TRUE(token.startsWith(QStringLiteral("sim-final"))) << token.toStdString();
  EXPECT_NE(qobject_cast<EKycOtp*>(page()), nullptr);
  // The confirm page was pushed without a name, so the code page's entry follows directly on the
  // history taken before.
  EXPECT_EQ(NavigatorHelper::routingHistory(), history + QStringList{"/otp_step_four"});
  EXPECT_TRUE(log.contains(QStringLiteral("Push to the next screen with Args: /otp_step_four")));
}

TEST_F(StateTest, SuccessEvents) {
  struct Case {
    const char* name;
    const char* dao;
    bool lookedUp;
    const char* account;
    const char* finalEvent;
    QString daoName;  // sent as "test_daoName" with the test event, as the lookup gave it
  } cases[] = {
      {"no referrer", "", false, "0912345678", "REGISTER_eKYC_SUCCESS", {}},
      {"referrer found", "DAO001", true, "686868", "REGISTER_eKYC_SUCCESS_TEST", QStringLiteral("Trần Thị Bích Ngọc")},
      {"referrer not found", "DAO999", true, "", "REGISTER_eKYC_SUCCESS", {}},
      // The name is judged with its blanks trimmed, against the three texts exactly as written.
      {"blanks only", "DAO100", true, "", "REGISTER_eKYC_SUCCESS", {}},
      {"wrong code text in blanks", "DAO101", true, "", "REGISTER_eKYC_SUCCESS", {}},
      {"not recorded text after a blank", "DAO102", true, "", "REGISTER_eKYC_SUCCESS", {}},
      {"invalid text before blanks", "DAO103", true, "", "REGISTER_eKYC_SUCCESS", {}},
      {"name in blanks", "DAO104", true, "", "REGISTER_eKYC_SUCCESS_TEST", QStringLiteral(" Nguyễn Văn An ")},
      {"wrong code text with a capital", "DAO105", true, "", "REGISTER_eKYC_SUCCESS_TEST",
       QStringLiteral("Mã DAO Không chính xác")},
  };
  login();
  QWidget* screen = openScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.events.clear();
    state().setDaoNumber(QString::fromLatin1(c.dao));
    if (c.lookedUp) {
      state().getDAO(screen);
      // A lookup ends with either a name or an error text, so waiting for one of them covers both
      // found and refused codes.
      ASSERT_TRUE(pumpUntil([&] { return !state().daoName().isEmpty() || !state().daoError().isEmpty(); }));
    }
    state().logEventEkycSuccess(screen, QString::fromLatin1(c.account), QStringLiteral("TXN900123"));
    // Two events are expected for every case: the general one first, then one whose name depends
    // on the referrer. The exact count is checked after settling, so that a third would be
    // noticed.
    ASSERT_TRUE(pumpUntil([&] { return host.events.size() >= 2; }));
    settle();
    ASSERT_EQ(host.events.size(), 2u);
    const std::vector<std::pair<QString, QString>> three{
        {"cus_type", "yes"}, {"account_type", N::accountType(QLatin1String(c.account))}, {"transactionid", "TXN900123"}};
    EXPECT_EQ(host.events[0], (SeenEvent{"REGISTER_eKYC_SUCCESS_ALL", three}));
    EXPECT_EQ(host.events[1].name, QLatin1String(c.finalEvent));
    if (QLatin1String(c.finalEvent) == QLatin1String("REGISTER_eKYC_SUCCESS_TEST")) {
      // The test event repeats the three common pairs and adds three about the referrer. The name
      // is sent with its blanks, although it is judged without them.
      auto six = three;
      six.insert(six.end(), {{"test_daoNumber", QString::fromLatin1(c.dao)}, {"test_errorDAO", ""}, {"test_daoName", c.daoName}});
      EXPECT_EQ(host.events[1].pairs, six);
    } else {
      EXPECT_EQ(host.events[1].pairs, three);
    }
  }
  // A failed lead request sends nothing.
  host.events.clear();
  backend->setFault("user-api/lead-auth/private/api/get-lead", sim::Fault::Http500Html, 1);
  state().logEventEkycSuccess(screen, QString(), QString());
  // No event will come, so the log entry is what tells that the failed request has been handled
  // and the empty list means something.
  ASSERT_TRUE(pumpUntil([&] { return log.anyStartsWith(QStringLiteral("Lead data for the success events failed")); }));
  settle();
  EXPECT_TRUE(host.events.empty());
}

TEST_F(StateTest, KnownCustomerIsNoNewCustomerInTheSuccessEvents) {
  login(QStringLiteral("001092012399"));  // known to the bank
  QWidget* screen = openScreen();
  state().logEventEkycSuccess(screen, QString(), QString());
  ASSERT_TRUE(pumpUntil([&] { return host.events.size() >= 2; }));
  // The lead marks this person as known to the bank, which turns the value to "no". The empty
  // account number in the same call gives "esothuong".
  EXPECT_EQ(host.events[0].pairs[0], (std::pair<QString, QString>{"cus_type", "no"}));
  EXPECT_EQ(host.events[0].pairs[1], (std::pair<QString, QString>{"account_type", "esothuong"}));
}

TEST_F(StateTest, NothingLoadedReadsEmptyValues) {
  // Opened directly, or after failed loads: every record exists, empty.
  login();
  backend->setFault("user-api/lead-auth/private/api/leadInfo", sim::Fault::Http500Html, 1);
  state().loadLeadInfo42(page());
  // The card catalogue is asked for even when the lead fails, so the wait covers both the failed
  // lead and the card request.
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo42Failed() && requestsTo("cardInfo") == 1; }));
  EXPECT_FALSE(state().isLeadInfo42Loaded());
  EXPECT_FALSE(state().isTeenCustomer());
  EXPECT_TRUE(state().leadInfoResponseModel().data.accountNumber.isEmpty());
  EXPECT_FALSE(state().isPhysicalCardAllowed());
  // With every field empty the form must be refused, and both the check and the built request must
  // cope with records that were never filled.
  EXPECT_FALSE(state().validateFourPointTwo(page()));
  EXPECT_EQ(state().fourPointTwoRequest().secretQuestion, QString());
}

// A back end that writes its amounts, codes and flags unquoted ("onlineFeeAmount": 1100000,
// "currentProvinceCode": 79, "isEtb": true): every load of step four reads them as the texts
// they stand for, instead of failing with a "Thử lại" that fails every time.
TEST_F(StateTest, AnswersWithNumbersWhereTextsAreExpectedStillLoad) {
  login(QStringLiteral("001092012323"));  // every answer on file, the referrer looked up
  // No count is given for these faults, unlike the single faults elsewhere, as one load asks the
  // province path more than once.
  for (const char* path : {"user-api/lead-auth/private/api/get-lead", "user-api/lead-auth/private/api/leadInfo",
                           "user-api/static/province/find-all", "user-api/lead-auth/private/api/cardInfo",
                           "user-api/lead-auth/private/api/daoInfo"})
    backend->setFault(path, sim::Fault::NumberTexts);
  ASSERT_TRUE(loadFourOne());
  EXPECT_EQ(state().leadInfoResponseModel41().data.gender, QStringLiteral("0"));
  // The id is held as text, and turning it back into a number above 0 shows that the digits came
  // through whole.
  EXPECT_EQ(state().leadInfoResponseModel41().requestId.toLongLong() > 0, true);
  ASSERT_TRUE(loadFourTwo());
  EXPECT_FALSE(state().isCardsFailed());
  const LeadInfoResponseModel::Data& d = state().leadInfoResponseModel().data;
  EXPECT_EQ(d.onlineFeeAmount, QStringLiteral("0"));
  // JSON has no number with a leading zero, so a code like "01" must arrive with its zero kept; as
  // "1" it would match no province.
  EXPECT_EQ(state().fourPointTwoRequestModel().receiveAtHomeProvinceCode, QStringLiteral("01"));
  EXPECT_EQ(state().daoName(), QStringLiteral("Trần Thị Bích Ngọc"));
  // The branch catalogue's numeric codes ("79") come as their texts: Hồ Chí Minh City is found.
  const auto& provinces = state().provinceInfosHasBrannch();
  EXPECT_TRUE(std::any_of(provinces.cbegin(), provinces.cend(),
                          [](const ProvinceInfos& p) { return p.provinceCode == QLatin1String("79"); }));
}

}  // namespace
}  // namespace stepfourtest
