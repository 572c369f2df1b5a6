#include "step_four/pages_fixture.h"

#include <QComboBox>
#include <QLineEdit>

#include "apis/step_four_api.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_edit_text.h"
#include "components/ekyc_palette.h"
#include "components/progress_indicator.h"
#include "helpers/app_config.h"
#include "step_four/components/card_body/ekyc_card_body.h"
#include "step_four/components/checked_buttons/ekyc_checked_buttons.h"
#include "step_four/components/ecorvane_buttons/ekyc_ecorvane_buttons.h"
#include "step_four/components/ecorvane_info/ekyc_corvane_info.h"
#include "step_four/components/ekyc_step_four_account_info.h"
#include "step_four/components/ekyc_step_four_title_content_with_dot.h"
#include "step_four/components/multiple_cards/ekyc_multiple_cards.h"
#include "step_four/components/searchable_list/ekyc_searchable_list.h"
#include "step_four/components/secret_questions/ekyc_secret_questions.h"
#include "step_four/ekyc_step_four_point_two.h"
#include "support/label_lines.h"

using namespace stepfourtwo;

namespace {

using Screen = EKycStepFourPointTwo;

class PointTwoScreen : public PageTest {
 protected:
  Screen* openLoaded(const QString& pid = kOrdinary, const QString& phone = kPhone) {
    login(pid, phone);
    screen = open<Screen>(QStringLiteral("/step_four_point_two"));
    EXPECT_NE(screen, nullptr);
    EXPECT_TRUE(waitLoaded());
    return screen;
  }
  bool waitLoaded() {
    const bool ok = pumpUntil([&] {
      return state().isLeadInfo42Loaded() && state().isCardsLoaded() && !pendingDao() && !LoadingOverlay::isShown();
    });
    settle();
    return ok;
  }
  // The blocks of the card part as a person sees them, top to bottom.
  QString cardPart() {
    QStringList out;
    auto mark = [&](const char* name, const char* word) {
      if (visible(QLatin1String(name))) out << QLatin1String(word);
    };
    mark("ecorvane_buttons", "toggle");
    mark("corvane_information", "premium-info");
    mark("step_four_two_premium_card_title", "premium-title");
    mark("step_four_two_open_card", "open-card");
    mark("step_four_two_name_on_card", "name");
    if (auto* single = find<QLabel>(QStringLiteral("single_card_name"))) out << QStringLiteral("single:") + single->text();
    if (auto* list = find<EKycMultipleCards>(QStringLiteral("multiple_cards")))
      out << QStringLiteral("list:") + QString::number(list->selectedIndex());
    mark("open_virtual_card", "virtual");
    switch (screen->layoutKind()) {
      case Screen::Layout::BranchOnly: out << QStringLiteral("branch-only"); break;
      case Screen::Layout::CardAtHome: out << QStringLiteral("at-home"); break;
      case Screen::Layout::CardAtBranch: out << QStringLiteral("at-branch"); break;
    }
    return out.join(QLatin1Char(' '));
  }
  void pick(const QString& group, int option) { tap(group + QStringLiteral("_option_") + QString::number(option)); }
  // Two taps before the page has redrawn, as a quick double tap gives them.
  void doubleTap(const QString& name) {
    auto* button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->click();
    button->click();
    settle();
  }
  FourPointTwoRequestModel& request() { return state().fourPointTwoRequestModel(); }

  QPointer<Screen> screen;
};

// One customer of the simulated back end and what the page shows after each tap.
struct Step {
  const char* tap;  // object name of what is tapped, "" for the page as loaded
  const char* cardPart;
  const char* cardRegister;
};
struct CardCase {
  const char* name;
  const char* pid;
  std::vector<Step> steps;
};
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

const CardCase kCardCases[] = {
    // The full catalogue: the premium card is offered through the tier.
    {"FullCatalogue",
     "001092012343",
     {{"", "toggle open-card name single:Thẻ ghi nợ nội địa Orlent virtual branch-only", "ORLENT"},
      {"ecorvane_button_corvane",
       "toggle premium-info premium-title name single:Thẻ ghi nợ Corvane Platinum virtual at-home", "GMC"},
      {"ecorvane_button_orlent", "toggle open-card name single:Thẻ ghi nợ nội địa Orlent virtual branch-only", "ORLENT"},
      {"open_card_option_0", "toggle open-card name single:Thẻ ghi nợ nội địa Orlent virtual at-home", "ORLENT"},
      {"delivery_option_1", "toggle open-card name single:Thẻ ghi nợ nội địa Orlent virtual at-branch", "ORLENT"},
      {"open_card_option_1", "toggle open-card branch-only", ""}}},
    // One card: "Có" sets it, "Không" empties it.
    {"OneCard",
     "001092012353",
     {{"", "open-card name single:Thẻ ghi nợ nội địa Orlent virtual branch-only", "ORLENT"},
      {"open_card_option_1", "open-card branch-only", ""},
      {"open_card_option_0", "open-card name single:Thẻ ghi nợ nội địa Orlent virtual at-home", "ORLENT"}}},
    // Two standard cards: the list is there before the answer, the first card picked.
    {"TwoCards",
     "001092012373",
     {{"", "open-card name list:0 virtual branch-only", "ORLENT"},
      {"multiple_cards_item_1", "open-card name list:1 virtual branch-only", "VISA_DEBIT"},
      {"open_card_option_0", "open-card name list:1 virtual at-home", "VISA_DEBIT"},
      {"open_card_option_1", "open-card branch-only", "VISA_DEBIT"}}},
    // No card and no physical card allowed: only the account branch.
    {"NoCard", "001092012383", {{"", "branch-only", ""}}},
    // Only the premium card: the standard tier offers nothing, the premium tier no virtual card.
    {"PremiumOnly",
     "001092012393",
     {{"", "toggle branch-only", ""},
      {"ecorvane_button_corvane", "toggle premium-info premium-title name single:Thẻ ghi nợ Corvane Platinum at-home",
       "GMC"}}},
};

class CardPart : public PointTwoScreen, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardPart, FollowsTheCatalogueTheTierAndTheAnswers) {
  const CardCase& c = GetParam();
  ASSERT_TRUE(openLoaded(QString::fromLatin1(c.pid)));
  int n = 0;
  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.tap);
    if (*step.tap) {
      ASSERT_NO_FATAL_FAILURE(tap(QString::fromLatin1(step.tap)));
    }
    EXPECT_EQ(cardPart(), QString::fromUtf8(step.cardPart));
    EXPECT_EQ(request().cardRegister, QString::fromLatin1(step.cardRegister));
    QWidget* content = screen->findChild<QWidget*>(QStringLiteral("step_four_two_content"));
    // Every text whole; a card name that fits the page on its one line.
    EXPECT_EQ(cutWrappingLabels(content), "");
    if (auto* name = find<QLabel>(QStringLiteral("single_card_name"))) {
      EXPECT_TRUE(isOneLine(name)) << name->text().toStdString();
    }
    saveScreenshot(content, QStringLiteral("step_four_two_%1_%2").arg(QLatin1String(c.name)).arg(n++));
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogues, CardPart, ::testing::ValuesIn(kCardCases),
                         [](const auto& info) { return std::string(info.param.name); });

QString accountLine(Screen* screen) {
  auto* row = screen->findChildren<EKycStepFourTitleContentWithDot*>().value(0);
  return row ? row->content() : QString();
}

TEST_F(PointTwoScreen, WhileTheLeadReloadsThePageIsBlankAndWaitsBehindTheVeil) {
  ASSERT_TRUE(openLoaded());
  EXPECT_EQ(accountLine(screen), Screen::kNoAccountYet);
  EXPECT_EQ(screen->userNameField()->text(), kPhone);
  EXPECT_TRUE(screen->continueButton()->isEnabledFlag());
  NavigatorHelper::pop(screen);
  settle();

  // The second visit: the values of the first stay in the state object, the page shows none.
  backend->setStallMs(1500);
  backend->setFault("user-api/lead-auth/private/api/leadInfo", sim::Fault::StallBeforeHeaders, 1);
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(screen);
  EXPECT_TRUE(LoadingOverlay::isShown());
  EXPECT_EQ(accountLine(screen), QString());
  EXPECT_EQ(screen->userNameField()->text(), QString());
  EXPECT_EQ(screen->emailField()->text(), QString());
  EXPECT_FALSE(screen->continueButton()->isEnabledFlag());
  EXPECT_EQ(screen->branchChooser(), nullptr);
  // No card (nor its name) before this visit's catalogue has come.
  EXPECT_EQ(find<EKycStepFourTitleContentWithDot>(QStringLiteral("step_four_two_name_on_card")), nullptr);
  ASSERT_TRUE(waitLoaded());
  EXPECT_EQ(accountLine(screen), Screen::kNoAccountYet);
  EXPECT_EQ(screen->userNameField()->text(), kPhone);
  ASSERT_NE(screen->branchChooser(), nullptr);
  EXPECT_EQ(screen->branchChooser()->branchLabel(), QStringLiteral("Chi nhánh Ba Đình"));
}

TEST_F(PointTwoScreen, AFailedLoadLiftsTheVeilAndTheBackIconLeads) {
  login();
  backend->setFault("user-api/lead-auth/private/api/leadInfo", sim::Fault::Http500Html, 1);
  // The card catalogue that the failed lead still asks for fails as well.
  backend->setFault("user-api/lead-auth/private/api/cardInfo", sim::Fault::Http500Html, 1);
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo42Failed(); }));
  settle();
  EXPECT_FALSE(LoadingOverlay::isShown());
  EXPECT_TRUE(sawToast(QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau")));
  EXPECT_FALSE(screen->continueButton()->isEnabledFlag());
  // The page says so and offers to load again; a load that fails again ends the same way.
  EXPECT_TRUE(visible(QStringLiteral("step_four_two_load_failed")));
  ASSERT_TRUE(pumpUntil([&] { return state().isCardsLoaded() || state().isCardsFailed(); }));
  settle();
  ASSERT_TRUE(state().isCardsFailed());
  EXPECT_FALSE(visible(QStringLiteral("step_four_two_cards_loading")));
  // One line and one "Thử lại": the lead's, which loads the cards as well.
  EXPECT_TRUE(visible(QStringLiteral("step_four_two_load_failed")));
  EXPECT_FALSE(visible(QStringLiteral("step_four_two_cards_failed")));
  saveScreenshot(screen->findChild<QWidget*>(QStringLiteral("step_four_two_content")),
                 QStringLiteral("step_four_two_load_failed"));
  backend->setStallMs(1000);  // long enough to see the page wait again
  backend->setFault("user-api/lead-auth/private/api/leadInfo", sim::Fault::StallBeforeHeaders, 1);
  backend->setFault("user-api/static/province/find-all", sim::Fault::NotJson, 1);
  backend->clearRequests();
  toasts.clear();
  // A second tap while the load is on its way starts no other.
  doubleTap(QStringLiteral("step_four_two_load_failed_retry"));
  EXPECT_TRUE(LoadingOverlay::isShown());
  EXPECT_FALSE(visible(QStringLiteral("step_four_two_load_failed")));
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo42Failed(); }));
  settle();
  EXPECT_EQ(requestsTo("leadInfo"), 1);
  EXPECT_FALSE(LoadingOverlay::isShown());
  EXPECT_TRUE(sawToast(QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau")));
  EXPECT_TRUE(visible(QStringLiteral("step_four_two_load_failed")));
  // And once it comes, the page is whole: the same as a first load.
  tap(QStringLiteral("step_four_two_load_failed_retry"));
  ASSERT_TRUE(waitLoaded());
  EXPECT_FALSE(visible(QStringLiteral("step_four_two_load_failed")));
  EXPECT_TRUE(screen->continueButton()->isEnabledFlag());
  EXPECT_EQ(accountLine(screen), Screen::kNoAccountYet);
  EXPECT_EQ(screen->userNameField()->text(), kPhone);
  ASSERT_NE(screen->branchChooser(), nullptr);
  EXPECT_EQ(screen->branchChooser()->branchLabel(), QStringLiteral("Chi nhánh Ba Đình"));
  EXPECT_EQ(cardPart(), QStringLiteral("toggle open-card name single:Thẻ ghi nợ nội địa Orlent virtual branch-only"));
  saveScreenshot(screen->findChild<QWidget*>(QStringLiteral("step_four_two_content")),
                 QStringLiteral("step_four_two_load_reloaded"));
  tap(QStringLiteral("step_four_two_back"));
  // Opened by resuming: screen 4.1 takes its place.
  EXPECT_EQ(nav->routeNames().filter(QStringLiteral("/step_four")), QStringList{QStringLiteral("/step_four_point_one")});
  EXPECT_TRUE(screen.isNull() || !nav->hasRoute(screen));
  EXPECT_EQ(host.eventNames().count(QStringLiteral("REGISTER_eKYC_VAS_BACK")), 1);
}

// The card catalogue that cannot be had: the spinner goes, the person is told, the card block
// offers to load it again, and the page asks only for what it shows.
TEST_F(PointTwoScreen, AFailedCardCatalogueEndsItsLoadingLine) {
  struct Case {
    const char* name;
    sim::Fault fault;
    const char* phone;  // a customer of its own: each case starts with the card question unanswered
  } const cases[] = {{"HTTP error", sim::Fault::Http500Html, "0912345678"},
                     {"unreadable answer", sim::Fault::NotJson, "0912345677"},
                     {"time-out", sim::Fault::StallBeforeHeaders, "0912345679"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    login(kOrdinary, QLatin1String(c.phone));
    toasts.clear();
    const bool timeOut = c.fault == sim::Fault::StallBeforeHeaders;
    ApiTimeouts limits;
    limits.requestMs = timeOut ? 1500 : 4000;
    ApiTimeouts::setCurrent(limits);
    backend->setStallMs(5000);
    backend->setFault("user-api/lead-auth/private/api/cardInfo", c.fault, 1);
    screen = open<Screen>(QStringLiteral("/step_four_point_two"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo42Loaded() && !pendingDao(); }));
    settle();
    request().email = QStringLiteral("huong.nguyen@example.com");
    if (timeOut) {
      // While the catalogue is on its way: a small spinner, and the open-card question on the
      // page must be answered before anything is sent.
      EXPECT_NE(find<ProgressIndicator>(QStringLiteral("step_four_two_cards_loading")), nullptr);
      saveScreenshot(screen->findChild<QWidget*>(QStringLiteral("step_four_two_content")),
                     QStringLiteral("step_four_two_cards_loading"));
      ASSERT_TRUE(visible(QStringLiteral("step_four_two_open_card")));
      tap(QStringLiteral("step_four_two_continue"));
      EXPECT_TRUE(visible(QStringLiteral("open_card_error")));
      EXPECT_TRUE(sawToast(QStringLiteral("Vui lòng kiểm tra lại thông tin đã nhập")));
      EXPECT_EQ(requestsTo("stepFourSubmit"), 0);
      ASSERT_FALSE(state().isCardsFailed());  // all of this before the time-out
    }
    ASSERT_TRUE(pumpUntil([&] { return state().isCardsFailed(); }, 8000));
    settle();
    EXPECT_FALSE(state().isCardsLoaded());
    EXPECT_FALSE(visible(QStringLiteral("step_four_two_cards_loading")));
    EXPECT_TRUE(sawToast(QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau")));
    EXPECT_EQ(screen->layoutKind(), Screen::Layout::BranchOnly);
    EXPECT_TRUE(visible(QStringLiteral("step_four_two_cards_failed")));
    saveScreenshot(screen->findChild<QWidget*>(QStringLiteral("step_four_two_content")),
                   QStringLiteral("step_four_two_cards_failed"));

    // "Có" without a catalogue: no card to open and nothing to fill in for it; the page says why.
    // Every other question is answered: the missing catalogue alone holds the page.
    tap(QStringLiteral("open_card_option_0"));
    EXPECT_EQ(screen->layoutKind(), Screen::Layout::BranchOnly);
    ASSERT_TRUE(visible(QStringLiteral("open_virtual_card")));
    tap(QStringLiteral("virtual_card_option_1"));
    toasts.clear();
    tap(QStringLiteral("step_four_two_continue"));
    EXPECT_EQ(requestsTo("stepFourSubmit"), 0);
    EXPECT_TRUE(sawToast(QStringLiteral("Vui lòng kiểm tra lại thông tin đã nhập")));
    EXPECT_TRUE(visible(QStringLiteral("step_four_two_cards_failed")));
    EXPECT_EQ(state().answerError(), QString());
    EXPECT_FALSE(state().isReceiveAtCurrentAddressProvinceError());
    EXPECT_FALSE(state().isReceiveAtCurrentAddressAddressError());

    // Without cards the page works on: "Không" and the request goes out.
    tap(QStringLiteral("open_card_option_1"));
    EXPECT_FALSE(visible(QStringLiteral("step_four_two_cards_failed")));
    backend->clearRequests();
    tap(QStringLiteral("step_four_two_continue"));
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("stepFourSubmit") == 1 && !state().isLoading(); }));
    settle();
    if (page() != screen.data()) nav->pop();  // the confirm page
    settle();
    ASSERT_EQ(page(), screen.data());

    // Or the catalogue once more, from the card block: it fails again the same way, and then
    // (the last case; a loaded catalogue stays for the rest of the run) it comes.
    tap(QStringLiteral("open_card_option_0"));
    const bool last = &c == &cases[std::size(cases) - 1];
    if (!last) backend->setFault("user-api/lead-auth/private/api/cardInfo", c.fault, 1);
    toasts.clear();
    doubleTap(QStringLiteral("step_four_two_cards_failed_retry"));
    ASSERT_TRUE(pumpUntil([&] { return state().isCardsLoaded() || state().isCardsFailed(); }, 8000));
    settle();
    EXPECT_EQ(requestsTo("cardInfo"), 1);
    EXPECT_EQ(visible(QStringLiteral("step_four_two_cards_failed")), !last);
    EXPECT_EQ(sawToast(QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau")), !last);
    if (last) {
      // The tier comes with the catalogue and asks the card question again.
      EXPECT_EQ(cardPart(),
                QStringLiteral("toggle open-card name single:Thẻ ghi nợ nội địa Orlent virtual branch-only"));
      saveScreenshot(screen->findChild<QWidget*>(QStringLiteral("step_four_two_content")),
                     QStringLiteral("step_four_two_cards_reloaded"));
    }

    tap(QStringLiteral("step_four_two_back"));
    EXPECT_TRUE(screen.isNull() || !nav->hasRoute(screen));
    ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded() && !LoadingOverlay::isShown(); }));
    settle();
  }
}

// A second visit of 4.2 after the premium tier was chosen, its card catalogue failing this time:
// nothing of the first visit's cards stays. The page shows the line with its "Thử lại" and no
// tier; what the person then answers is what the events say and the request asks for; the
// catalogue loaded again brings the toggle, showing the tier the page offers.
TEST_F(PointTwoScreen, ASecondVisitWhoseCatalogueFailsKeepsNoCardOfTheFirst) {
  ASSERT_NE(openLoaded(), nullptr);
  tap(QStringLiteral("ecorvane_button_corvane"));
  ASSERT_TRUE(state().isPremiumChosen());
  ASSERT_TRUE(visible(QStringLiteral("corvane_information")));
  tap(QStringLiteral("step_four_two_back"));
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded() && !LoadingOverlay::isShown(); }));
  settle();

  backend->setFault("user-api/lead-auth/private/api/cardInfo", sim::Fault::Http500Html, 1);
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(pumpUntil(
      [&] { return state().isLeadInfo42Loaded() && state().isCardsFailed() && !LoadingOverlay::isShown(); }));
  settle();
  EXPECT_TRUE(visible(QStringLiteral("step_four_two_cards_failed")));
  EXPECT_EQ(cardPart(), QStringLiteral("open-card virtual branch-only"));
  EXPECT_FALSE(state().isPremiumChosen());
  EXPECT_TRUE(state().shownCards().isEmpty());
  saveScreenshot(screen->findChild<QWidget*>(QStringLiteral("step_four_two_content")),
                 QStringLiteral("step_four_two_second_visit_cards_failed"));

  host.events.clear();
  backend->clearRequests();
  request().email = QStringLiteral("huong.nguyen@example.com");
  pick(QStringLiteral("open_card"), 1);
  tap(QStringLiteral("step_four_two_continue"));
  ASSERT_TRUE(pumpUntil([&] { return requestsTo("stepFourSubmit") == 1 && !state().isLoading(); }));
  settle();
  const auto submitted = lastTo("stepFourSubmit");
  ASSERT_TRUE(submitted.has_value());
  const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(submitted->body)).object();
  EXPECT_EQ(sent.value(QStringLiteral("isRegisterCard")), QJsonValue(false));
  EXPECT_EQ(sent.value(QStringLiteral("cardRegister")), QJsonValue(QString()));
  ASSERT_FALSE(host.events.empty());
  EXPECT_EQ(host.events.front(), (SeenEvent{"REGISTER_eKYC_VAS", {{"card_active", "No"}}}));
  if (page() != screen.data()) nav->pop();  // the confirm page
  settle();
  ASSERT_EQ(page(), screen.data());

  pick(QStringLiteral("open_card"), 0);
  tap(QStringLiteral("step_four_two_cards_failed_retry"));
  ASSERT_TRUE(pumpUntil([&] { return state().isCardsLoaded(); }));
  settle();
  auto* toggle = find<EKycECorvaneButtons>(QStringLiteral("ecorvane_buttons"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->selectedIndex(), 0);
  EXPECT_FALSE(state().isPremiumChosen());
  EXPECT_FALSE(visible(QStringLiteral("corvane_information")));
  EXPECT_FALSE(visible(QStringLiteral("step_four_two_cards_failed")));
}

// The first visit's catalogue still on its way when the person is on 4.2 again: it is not this
// visit's, whose own catalogue failed; the page keeps its line and offers no card.
TEST_F(PointTwoScreen, AnEarlierVisitsCatalogueDoesNotFillThisVisit) {
  login();
  backend->setFault("user-api/lead-auth/private/api/cardInfo", sim::Fault::Hold, 1);
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(pumpUntil([&] { return backend->heldCount() == 1 && !LoadingOverlay::isShown(); }));
  tap(QStringLiteral("step_four_two_back"));
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded() && !LoadingOverlay::isShown(); }));
  backend->setFault("user-api/lead-auth/private/api/cardInfo", sim::Fault::Http500Html, 1);
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(pumpUntil([&] { return state().isCardsFailed() && !LoadingOverlay::isShown(); }));
  const int answers = cardAnswers();
  backend->releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return cardAnswers() > answers; }));
  settle();
  EXPECT_FALSE(state().isCardsLoaded());
  EXPECT_TRUE(state().shownCards().isEmpty());
  EXPECT_TRUE(visible(QStringLiteral("step_four_two_cards_failed")));
  EXPECT_EQ(cardPart(), QStringLiteral("open-card virtual branch-only"));
}

// The lead data loaded again on the same page ("Thử lại" of a failed load) after the premium
// tier was chosen: the new load sets the tier back, and the toggle, which stays on the page,
// shows that tier again rather than the one last tapped.
TEST_F(PointTwoScreen, TheToggleShowsTheTierThePageOffers) {
  login();
  backend->setFault("user-api/lead-auth/private/api/leadInfo", sim::Fault::Http500Html, 1);
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo42Failed() && state().isCardsLoaded(); }));
  settle();
  tap(QStringLiteral("ecorvane_button_corvane"));
  auto* toggle = find<EKycECorvaneButtons>(QStringLiteral("ecorvane_buttons"));
  ASSERT_NE(toggle, nullptr);
  ASSERT_EQ(toggle->selectedIndex(), 1);
  ASSERT_TRUE(visible(QStringLiteral("corvane_information")));

  tap(QStringLiteral("step_four_two_load_failed_retry"));
  ASSERT_TRUE(waitLoaded());
  EXPECT_FALSE(state().isPremiumChosen());
  EXPECT_EQ(find<EKycECorvaneButtons>(QStringLiteral("ecorvane_buttons")), toggle);
  EXPECT_EQ(toggle->selectedIndex(), 0);
  EXPECT_EQ(cardPart(), QStringLiteral("toggle open-card name single:Thẻ ghi nợ nội địa Orlent virtual branch-only"));
}

TEST_F(PointTwoScreen, TheBackIconReturnsToScreenFourOneWhenItIsBelow) {
  login();
  NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_point_one"));
  settle();
  QWidget* pointOne = page();
  ASSERT_TRUE(pumpUntil([&] { return !LoadingOverlay::isShown() && state().isLeadInfo41Loaded(); }));
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(waitLoaded());
  tap(QStringLiteral("step_four_two_back"));
  EXPECT_EQ(page(), pointOne);
  EXPECT_EQ(state().receiveCardAt(), 0);
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/step_four_point_two")));
}

TEST_F(PointTwoScreen, AfterTheSystemBackFromScreenFourOneTheBackIconStillLeadsToIt) {
  // Resumed at 4.2; its back icon puts 4.1 in its place; the phone's back closes 4.1.
  screen = openLoaded();
  const QStringList before = nav->routeNames();
  tap(QStringLiteral("step_four_two_back"));
  ASSERT_EQ(nav->topRouteName(), QStringLiteral("/step_four_point_one"));
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded() && !LoadingOverlay::isShown(); }));
  nav->back();
  settle();
  ASSERT_NE(nav->topRouteName(), QStringLiteral("/step_four_point_one"));
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/step_four_point_one")));

  // Screen 4.2 again: its back icon must open 4.1, not fall back to the first page.
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(waitLoaded());
  tap(QStringLiteral("step_four_two_back"));
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_four_point_one"));
  QStringList expected = before;
  expected.last() = QStringLiteral("/step_four_point_one");
  EXPECT_EQ(nav->routeNames(), expected);
  EXPECT_EQ(NavigatorHelper::routingHistory().count(QStringLiteral("/step_four_point_one")), 1);
}

TEST_F(PointTwoScreen, TextsInsideACardItemKeepTheirOwnColours) {
  // Two standard cards: the list, each item a button holding its name, gift and descriptions.
  ASSERT_TRUE(openLoaded(QStringLiteral("001092012373")));
  auto* list = find<EKycMultipleCards>(QStringLiteral("multiple_cards"));
  ASSERT_NE(list, nullptr);
  // What a label paints its text with.
  auto painted = [](const QLabel* l) { return l->palette().color(l->foregroundRole()); };
  const QColor grey = EKycPalette::color(EKycPalette::kMediumGrey);
  int names = 0, gifts = 0;
  for (QLabel* label : list->findChildren<QLabel*>()) {
    SCOPED_TRACE(label->text().toStdString());
    if (label->objectName() == QLatin1String("card_gift_text")) {
      EXPECT_EQ(painted(label), QColor::fromRgba(EKycCardGiftBanner::kGreen));
      ++gifts;
    } else if (!label->text().isEmpty()) {  // not a picture
      EXPECT_EQ(painted(label), grey);
      names += label->text() == QStringLiteral("Thẻ ghi nợ quốc tế Visa");
    }
  }
  EXPECT_EQ(gifts, 2);
  EXPECT_EQ(names, 1);
}

TEST_F(PointTwoScreen, AReservedNumberIsShownInsteadOfTheNote) {
  // Phone ending in 50: a lead of type "SPECIAL".
  ASSERT_TRUE(openLoaded(kOrdinary, QStringLiteral("0912345650")));
  EXPECT_EQ(state().leadInfoResponseModel().data.type, QStringLiteral("SPECIAL"));
  EXPECT_EQ(accountLine(screen), state().leadInfoResponseModel().data.accountNumber);
  EXPECT_FALSE(accountLine(screen).isEmpty());
}

TEST_F(PointTwoScreen, TheUserNameIsEditableOnlyForAKnownDigitalBankingUser) {
  ASSERT_TRUE(openLoaded());
  EXPECT_TRUE(screen->userNameField()->input()->isReadOnly());
  EXPECT_EQ(screen->userNameField()->text(), kPhone);
  NavigatorHelper::pop(screen);
  settle();

  // Identity with 2 before the last digit: a lead that has a user name already.
  ASSERT_TRUE(openLoaded(QStringLiteral("001092012323")));
  EKycEditText* field = screen->userNameField();
  EXPECT_FALSE(field->input()->isReadOnly());
  EXPECT_EQ(field->text(), QStringLiteral("huong.nguyen92"));
  replaceText(field->input(), QStringLiteral("  abc  "));
  EXPECT_EQ(request().userNameRegisterVexa, QStringLiteral("abc"));
  screen->emailField()->input()->setFocus();  // leaving the field checks it
  settle();
  EXPECT_EQ(state().userNameError(), QStringLiteral("Vui lòng nhập đúng định dạng và từ 6 đến 50 ký tự"));
  EXPECT_EQ(field->shownError(), state().userNameError());
  EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

TEST_F(PointTwoScreen, TheReferrerIsLookedUpOnceAfterTheLastFocusLossUnlessTheNetworkLocksIt) {
  ASSERT_TRUE(openLoaded());
  EKycEditText* dao = screen->daoField();
  EXPECT_FALSE(dao->input()->isReadOnly());
  replaceText(dao->input(), QStringLiteral("DAO001"));
  for (int i = 0; i < 3; ++i) {
    screen->emailField()->input()->setFocus();
    dao->input()->setFocus();
  }
  screen->emailField()->input()->setFocus();
  settle();
  EXPECT_EQ(requestsTo("daoInfo"), 0);
  ASSERT_TRUE(pumpUntil([&] { return !state().daoName().isEmpty(); }, 5000));
  settle();
  EXPECT_EQ(requestsTo("daoInfo"), 1);
  EXPECT_EQ(find<QLabel>(QStringLiteral("step_four_two_dao_name"))->text(), QStringLiteral("Trần Thị Bích Ngọc"));
  EXPECT_EQ(request().daoCode, QStringLiteral("DAO001"));

  // A code that is not found: the error line.
  replaceText(dao->input(), QStringLiteral("ABCD"));
  screen->emailField()->input()->setFocus();
  ASSERT_TRUE(pumpUntil([&] { return !state().daoError().isEmpty(); }, 5000));
  settle();
  EXPECT_TRUE(visible(QStringLiteral("step_four_two_dao_error")));
  EXPECT_EQ(find<QLabel>(QStringLiteral("step_four_two_dao_error"))->text(), QStringLiteral("Mã DAO Không chính xác"));
}

TEST_F(PointTwoScreen, SomeAttributionNetworksLockTheReferrer) {
  for (const auto& [network, editable] : {std::pair{"RIO", false}, {"Accesstrade", false}, {"rio", true}, {"", true}}) {
    SCOPED_TRACE(network);
    AppConfig::Values config;
    config.env = QStringLiteral("dev");
    if (*network) config.adjustNetworkName = QString::fromLatin1(network);
    AppConfig::instance().setConfig(config);
    ASSERT_TRUE(openLoaded());
    EXPECT_EQ(!screen->daoField()->input()->isReadOnly(), editable);
    NavigatorHelper::pop(screen);
    settle();
  }
}

TEST_F(PointTwoScreen, SwitchingTheDeliveryKeepsBothStoredAddresses) {
  ASSERT_TRUE(openLoaded(QStringLiteral("001092012353")));
  tap(QStringLiteral("open_card_option_0"));
  ASSERT_EQ(screen->layoutKind(), Screen::Layout::CardAtHome);
  ASSERT_NE(screen->addressChooser(), nullptr);
  const FourPointTwoRequestModel before = request();
  EXPECT_FALSE(before.receiveAtHomeProvinceCode.isEmpty());
  EXPECT_FALSE(before.receiveCardBranchCode.isEmpty());
  tap(QStringLiteral("delivery_option_1"));
  EXPECT_EQ(screen->layoutKind(), Screen::Layout::CardAtBranch);
  EXPECT_EQ(screen->addressChooser(), nullptr);
  EXPECT_EQ(request().isReceiveAtHome, false);
  tap(QStringLiteral("delivery_option_0"));
  EXPECT_EQ(request().isReceiveAtHome, true);
  EXPECT_EQ(state().receiveCardAt(), 0);
  for (auto member : {&FourPointTwoRequestModel::receiveAtHomeProvinceCode, &FourPointTwoRequestModel::receiveAtHomeWardsCode,
                      &FourPointTwoRequestModel::receiveAtHomeDetail, &FourPointTwoRequestModel::receiveCardBranchCode,
                      &FourPointTwoRequestModel::receiveCardBranchAddress})
    EXPECT_EQ(request().*member, before.*member);
  // Exactly one branch chooser, and it shows the stored branch.
  EXPECT_EQ(root->findChildren<EKycChooseBranch*>().size(), 1);
  ASSERT_NE(screen->branchChooser(), nullptr);
  EXPECT_EQ(screen->branchChooser()->branchCode(), before.receiveCardBranchCode);
  saveScreenshot(screen->findChild<QWidget*>(QStringLiteral("step_four_two_content")),
                 QStringLiteral("step_four_two_card_at_home"));
}

// A second visit of a person who sent 4.2 with a card to the home address (pressed "Hủy" on the
// confirm page and came back through 4.1): until the card catalogue comes the page offers only
// the branch; with it, the card delivery and a branch chooser in another place. A pick on the
// list opened before the catalogue came lands in the state, on the chooser shown and in the send.
TEST_F(PointTwoScreen, APickMadeWhileTheCardCatalogueArrivesIsShownAndSent) {
  login(QStringLiteral("001092012353"));  // one card on offer
  FourPointTwoRequestModel earlier;
  earlier.isRegisterCard = true;
  earlier.isReceiveAtHome = true;
  earlier.cardRegister = QStringLiteral("ORLENT");
  earlier.receiveCardBranchProvinceCode = QStringLiteral("01");
  earlier.receiveCardBranchProvince = QStringLiteral("Thành phố Hà Nội");
  earlier.receiveCardBranchDistrictCode = QStringLiteral("001");
  earlier.receiveCardBranchDistrict = QStringLiteral("Quận Ba Đình");
  earlier.receiveCardBranchCode = QStringLiteral("VN0010001");
  earlier.receiveCardBranchName = QStringLiteral("Chi nhánh Ba Đình");
  bool sent = false;
  StepFourApi(nullptr).submitFourPointTwo(earlier, [&](Result<BaseResponseModel>) { sent = true; });
  ASSERT_TRUE(pumpUntil([&] { return sent; }));

  backend->setFault("user-api/lead-auth/private/api/cardInfo", sim::Fault::Hold);
  screen = open<Screen>(QStringLiteral("/step_four_point_two"));
  ASSERT_TRUE(screen);
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo42Loaded() && !LoadingOverlay::isShown(); }));
  settle();
  EXPECT_EQ(state().openOrlentCard(), 0);
  EXPECT_EQ(screen->layoutKind(), Screen::Layout::BranchOnly);
  ASSERT_TRUE(screen->branchChooser());
  EXPECT_EQ(screen->branchChooser()->provinceLabel(), QStringLiteral("Thành phố Hà Nội"));
  screen->branchChooser()->openCityDialog();
  settle();
  auto* list = qobject_cast<EKycSearchableList*>(page());
  ASSERT_TRUE(list);
  ASSERT_TRUE(pumpUntil([&] { return backend->heldCount() == 1; }, 20000));
  backend->releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return state().isCardsLoaded(); }));
  settle();
  const QStringList names = [&] {
    QStringList out;
    for (const auto& item : list->filteredItems()) out << item.name();
    return out;
  }();
  list->pickRow(static_cast<int>(names.indexOf(QStringLiteral("Thành phố Hồ Chí Minh"))));
  settle();

  ASSERT_EQ(page(), screen);
  EXPECT_EQ(screen->layoutKind(), Screen::Layout::CardAtHome);
  EXPECT_EQ(request().receiveCardBranchProvinceCode, QStringLiteral("79"));
  EXPECT_EQ(request().receiveCardBranchProvince, QStringLiteral("Thành phố Hồ Chí Minh"));
  EXPECT_TRUE(request().receiveCardBranchCode.isEmpty());
  EXPECT_TRUE(request().receiveCardBranchDistrictCode.isEmpty());
  EKycChooseBranch* chooser = screen->branchChooser();
  ASSERT_TRUE(chooser);
  EXPECT_EQ(root->findChildren<EKycChooseBranch*>().size(), 1);
  EXPECT_EQ(chooser->provinceLabel(), QStringLiteral("Thành phố Hồ Chí Minh"));
  EXPECT_EQ(chooser->districtLabel(), QStringLiteral("Chọn ..."));
  EXPECT_EQ(chooser->branchLabel(), QStringLiteral("Chọn ..."));

  // The branch then comes from that province, and the send carries both.
  chooser->openBranchDialog();
  settle();
  list = qobject_cast<EKycSearchableList*>(page());
  ASSERT_TRUE(list);
  ASSERT_FALSE(list->filteredItems().isEmpty());
  EXPECT_EQ(list->filteredItems().first().name(), QStringLiteral("Chi nhánh Sài Gòn"));
  list->pickRow(0);
  settle();
  const FourPointTwoRequestModel body = state().fourPointTwoRequest();
  EXPECT_EQ(body.receiveCardBranchProvinceCode, QStringLiteral("79"));
  EXPECT_EQ(body.receiveCardBranchCode, QStringLiteral("VN0790001"));
  EXPECT_EQ(body.receiveCardBranchName, QStringLiteral("Chi nhánh Sài Gòn"));
  EXPECT_EQ(chooser->addressText()->text(), body.receiveCardBranchAddress);
  saveScreenshot(screen->findChild<QWidget*>(QStringLiteral("step_four_two_content")),
                 QStringLiteral("step_four_two_branch_picked_while_cards_came"));
}

TEST_F(PointTwoScreen, TheSecurityQuestionLivesWithTheCardDeliveryLayout) {
  ASSERT_TRUE(openLoaded(QStringLiteral("001092012353")));
  EXPECT_EQ(screen->secretQuestions(), nullptr);
  tap(QStringLiteral("open_card_option_0"));
  EKycSecretQuestions* questions = screen->secretQuestions();
  ASSERT_TRUE(questions);
  EXPECT_EQ(questions->selectedIndex(), 0);
  EXPECT_EQ(request().secretQuestion, QStringLiteral("SQM"));
  questions->chooser()->setSelectedIndex(1);
  emit questions->chooser()->comboBox()->activated(1);
  settle();
  EXPECT_EQ(request().secretQuestion, QStringLiteral("SQS"));
  QLineEdit* answer = questions->answerField()->input();
  // A 36th character cannot be typed.
  replaceText(answer, QString(35, QLatin1Char('a')));
  commitText(answer, QStringLiteral("b"));
  EXPECT_EQ(request().answerQuestion, QString(35, QLatin1Char('a')));
  replaceText(answer, QStringLiteral("  Trường Kim Đồng "));
  EXPECT_EQ(request().answerQuestion, QStringLiteral("  Trường Kim Đồng "));
  // A redraw keeps it and its choice.
  tap(QStringLiteral("delivery_option_1"));
  EXPECT_EQ(screen->secretQuestions(), questions);
  EXPECT_EQ(questions->selectedIndex(), 1);

  // "Không" drops it; the next entry starts afresh and shows what the request kept.
  tap(QStringLiteral("open_card_option_1"));
  EXPECT_EQ(screen->secretQuestions(), nullptr);
  tap(QStringLiteral("open_card_option_0"));
  ASSERT_TRUE(screen->secretQuestions());
  EXPECT_EQ(screen->secretQuestions()->answerField()->text(), QStringLiteral("  Trường Kim Đồng "));
  EXPECT_EQ(request().secretQuestion, QStringLiteral("SQS"));
}

TEST_F(PointTwoScreen, TheVirtualCardAnswerGoesIntoTheRequestAndClearsItsError) {
  ASSERT_TRUE(openLoaded(QStringLiteral("001092012353")));
  tap(QStringLiteral("open_card_option_0"));
  tap(QStringLiteral("step_four_two_continue"));  // incomplete: the validation marks the question
  EXPECT_EQ(state().errorVirtualCard(),
            QStringLiteral("Quý khách vui lòng lựa chọn mở thẻ phi vật lý (Thẻ ảo) hoặc không"));
  EXPECT_TRUE(visible(QStringLiteral("virtual_card_error")));
  EXPECT_TRUE(sawToast(QStringLiteral("Vui lòng kiểm tra lại thông tin đã nhập")));
  tap(QStringLiteral("virtual_card_option_0"));
  EXPECT_EQ(request().isRegisterCardVirtual, std::optional<bool>(true));
  EXPECT_EQ(state().errorVirtualCard(), QString());
  EXPECT_FALSE(visible(QStringLiteral("virtual_card_error")));
  tap(QStringLiteral("virtual_card_option_1"));
  EXPECT_EQ(request().isRegisterCardVirtual, std::optional<bool>(false));
  EXPECT_EQ(state().openVirtualCard(), 1);
}

TEST_F(PointTwoScreen, GiftLinksOpenOnlyOverHttpsAndPdfThroughTheViewerOnAndroid) {
  ASSERT_TRUE(openLoaded());
  ModuleSettings s = ModuleSettings::current();
  s.documentViewerPrefix = QStringLiteral("https://viewer.example/v?embedded=true&url=");
  ModuleSettings::setCurrent(s);
  auto* record = RecordingUrlOpener::install();
  struct Case {
    TargetPlatform platform;
    const char* link;
    const char* opened;  // "" when refused with the toast
  } cases[] = {
      {TargetPlatform::Android, "https://uudai.saldrin.example/the.pdf",
       "https://viewer.example/v?embedded=true&url=https://uudai.saldrin.example/the.pdf"},
      {TargetPlatform::iOS, "https://uudai.saldrin.example/the.pdf", "https://uudai.saldrin.example/the.pdf"},
      {TargetPlatform::Android, "https://uudai.saldrin.example/the", "https://uudai.saldrin.example/the"},
      {TargetPlatform::Android, "http://uudai.saldrin.example/the.pdf", ""},
      {TargetPlatform::Android, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    PlatformQuery::setCurrent(c.platform);
    record->checked.clear();
    record->opened.clear();
    toasts.clear();
    state().setCardGiftUrl(QString::fromLatin1(c.link));
    screen->openCardGiftLink();
    if (*c.opened) {
      EXPECT_EQ(record->checked, QList<QUrl>{QUrl(QString::fromLatin1(c.link))});
      EXPECT_EQ(record->opened, QList<QUrl>{QUrl(QString::fromLatin1(c.opened))});
      EXPECT_FALSE(sawToast(QStringLiteral("Lỗi không tìm thấy Đường dẫn")));
    } else {
      EXPECT_TRUE(record->opened.isEmpty());
      EXPECT_TRUE(sawToast(QStringLiteral("Lỗi không tìm thấy Đường dẫn")));
    }
  }
}

TEST_F(PointTwoScreen, TheGiftBannerStoresItsCardsLinkAndPicksNothing) {
  ASSERT_TRUE(openLoaded(QStringLiteral("001092012373")));
  auto* record = RecordingUrlOpener::install();
  auto* list = find<EKycMultipleCards>(QStringLiteral("multiple_cards"));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->selectedIndex(), 0);
  auto banners = list->findChildren<QAbstractButton*>(QStringLiteral("card_gift_banner"));
  ASSERT_EQ(banners.size(), 2);
  banners[1]->click();  // the second card's banner: "link_gift" is ""
  settle();
  EXPECT_EQ(state().cardGiftUrl(), QString());
  EXPECT_TRUE(sawToast(QStringLiteral("Lỗi không tìm thấy Đường dẫn")));
  list = find<EKycMultipleCards>(QStringLiteral("multiple_cards"));
  EXPECT_EQ(list->selectedIndex(), 0);
  EXPECT_EQ(request().cardRegister, QStringLiteral("ORLENT"));
  list->findChildren<QAbstractButton*>(QStringLiteral("card_gift_banner"))[0]->click();
  settle();
  EXPECT_EQ(state().cardGiftUrl(), QStringLiteral("https://example.invalid/uu-dai/orlent"));
  EXPECT_EQ(record->opened, QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/uu-dai/orlent"))});
}

TEST(ECorvaneButtons, ATapReportsItsHalfEvenWhenAlreadyChosen) {
  QList<int> reported;
  EKycECorvaneButtons toggle([&](int index) { reported << index; });
  EXPECT_EQ(toggle.selectedIndex(), 0);
  toggle.half(1)->click();
  toggle.half(1)->click();
  toggle.half(0)->click();
  EXPECT_EQ(reported, (QList<int>{1, 1, 0}));
  EXPECT_EQ(toggle.selectedIndex(), 0);
  EXPECT_EQ(toggle.width(), EKycECorvaneButtons::kWidth);
}

}  // namespace
