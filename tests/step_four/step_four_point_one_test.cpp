// Screen 4.1 through its real widgets against the simulated back end.
#include "step_four/step_four_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "components/ekyc_button_action.h"
#include "components/ekyc_step_indicator.h"
#include "platform/loading_overlay.h"
#include "step_four/components/checked_buttons/ekyc_checked_button.h"
#include "step_four/components/checked_buttons/ekyc_checked_buttons.h"
#include "step_four/components/choose_address/ekyc_choose_address.h"
#include "step_four/components/searchable_list/ekyc_searchable_list.h"
#include "step_four/ekyc_step_four_point_one.h"
#include "support/screenshot.h"
#include "support/ui_driver.h"

namespace stepfourtest {
namespace {

// Each test logs in, opens the screen through the navigator and then works its widgets as a
// customer would. The outcome is checked in up to three places: the widgets themselves, the
// notifier behind state(), and the requests and events recorded by the simulated back end and
// host.
class FourOneTest : public StepFourTest {
 protected:
  // Opens 4.1 as the liveness screen does and waits for its data.
  EKycStepFourPointOne* open(bool waitLoaded = true) {
    NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_point_one"));
    settle();
    screen = qobject_cast<EKycStepFourPointOne*>(page());
    // A fatal ASSERT is only allowed in a function returning void, so a failed cast is recorded
    // here and the null screen is still handed back to the caller.
    EXPECT_NE(screen, nullptr);
    // With false the call returns while the load is still under way. The test can then look at the
    // waiting page or a failure, but must do its own waiting before it reads loaded data.
    if (waitLoaded) {
      EXPECT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded(); }));
      settle();
    }
    return screen;
  }
  // Gives the index of the first checked box, or -1 when none is checked, so -1 stands for a
  // question not yet answered.
  int selected(EKycCheckedButtons* group) {
    const QList<EKycCheckedButton*> boxes = group->buttons();
    for (int i = 0; i < boxes.size(); ++i)
      if (boxes[i]->isCheckedBox()) return i;
    return -1;
  }
  void tap(QWidget* w) {
    UiDriver::click(w);
    settle();
  }
  // Picks `name` on the pick list the chooser's selector opened.
  void pickOnList(QAbstractButton* selector, const QString& name) {
    tap(selector);
    auto* list = qobject_cast<EKycSearchableList*>(page());
    ASSERT_NE(list, nullptr);
    // The row counts within filteredItems(), which is also what pickRow() is given. The loop runs
    // on after a hit, so the last item of that name wins. A name not in the list leaves -1, and
    // the assertion prints it.
    qsizetype row = -1;
    for (qsizetype i = 0; i < list->filteredItems().size(); ++i)
      if (list->filteredItems()[i].name() == name) row = i;
    ASSERT_GE(row, 0) << name.toStdString();
    list->pickRow(static_cast<int>(row));
    settle();
  }
  QJsonObject lastBody(const std::string& path) {
    auto r = lastTo(path);
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object() : QJsonObject();
  }

  // The whole scrolling column, also the part below the window.
  QWidget* content() const { return screen->findChild<QWidget*>(QStringLiteral("step_four_one_content")); }
  // A part of the page by its name, shown now.
  bool shown(const QString& name) const {
    // Several children may carry the same name, and a hidden one may come first, so all are looked
    // at. isVisible() is also false for a widget whose parent is hidden.
    for (QWidget* w : screen->findChildren<QWidget*>(name))
      if (w->isVisible()) return true;
    return false;
  }
  // Route of the full page shown now (a toast above it does not count).
  QString currentRoute() const { return nav->routeName(nav->routeIdOf(nav->currentPage())); }

  // A QPointer turns null when the page is destroyed, so a screen removed by navigation leaves no
  // dangling pointer in the fixture.
  QPointer<EKycStepFourPointOne> screen;
};

TEST_F(FourOneTest, PrefilledFromTheLead) {
  login();
  backend->setStallMs(1000);  // long enough to see the loading state
  backend->setFault("user-api/lead-auth/private/api/get-lead", sim::Fault::StallBeforeHeaders, 1);
  open(false);
  EXPECT_TRUE(LoadingOverlay::isShown());
  EXPECT_FALSE(screen->continueButton()->isEnabledFlag());
  // Before the lead has arrived no gender may look chosen: a default here would be taken for the
  // customer's own answer.
  EXPECT_EQ(selected(screen->genderButtons()), -1);
  EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("step_four_one_permanent_loading")), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded(); }));
  settle();
  EXPECT_FALSE(LoadingOverlay::isShown());
  EXPECT_TRUE(screen->continueButton()->isEnabledFlag());
  // The box index equals the gender code: "1" checks box 1, "0" checks box 0, and an empty gender
  // leaves -1.
  EXPECT_EQ(selected(screen->genderButtons()), 1);  // lead gender "1"
  EXPECT_EQ(selected(screen->usButtons()), 0);      // always asked again: "Không"
  EXPECT_FALSE(screen->genderError()->isVisible());
  ASSERT_NE(screen->permanentChooser(), nullptr);
  EXPECT_EQ(screen->permanentChooser()->provinceLabel(), QStringLiteral("Thành phố Hà Nội"));
  EXPECT_EQ(screen->permanentChooser()->districtLabel(), QStringLiteral("Quận Ba Đình"));
  EXPECT_EQ(screen->permanentChooser()->wardLabel(), QStringLiteral("Phường Kim Mã"));
  EXPECT_EQ(screen->permanentChooser()->detailField()->text(), QStringLiteral("Số 12 Ngõ 45 Phố Kim Mã"));
  // The lead's current address is its own: the chooser is shown, preset with it.
  ASSERT_NE(screen->currentChooser(), nullptr);
  EXPECT_EQ(screen->currentChooser()->provinceLabel(), QStringLiteral("Thành phố Hồ Chí Minh"));
  EXPECT_EQ(screen->currentChooser()->wardLabel(), QStringLiteral("Phường Bến Nghé"));
  EXPECT_EQ(screen->currentChooser()->detailField()->text(), QStringLiteral("93 Hàm Nghi"));
  // Index 0 is the purpose "OTHER", which is also what the continue test finds in the body for
  // this lead.
  EXPECT_EQ(screen->purposeDropDown()->selectedIndex(), 0);
  EXPECT_EQ(screen->stepIndicator()->step(), 4);
  saveScreenshot(content(), QStringLiteral("step_four_point_one_prefilled"));
}

TEST_F(FourOneTest, CurrentChooserShownWhileLoadingIsMadeAgainFromTheLoadedData) {
  login();
  // The flag lives in the notifier and not in the page, so it must be set before the page opens.
  // The page is then built with the current-address chooser already in it, before any province
  // list has come.
  state().setUsePermantAddressAsCurrentAddress(false);  // as an earlier visit left it
  backend->setStallMs(1000);
  backend->setFault("user-api/lead-auth/private/api/get-lead", sim::Fault::StallBeforeHeaders, 1);
  open(false);
  ASSERT_NE(screen->currentChooser(), nullptr);
  EXPECT_EQ(screen->currentChooser()->provinceLabel(), QStringLiteral("Chọn ..."));
  EXPECT_TRUE(screen->currentChooser()->provinceList().isEmpty());
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded(); }));
  settle();
  ASSERT_NE(screen->currentChooser(), nullptr);
  // The chooser is asked for again through the getter and not kept in a variable from before the
  // load, because the one built while waiting may have been replaced by now.
  EXPECT_EQ(screen->currentChooser()->provinceLabel(), QStringLiteral("Thành phố Hồ Chí Minh"));
  EXPECT_FALSE(screen->currentChooser()->provinceList().isEmpty());
}

TEST_F(FourOneTest, SameAddressRowTogglesTheCurrentChooser) {
  login(QStringLiteral("001092012323"));  // a lead that has every answer: same address, "SALARY", gender "0"
  open();
  EXPECT_EQ(selected(screen->genderButtons()), 0);
  EXPECT_EQ(screen->purposeDropDown()->selectedIndex(), 1);
  EXPECT_TRUE(state().usePermantAddressAsCurrentAddress());
  EXPECT_EQ(screen->currentChooser(), nullptr);
  // The picture is taken before the tap and compared by its pixels afterwards, so the icon must
  // really change and not only the flag behind it.
  const QImage checked = screen->sameAddressIcon()->pixmap().toImage();
  tap(screen->sameAddressRow());
  EXPECT_FALSE(state().usePermantAddressAsCurrentAddress());
  // One tap has to change two values together: the flag that decides whether the chooser is shown,
  // and the request copy that decides what is sent. If they drifted apart, the page would show one
  // thing and send another.
  EXPECT_FALSE(state().fourPointOneRequestModel().isUseCurAddress);
  EXPECT_NE(screen->sameAddressIcon()->pixmap().toImage(), checked);
  ASSERT_NE(screen->currentChooser(), nullptr);
  // Although the lead says both addresses are the same, it also holds a current address, and the
  // chooser that appears is preset with that.
  EXPECT_EQ(screen->currentChooser()->provinceLabel(), QStringLiteral("Thành phố Hồ Chí Minh"));
  tap(screen->sameAddressRow());
  EXPECT_EQ(screen->currentChooser(), nullptr);
  EXPECT_TRUE(state().fourPointOneRequestModel().isUseCurAddress);
}

TEST_F(FourOneTest, EmptyLeadShowsTheGenderErrorAndTheToastWithoutSending) {
  login(QStringLiteral("001092012333"));  // no gender, address or purpose
  open();
  saveScreenshot(content(), QStringLiteral("step_four_point_one_empty"));
  EXPECT_EQ(selected(screen->genderButtons()), -1);
  EXPECT_EQ(screen->permanentChooser()->provinceLabel(), QStringLiteral("Chọn ..."));
  // The gender error appears on pressing continue, not on opening the page. The press must end in
  // the error line and the toast, with no request sent.
  tap(screen->continueButton());
  EXPECT_TRUE(screen->genderError()->isVisible());
  EXPECT_EQ(screen->genderError()->text(), QStringLiteral("Vui lòng nhập trường này"));
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().message, QStringLiteral("Vui lòng nhập đầy đủ thông tin"));
  EXPECT_TRUE(toasts.back().error);
  EXPECT_EQ(requestsTo("additional/information"), 0);
  // The detail field marks itself empty when it loses the focus.
  QLineEdit* detail = screen->permanentChooser()->detailField();
  // The field checks itself on losing the focus, so it must hold the focus first: clearing a focus
  // it never had would raise no event.
  detail->setFocus();
  detail->clearFocus();
  settle();
  EXPECT_TRUE(state().residentalFourPointOneAddressError());
  EXPECT_TRUE(screen->permanentChooser()->isErrorShown(screen->permanentChooser()->addressError()));
  saveScreenshot(content(), QStringLiteral("step_four_point_one_errors"));
  detail->setFocus();
  QTest::keyClicks(detail, "12 Kim Ma");
  detail->clearFocus();
  settle();
  EXPECT_FALSE(state().residentalFourPointOneAddressError());
  // The typed text is looked for in the lead record and not in the request copy, since
  // fourPointOneRequest() takes the permanent address line from there when it builds the body.
  EXPECT_EQ(state().leadInfoResponseModel41().data.residentialAddress, QStringLiteral("12 Kim Ma"));
  // A gender pick clears its error line.
  tap(screen->genderButtons()->buttons()[0]);
  EXPECT_FALSE(screen->genderError()->isVisible());
  EXPECT_EQ(state().fourPointOneRequestModel().gender, QStringLiteral("0"));
}

TEST_F(FourOneTest, PermanentPicksEmptyTheLevelsBelowInBothRecords) {
  login();
  open();
  // The same chooser serves all three picks, so it has to survive each trip to a pick list and
  // back.
  EKycChooseAddress* chooser = screen->permanentChooser();
  pickOnList(chooser->provinceSelector(), QStringLiteral("Thành phố Đà Nẵng"));
  // Both are references to the live records. They are taken once, and the checks after each later
  // pick read the new values through them.
  const FourPointOneRequestModel& c = state().fourPointOneRequestModel();
  const LeadInfoResponseModel41::Data& g = state().leadInfoResponseModel41().data;
  EXPECT_EQ(c.residentialProvinceCode, QStringLiteral("48"));
  EXPECT_EQ(g.residentialProvinceCode, QStringLiteral("48"));
  EXPECT_EQ(c.residentialProvince, QStringLiteral("Thành phố Đà Nẵng"));
  EXPECT_TRUE(c.residentialDistrict.isEmpty() && c.residentialDistrictCode.isEmpty() && g.residentialDistrictCode.isEmpty());
  EXPECT_EQ(c.residentialWardCode, QStringLiteral("00025"));  // only a district pick empties the ward
  pickOnList(chooser->districtSelector(), QStringLiteral("Quận Hải Châu"));
  EXPECT_EQ(c.residentialDistrictCode, QStringLiteral("490"));
  // The district pick empties the ward code in both records and the ward name in the copy.
  // Otherwise a ward of Hà Nội would be sent with a district of Đà Nẵng.
  EXPECT_TRUE(c.residentialWardCode.isEmpty() && g.residentialWardCode.isEmpty() && c.residentialWard.isEmpty());
  pickOnList(chooser->wardSelector(), QStringLiteral("Phường Thạch Thang"));
  EXPECT_EQ(c.residentialWardCode, QStringLiteral("20197"));
  EXPECT_EQ(g.residentialWardCode, QStringLiteral("20197"));
  EXPECT_EQ(c.residentialWard, QStringLiteral("Phường Thạch Thang"));
  // The pick lists were unnamed pages: the history still ends with this screen.
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_four_point_one"));
}

TEST_F(FourOneTest, PurposePickStoresIndexAndCode) {
  login();
  open();
  // activated() is the signal Qt raises for a pick by the user. Setting the current index from
  // code does not raise it, so the test emits it directly.
  emit screen->purposeDropDown()->comboBox()->activated(1);
  settle();
  EXPECT_EQ(state().selectedUsesIndex(), 1);
  EXPECT_EQ(state().fourPointOneRequestModel().uses, QStringLiteral("SALARY"));
  EXPECT_EQ(screen->purposeDropDown()->selectedIndex(), 1);
}

TEST_F(FourOneTest, ContinueSendsTheBodyAndOpensFourTwo) {
  login();
  open();
  // Box 1 of this question means yes and gives "isUSCitizen":true in the body below; the preset
  // box 0 would give false.
  tap(screen->usButtons()->buttons()[1]);
  tap(screen->continueButton());
  // Both conditions are needed: the request is counted while its answer may still be on the way,
  // and the page opens 4.2 only once that answer is in.
  ASSERT_TRUE(pumpUntil([&] { return !state().isLoading() && requestsTo("additional/information") == 1; }));
  settle();
  const auto request = lastTo("additional/information");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  // The body is compared as text, not as parsed JSON, so the order of the keys and the lack of
  // blanks between them are checked as well.
  EXPECT_EQ(request->body,
            R"({"gender":"1","isUSCitizen":true,"residentialProvince":"Thành phố Hà Nội","residentialProvinceCode":"01",)"
            R"("residentialDistrict":"Quận Ba Đình","residentialDistrictCode":"001","residentialWard":"Phường Kim Mã",)"
            R"("residentialWardCode":"00025","residentialAddress":"Số 12 Ngõ 45 Phố Kim Mã","isUseCurAddress":false,)"
            R"("currentProvince":"Thành phố Hồ Chí Minh","currentDistrict":"Quận 1","currentWard":"Phường Bến Nghé",)"
            R"("currentProvinceCode":"79","currentDistrictCode":"760","currentWardCode":"26740",)"
            R"("currentAddress":"93 Hàm Nghi","uses":"OTHER"})");
  EXPECT_EQ(host.events.back(), (SeenEvent{QStringLiteral("REGISTER_eKYC_INFORMATION_CONFIRM"), {{"gender", "Female"}}}));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_four_point_two"));
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_four_point_two"));
  // 4.1 is still alive beneath 4.2, so a button left busy here would greet a customer who comes
  // back to it.
  EXPECT_FALSE(screen->continueButton()->isLoading());
}

TEST_F(FourOneTest, BackReturnsToTheLivenessInstruction) {
  login();
  NavigatorHelper::pushNamed(page(), QStringLiteral("/step_three_liveeness_instruction"));
  settle();
  open();
  tap(screen->stepIndicator()->backButton());
  EXPECT_EQ(host.eventNames().back(), QStringLiteral("REGISTER_eKYC_INFORMATION_BACK"));
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_three_liveeness_instruction"));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_three_liveeness_instruction"));
  // Two pages are left, so going back removed 4.1 instead of putting a second instruction page on
  // top of it.
  EXPECT_EQ(nav->count(), 2);

  // Resumed at 4.1 (no instruction screen in the history): the instruction replaces 4.1.
  NavigatorHelper::clearForTests();
  open();
  // The count is taken with 4.1 on top. An equal count after going back, with another route on
  // top, means one page took the place of the other.
  const int pages = nav->count();
  tap(screen->stepIndicator()->backButton());
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_three_liveeness_instruction"));
  EXPECT_EQ(nav->count(), pages);
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_three_liveeness_instruction"});
}

TEST_F(FourOneTest, AFailedLoadLiftsTheVeilAndLeavesTheWayBack) {
  login();
  // The last argument limits the fault to one request, so the next load of the lead is answered
  // normally.
  backend->setFault("user-api/lead-auth/private/api/get-lead", sim::Fault::Http500Html, 1);
  open(false);
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Failed(); }));
  settle();
  EXPECT_FALSE(LoadingOverlay::isShown());
  // There is no data to send, so continue stays off, while the veil must go so that the customer
  // can reach the back button and the offer to load again.
  EXPECT_FALSE(screen->continueButton()->isEnabledFlag());
  ASSERT_FALSE(toasts.empty());
  // The address placeholder does not go on saying it loads; the page offers to load again.
  EXPECT_FALSE(shown(QStringLiteral("step_four_one_permanent_loading")));
  EXPECT_TRUE(shown(QStringLiteral("step_four_one_load_failed")));
  tap(screen->stepIndicator()->backButton());
  EXPECT_EQ(currentRoute(), QStringLiteral("/step_three_liveeness_instruction"));

  // An answer that cannot be read, which the back-end client passes on without a toast, gets one too.
  toasts.clear();
  backend->setFault("user-api/static/province/find-all", sim::Fault::NotJson, 1);
  open(false);
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Failed(); }));
  settle();
  EXPECT_FALSE(LoadingOverlay::isShown());
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().message, QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"));
  EXPECT_FALSE(shown(QStringLiteral("step_four_one_permanent_loading")));
  ASSERT_TRUE(shown(QStringLiteral("step_four_one_load_failed")));
  saveScreenshot(content(), QStringLiteral("step_four_point_one_load_failed"));

  // Loading again repeats the load; this time it comes, and the page is as after a first load.
  backend->setStallMs(1000);  // long enough to see the page wait again
  backend->setFault("user-api/lead-auth/private/api/get-lead", sim::Fault::StallBeforeHeaders, 1);
  // Requests of the failed loads are dropped here, so the counts after the retry belong to the
  // reload alone.
  backend->clearRequests();
  QWidget* retry = screen->findChild<QWidget*>(QStringLiteral("step_four_one_load_failed_retry"));
  ASSERT_NE(retry, nullptr);
  tap(retry);
  EXPECT_TRUE(LoadingOverlay::isShown());
  EXPECT_FALSE(shown(QStringLiteral("step_four_one_load_failed")));
  EXPECT_TRUE(shown(QStringLiteral("step_four_one_permanent_loading")));
  ASSERT_TRUE(pumpUntil([&] { return state().isLeadInfo41Loaded(); }));
  settle();
  EXPECT_EQ(requestsTo("get-lead"), 1);
  // One load asks for provinces twice, and the notifier keeps two province lists: provinceInfos()
  // and provinceInfosHasBrannch(). A retry has to repeat both requests, not only the one that
  // failed.
  EXPECT_EQ(requestsTo("province/find-all"), 2);
  EXPECT_FALSE(LoadingOverlay::isShown());
  EXPECT_FALSE(shown(QStringLiteral("step_four_one_load_failed")));
  EXPECT_TRUE(screen->continueButton()->isEnabledFlag());
  EXPECT_EQ(selected(screen->genderButtons()), 1);
  ASSERT_NE(screen->permanentChooser(), nullptr);
  EXPECT_EQ(screen->permanentChooser()->provinceLabel(), QStringLiteral("Thành phố Hà Nội"));
  saveScreenshot(content(), QStringLiteral("step_four_point_one_load_reloaded"));
  // Sending the page after the reload shows that the request copy was filled again too, not just
  // the widgets.
  tap(screen->continueButton());
  ASSERT_TRUE(pumpUntil([&] { return !state().isLoading() && requestsTo("additional/information") == 1; }));
  settle();
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_four_point_two"));
}

TEST_F(FourOneTest, ACoveredScreenLeavesTheVeilAlone) {
  login();
  open();
  NavigatorHelper::pushNamed(page(), QStringLiteral("/step_four_test_screen"));  // a page of no screen
  settle();
  LoadingOverlay::show();
  // The covered screen has finished loading and would have no use for a veil. Were it to act on
  // this change while covered, it would hide the veil that the page above is showing.
  state().setSelectedUsesIndex(2);  // any change of step four reaches the covered 4.1
  settle();
  EXPECT_TRUE(LoadingOverlay::isShown());
  // The overlay is reached through static calls and not through the fixture, so it is taken down
  // here to keep it out of whatever runs next.
  LoadingOverlay::hide();
}

}  // namespace
}  // namespace stepfourtest
