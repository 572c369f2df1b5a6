// Server texts of hundreds of characters, in words or without a space, on the pages of step
// four and the success page: every value wraps within the window, no part of a page leaves it
// and nothing needs sideways scrolling (the pages do not scroll sideways). Prefilled values
// longer than their fields are shown, kept and sent whole.
#include "step_four/pages_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>

#include "apis/models/json_reader.h"
#include "components/ekyc_edit_text.h"
#include "helpers/app_config.h"
#include "platform/base/shown_text.h"
#include "step_four/components/choose_address/ekyc_choose_address.h"
#include "step_four/confirm/ekyc_step_four_confirm.h"
#include "step_four/confirm/ekyc_step_four_confirm1518.h"
#include "success/ekyc_success.h"

using namespace stepfourtwo;

namespace {

const std::string kLead41 = "user-api/lead-auth/private/api/get-lead";
const std::string kLead42 = "user-api/lead-auth/private/api/leadInfo";
const std::string kCards = "user-api/lead-auth/private/api/cardInfo";
const std::string kProvinces = "user-api/static/province/find-all";
const std::string kDao = "user-api/lead-auth/private/api/daoInfo";
const std::string kFinish = "user-api/lead-auth/private/api/confirmOTP";

// Far longer than any text the module writes itself; the faulted answers carry 500 and more.
constexpr qsizetype kLong = 200;

enum class Page { FourOne, FourTwo, Confirm, ConfirmTeen, Success };

struct Step {
  const char* tap;                 // object name of what is tapped first, "" for the page as opened
  std::vector<const char*> shows;  // parts that must show a long text
};
struct PageCase {
  const char* name;
  Page page;
  const char* pid;
  std::vector<std::string> faulted;  // answers that come back with long texts
  std::vector<Step> steps;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

const PageCase kPages[] = {
    // The lead's codes change with the province list, so both choosers still find their places.
    {"FourOne", Page::FourOne, "001092012343", {kLead41, kProvinces},
     {{"", {"step_four_one_permanent_province", "step_four_one_current_province"}}}},
    // Long lead data beside the full catalogue: the tier toggle, the card and every layout of the
    // delivery part.
    {"FourTwoLead", Page::FourTwo, "001092012343", {kLead42, kProvinces},
     {{"", {"account_info_fee", "step_four_two_name_on_card", "step_four_two_branch_address"}},
      {"open_card_option_0", {"step_four_two_name_on_card", "step_four_two_home_address_province"}},
      {"delivery_option_1", {"step_four_two_branch_address"}},
      {"open_card_option_1", {"account_info_fee", "step_four_two_branch_address"}},
      {"ecorvane_button_corvane", {"account_info_fee", "step_four_two_name_on_card"}}}},
    // One card whose title, gift and descriptions are long.
    {"FourTwoOneCard", Page::FourTwo, "001092012353", {kLead42, kCards},
     {{"", {"single_card_name", "card_gift_text", "card_descriptions"}},
      {"open_card_option_0", {"single_card_name", "card_gift_text", "card_descriptions"}}}},
    // The whole catalogue long: its cards (no premium card among them any more) in a list.
    {"FourTwoCards", Page::FourTwo, "001092012343", {kLead42, kCards},
     {{"", {"multiple_cards_item_0", "multiple_cards_item_2"}}, {"multiple_cards_item_1", {"multiple_cards_item_1"}}}},
    // The referrer's name that the lookup of the lead's code brings.
    {"FourTwoReferrer", Page::FourTwo, "001092012323", {kDao}, {{"", {"step_four_two_dao_name"}}}},
    {"Confirm", Page::Confirm, "001092012343", {kLead42}, {{"", {}}}},
    {"ConfirmTeen", Page::ConfirmTeen, "001092012343", {kLead42}, {{"", {}}}},
    {"Success", Page::Success, "001092012343", {kLead42, kFinish},
     {{"", {"success_row_full_name", "success_row_account_number", "success_row_fee", "success_row_card",
            "success_row_address_receive_card"}}}},
};

struct Variant {
  const char* name;
  sim::Fault fault;
};
const Variant kVariants[] = {{"words", sim::Fault::LongTexts}, {"no_space", sim::Fault::LongWords}};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// The texts shown on the part itself and on what is inside it.
QStringList shownTexts(QWidget* part) {
  QList<QWidget*> all = part->findChildren<QWidget*>();
  all.prepend(part);
  QStringList texts;
  for (QWidget* w : all) {
    if (!w->isVisible()) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
  }
  return texts;
}
bool showsLongText(QWidget* part) {
  const QStringList texts = shownTexts(part);
  return std::any_of(texts.cbegin(), texts.cend(), [](const QString& t) { return t.size() >= kLong; });
}

// Screens 4.1 and 4.2 opened by their routes, until their data has loaded.
class StepFourPages : public PageTest {
 protected:
  void openFourOne() {
    open<QWidget>(QStringLiteral("/step_four_point_one"));
    ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded() && !LoadingOverlay::isShown(); }));
    settle();
  }
  void openFourTwo() {
    open<QWidget>(QStringLiteral("/step_four_point_two"));
    ASSERT_TRUE(pumpUntil([&] {
      return state().isLeadInfo42Loaded() && (state().isCardsLoaded() || state().isCardsFailed()) && !pendingDao() &&
             !LoadingOverlay::isShown();
    }));
    settle();
  }
};

class LongTexts : public StepFourPages, public ::testing::WithParamInterface<std::tuple<PageCase, Variant>> {
 protected:
  const PageCase& pageCase() const { return std::get<0>(GetParam()); }
  const Variant& variant() const { return std::get<1>(GetParam()); }

  void openPage() {
    login(QString::fromLatin1(pageCase().pid));
    for (const std::string& path : pageCase().faulted) backend->setFault(path, variant().fault);
    switch (pageCase().page) {
      case Page::FourOne:
        ASSERT_NO_FATAL_FAILURE(openFourOne());
        break;
      case Page::FourTwo:
        ASSERT_NO_FATAL_FAILURE(openFourTwo());
        break;
      case Page::Confirm:
        ASSERT_NO_FATAL_FAILURE(openFourTwo());
        nav->push(new EKycStepFourConfirm);
        break;
      case Page::ConfirmTeen:
        ASSERT_NO_FATAL_FAILURE(openFourTwo());
        nav->push(new EKycStepFourConfirm1518);
        break;
      case Page::Success: {
        ASSERT_TRUE(loadFourTwo());
        state().registerOTPFinalStep(page());
        ASSERT_TRUE(pumpUntil([&] { return !state().isRegisteringOtp(); }));
        settle();
        auto& otp = lookupState<EKycOTPNotifier>();
        otp.setOtp(QStringLiteral("123456"));
        otp.stepFourConfirmOTP(page());
        ASSERT_TRUE(pumpUntil([&] { return qobject_cast<EKycSuccess*>(page()) != nullptr; }));
        break;
      }
    }
    settle();
  }

  // The page's scrolling body, or the page itself when it does not scroll.
  QWidget* body() const {
    for (QScrollArea* scroll : page()->findChildren<QScrollArea*>())
      if (scroll->isVisible() && scroll->widget()) return scroll->widget();
    return page();
  }

  // What leaves the window or is cut. Of parts that leave the window only the innermost are
  // named (the page's body and everything stretched with it leave it too).
  QStringList outsideTheWindow() const {
    const int width = root->width();
    QStringList out;
    if (width != 390) out << QStringLiteral("window %1").arg(width);
    for (QScrollArea* scroll : page()->findChildren<QScrollArea*>())
      if (scroll->isVisible() && scroll->widget() && scroll->widget()->width() > scroll->viewport()->width())
        out << QStringLiteral("scrolling body %1 wide").arg(scroll->widget()->width());
    auto leaves = [&](const QWidget* w) {
      const int left = w->mapTo(root.get(), QPoint(0, 0)).x();
      return left < 0 || left + w->width() > width;
    };
    QList<QWidget*> all = page()->findChildren<QWidget*>();
    all.prepend(page());
    for (QWidget* w : all) {
      if (!w->isVisible()) continue;
      const QString name =
          w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
      const QList<QWidget*> inside = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
      if (leaves(w) && std::none_of(inside.cbegin(), inside.cend(), [&](QWidget* c) { return c->isVisible() && leaves(c); }))
        out << QStringLiteral("%1 %2 wide").arg(name).arg(w->width());
      // A server text is cut before any layout sees it, also where no label draws it (a
      // button's text, read out by a screen reader).
      const auto* asLabel = qobject_cast<const QLabel*>(w);
      const auto* asButton = qobject_cast<const QAbstractButton*>(w);
      const qsizetype held = asLabel ? asLabel->text().size() : asButton ? asButton->text().size() : 0;
      if (held > ShownText::kMaxLength) out << QStringLiteral("%1 holds %2 characters").arg(name).arg(held);
      // A long text is shown whole: as many lines as its width needs, none cut through.
      if (auto* l = qobject_cast<QLabel*>(w); l && l->text().size() >= kLong &&
                                              (!l->wordWrap() || l->height() < l->heightForWidth(l->width())))
        out << QStringLiteral("%1 not wrapped whole").arg(name);
    }
    return out;
  }
};

TEST_P(LongTexts, EveryValueWrapsWithinTheWindow) {
  ASSERT_NO_FATAL_FAILURE(openPage());
  int n = 0;
  for (const Step& step : pageCase().steps) {
    SCOPED_TRACE(*step.tap ? step.tap : "as opened");
    if (*step.tap) {
      ASSERT_NO_FATAL_FAILURE(tap(QLatin1String(step.tap)));
      settle();
    }
    saveScreenshot(body(), QStringLiteral("long_texts_%1_%2_%3")
                               .arg(QLatin1String(pageCase().name), QLatin1String(variant().name))
                               .arg(n++));
    EXPECT_EQ(outsideTheWindow(), QStringList());
    for (const char* name : step.shows) {
      QWidget* part = find<QWidget>(QLatin1String(name));
      ASSERT_NE(part, nullptr) << name;
      EXPECT_TRUE(showsLongText(part)) << name << ": " << shownTexts(part).join(QLatin1Char('|')).toStdString();
    }
  }
}

// A prefilled value longer than its field lets a person type: shown whole (cut only for the
// screen when too long to lay out), kept whole and sent whole, unless the person edits it.
class LongPrefills : public StepFourPages {
 protected:
  static inline const QString kLongValues = QStringLiteral("001092012363");  // a 6 before the last digit

  // What a field holds, and what it shows.
  static QString fieldValue(const QWidget* input) {
    for (const QWidget* w = input; w; w = w->parentWidget()) {
      if (auto* edit = qobject_cast<const EKycEditText*>(w)) return edit->text();
      if (auto* chooser = qobject_cast<const EKycChooseAddress*>(w)) return chooser->detailAddress();
    }
    return QStringLiteral("<no field>");
  }
  static QString fieldShows(const QWidget* input) {
    if (auto* line = qobject_cast<const QLineEdit*>(input)) return line->text();
    return QStringLiteral("<no field>");
  }
  // The field shows the received value (cut only when too long to lay out) and holds it whole.
  void expectHeldWhole(const char* field, const QString& received) {
    SCOPED_TRACE(field);
    QWidget* w = find<QWidget>(QLatin1String(field));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(fieldValue(w), received);
    EXPECT_EQ(fieldShows(w), ShownText::cut(received));
  }
  QLineEdit* lineOf(const char* field) { return find<QLineEdit>(QLatin1String(field)); }
  // The body of the last request to `path` the back end received.
  Json sentBody(const std::string& path) {
    const auto request = lastTo(path);
    return request ? Json::parse(request->body, nullptr, false) : Json();
  }
  static QString text(const Json& body, const char* key) {
    return body.is_object() && body.contains(key) && body[key].is_string() ? QString::fromStdString(body[key].get<std::string>())
                                                                            : QStringLiteral("<none>");
  }
};

TEST_F(LongPrefills, TheFourOneDetailAddressesAreShownKeptAndSentWhole) {
  const std::string submit = "user-api/lead-auth/private/api/additional/information";
  for (const bool hundreds : {false, true}) {
    SCOPED_TRACE(hundreds ? "hundreds of characters" : "longer than the field");
    login(kLongValues);
    if (hundreds)
      for (const std::string& path : {kLead41, kProvinces}) backend->setFault(path, sim::Fault::LongTexts);
    ASSERT_NO_FATAL_FAILURE(openFourOne());
    const LeadInfoResponseModel41::Data& lead = state().leadInfoResponseModel41().data;
    const QString permanent = hundreds ? lead.residentialAddress : QString::fromUtf8(sim::kLongResidentialAddress);
    const QString current = hundreds ? lead.currentAddress : QString::fromUtf8(sim::kLongCurrentAddress);
    ASSERT_GT(permanent.size(), EKycChooseAddress::kDetailMaxLength);
    ASSERT_GT(current.size(), EKycChooseAddress::kDetailMaxLength);
    expectHeldWhole("step_four_one_permanent_detail", permanent);
    expectHeldWhole("step_four_one_current_detail", current);
    saveScreenshot(root.get(), QStringLiteral("long_prefills_four_one_%1").arg(hundreds ? "hundreds" : "long"));
    tap(QStringLiteral("step_four_one_continue"));
    ASSERT_TRUE(pumpUntil([&] { return requestsTo(submit) == 1 && !state().isLoading(); }));
    const Json body = sentBody(submit);
    EXPECT_EQ(text(body, "residentialAddress"), permanent);
    EXPECT_EQ(text(body, "currentAddress"), current);
    backend->clearFaults();
  }
}

TEST_F(LongPrefills, TheFourTwoFieldsAreShownKeptAndSentWhole) {
  AppConfig::Values config;
  config.env = QStringLiteral("dev");
  config.adjustNetworkName = QStringLiteral("Accesstrade");  // the referrer is locked as received
  AppConfig::instance().setConfig(config);
  login(kLongValues);
  ASSERT_NO_FATAL_FAILURE(openFourTwo());
  const QString email = QString::fromUtf8(sim::kLongEmail);
  const QString dao = QString::fromUtf8(sim::kLongDaoCode);
  const QString answer = QString::fromUtf8(sim::kLongAnswer);
  const QString home = QString::fromUtf8(sim::kLongCurrentAddress);
  EXPECT_FALSE(state().isDaoEditable());
  // A valid address, longer than a person could type into the field: no error line.
  state().validateEmail();
  EXPECT_EQ(state().emailError(), QString());
  // A card to the home address, with no virtual card: the answer and the home address show.
  tap(QStringLiteral("open_card_option_0"));
  tap(QStringLiteral("virtual_card_option_1"));
  expectHeldWhole("step_four_two_email", email);
  expectHeldWhole("step_four_two_dao", dao);
  expectHeldWhole("secret_answer_input", answer);
  expectHeldWhole("step_four_two_home_address_detail", home);
  saveScreenshot(find<QWidget>(QStringLiteral("step_four_two_content")), QStringLiteral("long_prefills_four_two_content"));
  tap(QStringLiteral("step_four_two_continue"));
  const std::string submit = "user-api/lead-auth/private/api/stepFourSubmit";
  ASSERT_TRUE(pumpUntil([&] { return requestsTo(submit) == 1 && !state().isLoading(); }));
  const Json body = sentBody(submit);
  EXPECT_EQ(text(body, "emailRegisterVexa"), email);
  EXPECT_EQ(text(body, "daoCode"), dao);
  EXPECT_EQ(text(body, "answerQuestion"), answer);
  EXPECT_EQ(text(body, "receiveAtHomeDetail"), home);
}

TEST_F(LongPrefills, HundredsOfCharactersOnFourTwoAreKeptWhole) {
  login();
  for (const std::string& path : {kLead42, kProvinces}) backend->setFault(path, sim::Fault::LongTexts);
  ASSERT_NO_FATAL_FAILURE(openFourTwo());
  ASSERT_NO_FATAL_FAILURE(tap(QStringLiteral("open_card_option_0")));
  const LeadInfoResponseModel::Data& lead = state().leadInfoResponseModel().data;
  ASSERT_GT(lead.email.size(), ShownText::kMaxLength);
  expectHeldWhole("step_four_two_email", lead.email);
  expectHeldWhole("step_four_two_dao", lead.daoCode);
  expectHeldWhole("secret_answer_input", lead.answerQuestion);
  expectHeldWhole("step_four_two_home_address_detail", lead.currentAddress);
  const FourPointTwoRequestModel sent = state().fourPointTwoRequest();
  EXPECT_EQ(sent.emailRegisterVexa, lead.email);
  EXPECT_EQ(sent.daoCode, lead.daoCode);
  EXPECT_EQ(sent.answerQuestion, lead.answerQuestion);
  EXPECT_EQ(sent.receiveAtHomeDetail, lead.currentAddress);
  // Judged whole: hundreds of characters are no address.
  state().validateEmail();
  EXPECT_EQ(state().emailError(), EKycStepFourNotifier::kEmailMalformed);
}

// Where the limit counts, it never leaves half of a character written as two UTF-16 units, in the
// field or in what is sent.
TEST_F(LongPrefills, TypingAtTheLimitNeverSplitsACharacter) {
  login(kLongValues);
  ASSERT_NO_FATAL_FAILURE(openFourOne());
  QLineEdit* current = lineOf("step_four_one_current_detail");
  ASSERT_NE(current, nullptr);
  const QString typed(69, QLatin1Char('a'));
  replaceText(current, typed);
  commitText(current, QString::fromUtf8("😀"));  // two units where one is left: refused
  EXPECT_EQ(current->text(), typed);
  commitText(current, QString::fromUtf8("b𠀋"));  // a letter fits, the rare Han character does not
  EXPECT_EQ(current->text(), typed + QStringLiteral("b"));
  tap(QStringLiteral("step_four_one_continue"));
  const std::string submit = "user-api/lead-auth/private/api/additional/information";
  ASSERT_TRUE(pumpUntil([&] { return requestsTo(submit) == 1 && !state().isLoading(); }));
  EXPECT_EQ(text(sentBody(submit), "currentAddress"), typed + QStringLiteral("b"));
}

INSTANTIATE_TEST_SUITE_P(Pages, LongTexts, ::testing::Combine(::testing::ValuesIn(kPages), ::testing::ValuesIn(kVariants)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
