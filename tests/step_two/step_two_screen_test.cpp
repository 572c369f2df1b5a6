/*
 * Drives the step-two screen with keys, clicks and focus changes and checks the widgets, the state
 * object and the requests that reach the simulated back end. Typing in the tail field sets the
 * tail number and the length range; the main button searches; the answer fills the group buttons
 * and the account list; a group button chooses which numbers are listed, and "Chọn" takes one. The
 * fixture's tests call openStepTwo() first, because `screen` and find() depend on it, and use
 * waitIdle() before they check an answer. Two plain tests cover the amount texts and the group
 * buttons without starting the module.
 */
#include "step_two_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "components/ekyc_button_action.h"
#include "components/ekyc_drop_down_button.h"
#include "components/ekyc_edit_text.h"
#include "components/ekyc_radio.h"
#include "platform/base/shown_text.h"
#include "step_two/account_list/ekyc_account_list.h"
#include "step_two/account_list/ekyc_account_list_button.h"
#include "step_two/fee_modal/fee_detail_modal.h"
#include "step_two/fee_modal/fee_detail_modal_notifier.h"
#include "step_two/select_buttons/ekyc_step_two_select_button_action.h"
#include "step_two/select_buttons/ekyc_step_two_select_button_action_no_bg.h"
#include "step_two/select_buttons/ekyc_step_two_select_buttons.h"
#include "support/screenshot.h"

namespace steptwotest {
namespace {

using StepTwoScreen = StepTwoTest;

const QColor kBrand(0x0A, 0x7E, 0x3D);

// The ranges are known by index: 0 is 3 to 6 digits, 1 is 7 to 9, 2 is 10 to 12 and 3 is 13 to 15.
// Each edit sets the index anew from the digit count, which is why a range picked by hand lasts
// only until the next key.
TEST_F(StepTwoScreen, DigitCountPicksTheLengthRangeUntilTheCustomerPicksOne) {
  openStepTwo();
  QLineEdit* input = screen->tailInput();
  input->setFocus(Qt::MouseFocusReason);
  struct Step {
    int digitsAfter;
    const char* shown;
  };
  // Typed one digit at a time, then deleted again.
  const Step steps[] = {{4, "3 đến 6 số"}, {7, "7 đến 9 số"}, {10, "10 đến 12 số"},
                        {13, "13 đến 15 số"}, {15, "13 đến 15 số"}, {9, "7 đến 9 số"}, {2, "3 đến 6 số"}};
  // Each entry goes on from the text the one before left: from 7 to 10 types three digits, from 15
  // to 9 deletes six. The counts touch the edges of the ranges, where a wrong comparison would
  // show; 2 lies below the smallest range and still gives the first one.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.digitsAfter);
    while (input->text().size() < step.digitsAfter) QTest::keyClick(input, Qt::Key_6);
    while (input->text().size() > step.digitsAfter) QTest::keyClick(input, Qt::Key_Backspace);
    // The field and the state object must agree after an edit, since a search works from the
    // state's tail number and not from the widget.
    EXPECT_EQ(state().tailNumber(), input->text());
    EXPECT_EQ(screen->lengthDropDown()->shownTitle(), QString::fromUtf8(step.shown));
  }
  // At most 15 digits.
  for (int i = 0; i < 20; ++i) QTest::keyClick(input, Qt::Key_8);
  // The field held 2 digits before the loop, so 13 of the 20 key presses are taken and the last 7
  // are refused.
  EXPECT_EQ(input->text().size(), 15);

  // A picked range holds until the next edit.
  QTest::keyClick(input, Qt::Key_Backspace);
  // Emits the signal that a pick by the person would send. The field holds 14 digits here, so
  // range 1 does not fit the count and can come from the pick alone.
  screen->lengthDropDown()->comboBox()->activated(1);
  settle();
  EXPECT_EQ(state().selectedTailNumberType(), 1);
  EXPECT_EQ(screen->lengthDropDown()->shownTitle(), QStringLiteral("7 đến 9 số"));
  QTest::keyClick(input, Qt::Key_Backspace);
  // 13 digits are left, which belong to index 3, so the pick of index 1 is gone.
  EXPECT_EQ(state().selectedTailNumberType(), 3);
}

// The page opens in phone mode with the number from step one. Focus alone, without a typed digit,
// must switch the radios, show the length drop-down and change the main button's title.
TEST_F(StepTwoScreen, FocusOnTheTailFieldSwitchesToTailMode) {
  openStepTwo();
  EXPECT_TRUE(find<EKycRadio>(QStringLiteral("step_two_radio_phone"))->isSelected());
  EXPECT_FALSE(screen->lengthDropDown()->isVisible());
  EXPECT_EQ(screen->mainButton()->title(), QStringLiteral("Tiếp tục"));
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("step_two_phone"))->text(), kPhone);

  // Focus events need an active window, which the fixture asks for with activateWindow.
  screen->tailInput()->setFocus(Qt::MouseFocusReason);
  settle();
  EXPECT_EQ(state().specialNumberType(), EKycStepTwoNotifier::kTailNumberType);
  EXPECT_TRUE(find<EKycRadio>(QStringLiteral("step_two_radio_tail"))->isSelected());
  EXPECT_FALSE(find<EKycRadio>(QStringLiteral("step_two_radio_phone"))->isSelected());
  EXPECT_TRUE(screen->lengthDropDown()->isVisible());
  EXPECT_EQ(screen->mainButton()->title(), QStringLiteral("Tìm kiếm"));
  saveScreenshot(root.get(), QStringLiteral("step_two_tail_mode"));
}

// "3 đến 6 số" with a tail of two or three digits finds four length groups: their row must fit
// the window (it neither wraps nor scrolls), and nothing on the page may become wider than it.
TEST_F(StepTwoScreen, FourLengthGroupsStayWithinTheWindow) {
  // Both tails run on one page: `screen` is null only in the first round, so the second search
  // replaces the results of the first.
  for (const char* tail : {"68", "686"}) {
    SCOPED_TRACE(tail);
    if (!screen) openStepTwo();
    ASSERT_NO_FATAL_FAILURE(search(QString::fromLatin1(tail), 0));
    EKycStepTwoSelectButtons* groups = screen->groupButtons();
    ASSERT_EQ(groups->items().size(), 4);
    saveScreenshot(root.get(), QStringLiteral("step_two_four_groups_") + QLatin1String(tail));
    const int width = root->width();
    // The content is checked apart from the page, since a page of the right width can still hold
    // content that is wider than itself.
    for (QWidget* w : {static_cast<QWidget*>(screen.data()), find<QWidget>(QStringLiteral("step_two_content"))})
      EXPECT_LE(w->width(), width) << w->objectName().toStdString();
    // Gives the x just past the widget's last pixel in window coordinates, so widgets nested at
    // different depths can be compared.
    auto rightEdge = [&](QWidget* w) { return w->mapTo(root.get(), QPoint(w->width(), 0)).x(); };
    for (const EKycStepTwoSelectButtonModel& item : groups->items()) {
      auto* button = static_cast<QAbstractButton*>(groups->buttonFor(item.id));
      // The page keeps 18 pixels free at the side: in a window 390 wide, a right edge may reach
      // 372 at most.
      EXPECT_LE(rightEdge(button), width - 18) << item.name.toStdString();
      // The whole label stays readable.
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << item.name.toStdString();
    }
    EXPECT_LE(rightEdge(screen->lengthDropDown()), width - 18);
    EXPECT_LE(rightEdge(screen->mainButton()), width - 18);
    EXPECT_LE(rightEdge(screen->accountList()), width - 18);
  }
}

TEST_F(StepTwoScreen, SearchShowsGroupsAndOnlyThePickedGroupsNumbers) {
  openStepTwo();
  screen->tailInput()->setFocus(Qt::MouseFocusReason);
  for (const char c : std::string("6868686")) QTest::keyClick(screen->tailInput(), c);
  // Seven typed digits give index 1, which the request further down must carry as "7-9".
  EXPECT_EQ(state().selectedTailNumberType(), 1);
  screen->mainButton()->click();
  // Checked before any event is handled, so the button has to turn busy within the click itself.
  EXPECT_TRUE(screen->mainButton()->isLoading());
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(screen->mainButton()->isLoading());
  EXPECT_EQ(lastBody(kSearchPath).value("range").toString(), QStringLiteral("7-9"));

  // Groups 7, 8 and 9 digits; the first is filled.
  EKycStepTwoSelectButtons* groups = screen->groupButtons();
  ASSERT_EQ(groups->items().size(), 3);
  // The widget's class tells whether a group is picked: the filled one is an
  // EKycStepTwoSelectButtonAction, the others are the NoBg kind. A pick therefore exchanges
  // widgets, and buttonFor() must be asked again after it instead of keeping an old pointer.
  EXPECT_NE(qobject_cast<EKycStepTwoSelectButtonAction*>(groups->buttonFor(0)), nullptr);
  EXPECT_NE(qobject_cast<EKycStepTwoSelectButtonActionNoBg*>(groups->buttonFor(1)), nullptr);
  EXPECT_EQ(static_cast<QAbstractButton*>(groups->buttonFor(1))->text(), QStringLiteral("TK 8 ký tự"));

  // A number counts as shown when its button exists and is visible. Both this helper and the next
  // walk the state's list in order, so their results can be compared directly.
  auto shownNumbers = [&] {
    QStringList numbers;
    for (const EKycAccountListModel& m : state().accountList())
      if (auto* b = find<EKycAccountListButton>(QStringLiteral("account_select_") + m.accountNumber); b && b->isVisible())
        numbers << m.accountNumber;
    return numbers;
  };
  auto numbersOfLength = [&](int length) {
    QStringList numbers;
    for (const EKycAccountListModel& m : state().accountList())
      if (m.accountLength == length) numbers << m.accountNumber;
    return numbers;
  };
  EXPECT_TRUE(screen->accountList()->isVisible());
  EXPECT_EQ(shownNumbers(), numbersOfLength(7));
  saveScreenshot(root.get(), QStringLiteral("step_two_search_results"));
  // On a short screen the page scrolls, and still no scroll bar takes width from the list.
  root->resize(390, 500);
  settle();
  // The window less 18 pixels on both sides: 390 - 36 = 354.
  EXPECT_EQ(screen->accountList()->width(), root->width() - 36);
  root->resize(390, 844);
  settle();

  static_cast<QAbstractButton*>(groups->buttonFor(1))->click();
  settle();
  EXPECT_EQ(state().selectedEKycStepTwoSelectButtonIndex(), 1);
  EXPECT_NE(qobject_cast<EKycStepTwoSelectButtonAction*>(groups->buttonFor(1)), nullptr);
  EXPECT_NE(qobject_cast<EKycStepTwoSelectButtonActionNoBg*>(groups->buttonFor(0)), nullptr);
  EXPECT_EQ(shownNumbers(), numbersOfLength(8));

  // Fee line and the struck-through fee before reduction of a shown row.
  const EKycAccountListModel& row = state().accountList().at(3);
  auto* fee = find<QLabel>(QStringLiteral("account_fee_") + row.accountNumber);
  auto* original = find<QLabel>(QStringLiteral("account_fee_origional_") + row.accountNumber);
  ASSERT_NE(fee, nullptr);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(fee->text(), EKycAccountList::amountText(row.fee) + QStringLiteral(" VND"));
  EXPECT_EQ(original->text(), EKycAccountList::amountText(row.feeOrigional) + QStringLiteral(" VND"));
  EXPECT_TRUE(original->font().strikeOut());
  EXPECT_FALSE(fee->font().strikeOut());

  // Taking a number: every "Chọn" disabled, the pressed one busy, until the answer.
  auto* take = find<EKycAccountListButton>(QStringLiteral("account_select_") + row.accountNumber);
  take->click();
  settle();
  for (const QString& n : numbersOfLength(8)) {
    auto* b = find<EKycAccountListButton>(QStringLiteral("account_select_") + n);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isEnabledFlag());
    // True for the pressed number and false for its neighbours, so a list that shows all buttons
    // as busy fails too.
    EXPECT_EQ(b->isLoading(), n == row.accountNumber);
  }
  ASSERT_TRUE(waitIdle());
  // The answer alone moves on to the next step; no further tap is needed.
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three"));
}

// A hostile search answer: thousands of numbers in each group. The table is as tall as all of
// them, but only the rows on screen exist; a typed digit leaves them as they are, a group tap and
// a scroll rebind them, and the last number can still be taken.
TEST_F(StepTwoScreen, ThousandsOfNumbersMakeOnlyTheRowsOnScreen) {
  openStepTwo();
  // Set once the page is open, so the search is the first step of this test to run under this
  // profile.
  backend->setProfile(sim::Profile::Hostile);
  QLineEdit* input = screen->tailInput();
  input->setFocus(Qt::MouseFocusReason);
  for (const char c : std::string("6868686")) QTest::keyClick(input, c);
  screen->mainButton()->click();
  ASSERT_TRUE(waitIdle());
  EKycAccountList* list = screen->accountList();
  // This is the count of the picked group, not of the whole answer.
  ASSERT_EQ(list->shownAccounts().size(), 3000);
  // The list takes its full height for 3000 rows although few row widgets exist; that gives the
  // page's scroll area the right range to scroll over.
  EXPECT_EQ(list->height(), 2 + EKycAccountList::kHeaderHeight + 3000 * EKycAccountList::kRowHeight);
  // Rows that fit a window 844 high, the spare rows above and below, and 2 more for the rows cut
  // at the edges and the remainder lost in the division.
  const int atMost = 844 / EKycAccountList::kRowHeight + 2 * EKycAccountList::kRowsBeyondScreen + 2;
  auto visibleButtons = [&] {
    QList<EKycAccountListButton*> shown;
    for (auto* b : list->findChildren<EKycAccountListButton*>())
      if (b->isVisible()) shown.append(b);
    return shown;
  };
  const QList<EKycAccountListButton*> before = visibleButtons();
  ASSERT_FALSE(before.isEmpty());
  EXPECT_LE(list->madeRowCount(), atMost);
  // Every row made has a visible button, so no hidden rows are kept beside them.
  EXPECT_EQ(list->madeRowCount(), before.size());
  // The first rows show the group's first numbers, without a bidi control.
  const EKycAccountListModel first = list->shownAccounts().first();
  ASSERT_NE(find<EKycAccountListButton>(QStringLiteral("account_select_") + first.accountNumber), nullptr);
  const auto* number = find<QLabel>(QStringLiteral("account_number_") + first.accountNumber);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->text(), first.accountNumber);
  // Cutting the shown text once more changes nothing, so nothing is left in it that cut() would
  // remove or shorten.
  EXPECT_EQ(ShownText::cut(number->text()), number->text());
  saveScreenshot(root.get(), QStringLiteral("step_two_thousands_of_numbers"));

  // A typed digit changes the range, not the rows.
  QTest::keyClick(input, Qt::Key_8);
  settle();
  // Compares pointers: rows that were destroyed and built again would fail here even with the same
  // numbers on them.
  EXPECT_EQ(visibleButtons(), before);
  // Counts hidden buttons as well, so spare rows made by the key press would show up.
  EXPECT_EQ(list->findChildren<EKycAccountListButton*>().size(), before.size());

  // Another group: the same rows, bound to its numbers.
  static_cast<QAbstractButton*>(screen->groupButtons()->buttonFor(1))->click();
  settle();
  ASSERT_EQ(list->shownAccounts().size(), 3000);
  // The first number must have the length of the group just picked, which ties the list to the
  // state's selection.
  EXPECT_EQ(list->shownAccounts().first().accountLength, state().getCurrentSelectedAccountLength());
  EXPECT_NE(find<EKycAccountListButton>(QStringLiteral("account_select_") + list->shownAccounts().first().accountNumber),
            nullptr);
  // Buttons are named after the number they are bound to, so a rebound row can no longer be found
  // under its old one.
  EXPECT_EQ(find<EKycAccountListButton>(QStringLiteral("account_select_") + first.accountNumber), nullptr);
  EXPECT_LE(list->findChildren<EKycAccountListButton*>().size(), atMost);

  // Scrolled to the end: the last rows exist, and "Chọn" of the last takes that number.
  auto* scroll = screen->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  settle();
  // Read after the scroll has settled; the button for this number is expected only now that the
  // end of the list is on screen.
  const EKycAccountListModel last = list->shownAccounts().last();
  auto* take = find<EKycAccountListButton>(QStringLiteral("account_select_") + last.accountNumber);
  ASSERT_NE(take, nullptr);
  EXPECT_TRUE(take->isVisible());
  EXPECT_LE(list->madeRowCount(), atMost);
  saveScreenshot(root.get(), QStringLiteral("step_two_thousands_of_numbers_end"));
  // Taking the number needs an ordinary answer, so the profile goes back before the click.
  backend->setProfile(sim::Profile::Normal);
  take->click();
  ASSERT_TRUE(waitIdle());
  // The request must carry the last number of the list, which shows that a rebound row takes the
  // number it displays and not one it was bound to earlier.
  EXPECT_EQ(lastBody(kSelectPath).value("accountNumber").toString(), last.accountNumber);
}

TEST_F(StepTwoScreen, PhoneRadioAfterASearchEmptiesFieldGroupsAndList) {
  openStepTwo();
  screen->tailInput()->setFocus(Qt::MouseFocusReason);
  for (const char c : std::string("686")) QTest::keyClick(screen->tailInput(), c);
  screen->mainButton()->click();
  ASSERT_TRUE(waitIdle());
  // These two are assertions because the checks after the radio tap would mean nothing if the
  // search had found no groups or shown no list.
  ASSERT_FALSE(screen->groupButtons()->items().isEmpty());
  ASSERT_TRUE(screen->accountList()->isVisible());

  find<EKycRadio>(QStringLiteral("step_two_radio_phone"))->click();
  settle();
  EXPECT_EQ(screen->tailInput()->text(), QString());
  EXPECT_TRUE(screen->groupButtons()->items().isEmpty());
  // An id without a button gives null, so a caller has to check after the groups were emptied.
  EXPECT_EQ(screen->groupButtons()->buttonFor(0), nullptr);
  EXPECT_FALSE(screen->accountList()->isVisible());
  EXPECT_FALSE(screen->lengthDropDown()->isVisible());
  EXPECT_EQ(screen->mainButton()->title(), QStringLiteral("Tiếp tục"));

  // The tail radio keeps typed digits.
  screen->tailInput()->setText(QString());
  // The field is empty and the state holds "1234", so the text seen after the tap can only have
  // come from the state.
  state().setTailNumber(QStringLiteral("1234"));
  find<EKycRadio>(QStringLiteral("step_two_radio_tail"))->click();
  settle();
  EXPECT_EQ(screen->tailInput()->text(), QStringLiteral("1234"));
}

// A search still on its way when the person takes the phone number (or takes it and comes back
// to the tail): its numbers are for an option left meanwhile and fill nothing, so "Tiếp tục"
// takes the phone number as asked.
TEST_F(StepTwoScreen, ASearchAnsweredAfterThePersonTookAnotherOptionIsDropped) {
  // In the second round the person is back in tail mode when the answer comes, so comparing the
  // current mode is not enough to know that the answer is out of date; having left the option in
  // between must count.
  for (const bool backToTail : {false, true}) {
    SCOPED_TRACE(backToTail);
    openStepTwo();
    screen->tailInput()->setFocus(Qt::MouseFocusReason);
    for (const char c : std::string("6868")) QTest::keyClick(screen->tailInput(), c);
    // Holds back one request to this path until releaseHeld(), which lets the test put the radio
    // taps between the question and the answer.
    backend->setFault("user-api/lead-auth/private/api/search/special-account", sim::Fault::Hold, 1);
    screen->mainButton()->click();
    // Waits until the back end has the request, so the option surely changes after the search was
    // sent.
    ASSERT_TRUE(pumpUntil([&] { return backend->heldCount() == 1; }));
    find<EKycRadio>(QStringLiteral("step_two_radio_phone"))->click();
    if (backToTail) find<EKycRadio>(QStringLiteral("step_two_radio_tail"))->click();
    settle();
    // Removes what was recorded up to the taps, so an event found below can only stem from the
    // late answer.
    host.events.clear();
    backend->releaseHeld();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(state().accountList().isEmpty());
    EXPECT_TRUE(screen->groupButtons()->items().isEmpty());
    EXPECT_FALSE(screen->accountList()->isVisible());
    EXPECT_TRUE(host.events.empty()) << "the search's events belong to its answer";
    if (backToTail) continue;
    // Without this, lastRequest() could return a request from before the click.
    backend->clearRequests();
    screen->mainButton()->click();
    ASSERT_TRUE(waitIdle());
    const auto chosen = backend->lastRequest("user-api/lead-auth/private/api/select/special-account");
    ASSERT_TRUE(chosen.has_value());
    // Compared as JSON objects: the order of the keys does not matter, but a missing or additional
    // key fails.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(chosen->body)).object(),
              (QJsonObject{{"accountNumber", kPhone}, {"isPhone", true}}));
    // The next round pushes step two again, so this one is taken off first.
    NavigatorHelper::popUntil(nav->currentPage(), QStringLiteral("/step_one"));
    settle();
  }
}

TEST_F(StepTwoScreen, DeclineInProgressShowsTheIndicatorInPlaceOfTheLink) {
  openStepTwo();
  saveScreenshot(root.get(), QStringLiteral("step_two_phone_mode"));
  auto* link = find<QAbstractButton>(QStringLiteral("step_two_decline"));
  auto* progress = find<QWidget>(QStringLiteral("step_two_decline_progress"));
  EXPECT_TRUE(link->isVisible());
  EXPECT_FALSE(progress->isVisible());
  // The checks after the click run without handling events, so link and indicator must swap within
  // the click. The main button stays as it is: the decline has its own indicator.
  link->click();
  EXPECT_FALSE(link->isVisible());
  EXPECT_TRUE(progress->isVisible());
  EXPECT_FALSE(screen->mainButton()->isLoading());
  // Lets the decline finish, so its answer does not arrive while the fixture is being taken down.
  ASSERT_TRUE(waitIdle());
}

TEST_F(StepTwoScreen, BackIconReturnsToStepOneKeepingTheChoice) {
  openStepTwo();
  screen->tailInput()->setFocus(Qt::MouseFocusReason);
  for (const char c : std::string("6868")) QTest::keyClick(screen->tailInput(), c);
  auto* back = screen->findChild<QAbstractButton*>(QStringLiteral("ekycStepIndicatorBack"));
  ASSERT_NE(back, nullptr);
  back->click();
  settle();
  // The page is destroyed and not merely hidden. The page opened next is a new object, so its text
  // and radio must be filled from the state object.
  EXPECT_TRUE(screen.isNull());
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_one"});
  openStepTwo();
  EXPECT_EQ(screen->tailInput()->text(), QStringLiteral("6868"));
  EXPECT_TRUE(find<EKycRadio>(QStringLiteral("step_two_radio_tail"))->isSelected());
}

TEST(StepTwoAmounts, AmountTextsOfTheList) {
  struct Row {
    const char* amount;
    const char* fee;
    const char* original;
  };
  // Only the exact text "0" reads "Miễn phí" and only in the fee line; "0.0" gives "0 VND", and
  // the original fee gives "0 VND" for both. Decimals are dropped, so 1200000.4 becomes 1 200 000,
  // and digits are grouped in threes from the right, so 12345678901 becomes 12 345 678 901. A text
  // that is no number passes through.
  const Row rows[] = {
      {"0", "Miễn phí", "0 VND"},
      {"0.0", "0 VND", "0 VND"},
      {"1200000", "1 200 000 VND", "1 200 000 VND"},
      {"1200000.4", "1 200 000 VND", "1 200 000 VND"},
      {"1500000.0", "1 500 000 VND", "1 500 000 VND"},
      {"999", "999 VND", "999 VND"},
      {"1000", "1 000 VND", "1 000 VND"},
      {"12345678901", "12 345 678 901 VND", "12 345 678 901 VND"},
      {"n/a", "n/a VND", "n/a VND"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.amount);
    EXPECT_EQ(EKycAccountList::feeLine(QString::fromUtf8(row.amount)), QString::fromUtf8(row.fee));
    EXPECT_EQ(EKycAccountList::originalFeeLine(QString::fromUtf8(row.amount)), QString::fromUtf8(row.original));
  }
  // A server text that is no amount is shown as it is, but never megabytes of it.
  EXPECT_EQ(EKycAccountList::amountText(QString(1024 * 1024, QLatin1Char('x'))).size(), ShownText::kMaxLength);
}

TEST(StepTwoGroupButtons, PickedGroupIsFilledAndAnUnknownIndexFillsNone) {
  const QList<EKycStepTwoSelectButtonModel> items{{0, QStringLiteral("TK 7 ký tự"), QStringLiteral("7")},
                                                  {1, QStringLiteral("TK 10 ký tự"), QStringLiteral("10")}};
  std::vector<int> pressed;
  // The second argument is the picked index, here 0; the callback gets the model of the pressed
  // button, from which its id is noted.
  EKycStepTwoSelectButtons row(items, 0, [&](const EKycStepTwoSelectButtonModel& m) { pressed.push_back(m.id); });
  EXPECT_NE(qobject_cast<EKycStepTwoSelectButtonAction*>(row.buttonFor(0)), nullptr);
  EXPECT_NE(qobject_cast<EKycStepTwoSelectButtonActionNoBg*>(row.buttonFor(1)), nullptr);
  static_cast<QAbstractButton*>(row.buttonFor(1))->click();
  static_cast<QAbstractButton*>(row.buttonFor(0))->click();
  // The button that was filled at the start reports its press as well, and the ids come in the
  // order of the clicks.
  EXPECT_EQ(pressed, (std::vector<int>{1, 0}));

  // Neither item has 5 as its id or position, so both buttons must be of the unfilled kind.
  row.setItems(items, 5);
  // No event loop runs in this plain test, so deferred deletions are carried out by hand; buttons
  // still waiting for theirs would be counted by findChildren() below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(row.findChildren<EKycStepTwoSelectButtonAction*>().size(), 0);
  EXPECT_EQ(row.findChildren<EKycStepTwoSelectButtonActionNoBg*>().size(), 2);
}

TEST_F(StepTwoScreen, FeePageShowsTheScheduleAndClosesWithoutTouchingTheHistory) {
  openStepTwo();
  const QStringList history = NavigatorHelper::routingHistory();
  // The first round closes with the button, the second by a click beside the schedule; opening it
  // twice also shows that a closed page can come back.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    find<QAbstractButton>(QStringLiteral("step_two_fee_link"))->click();
    settle();
    auto* page = qobject_cast<FeeDetailModal*>(nav->currentPage());
    ASSERT_NE(page, nullptr);
    // The page is pushed without a route name, and the routing history stays as it was.
    EXPECT_EQ(nav->topRouteName(), QString());
    EXPECT_EQ(NavigatorHelper::routingHistory(), history);

    const QList<FeeDetailModel>& rows = lookupState<FeeDetailModalNotifier>().lstFeeDetailModel();
    ASSERT_EQ(rows.size(), 4);
    // The texts are compared exactly, including the uneven spaces in "10- 12" and "3- 6". The
    // shortest numbers come last, unlike in the length drop-down.
    const char* lengths[] = {"7-9 ký tự", "10- 12 ký tự", "13-15 ký tự", "3- 6 ký tự"};
    const char* fees[] = {"12-300 triệu", "0-180 triệu", "0-120 triệu", "50-300 tr"};
    for (int i = 0; i < 4; ++i) {
      // Row numbers start at 1, as do the widget names fee_row_1 to fee_row_4 and the argument of
      // rowColor().
      EXPECT_EQ(rows[i].index, i + 1);
      EXPECT_EQ(rows[i].packageNameDescription, QString::fromUtf8(lengths[i]));
      EXPECT_EQ(rows[i].fee, QString::fromUtf8(fees[i]));
      ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("fee_row_%1").arg(i + 1)), nullptr);
    }
    EXPECT_EQ(rows[0].example, QStringLiteral("Miễn phí số ngày sinh\n12121996\n2828282\n666555666"));
    EXPECT_EQ(rows[3].example, QStringLiteral("668, 7779, 88688"));
    // Odd rows are white and even rows grey; the drawn picture is compared with the same function
    // below.
    EXPECT_EQ(FeeDetailModal::rowColor(1), QColor(Qt::white));
    EXPECT_EQ(FeeDetailModal::rowColor(3), QColor(Qt::white));
    EXPECT_EQ(FeeDetailModal::rowColor(2), QColor(0xF3, 0xF4, 0xF5));
    EXPECT_EQ(FeeDetailModal::rowColor(4), QColor(0xF3, 0xF4, 0xF5));

    // Row colours as drawn, sampled at the left edge of each row's middle.
    const QImage shot = page->grab().toImage();
    for (int i = 1; i <= 4; ++i) {
      QWidget* r = page->findChild<QWidget*>(QStringLiteral("fee_row_%1").arg(i));
      const QPoint at = r->mapTo(page, QPoint(20, r->height() / 2));
      // A widget position serves as a pixel position here, which holds at a device pixel ratio of
      // 1.
      EXPECT_EQ(shot.pixelColor(at), FeeDetailModal::rowColor(i)) << i;
    }
    if (round == 0) saveScreenshot(root.get(), QStringLiteral("step_two_fee_page"));

    if (round == 0) {
      page->findChild<QAbstractButton*>(QStringLiteral("fee_close"))->click();
    } else {
      QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));  // the veil around the schedule
    }
    settle();
    // The same step-two page is on top again, not a new one, so what the person entered there is
    // still in place.
    EXPECT_EQ(nav->currentPage(), screen.data());
    EXPECT_EQ(NavigatorHelper::routingHistory(), history);
    EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_two"));
  }
}

}  // namespace
}  // namespace steptwotest
