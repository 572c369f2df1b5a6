/*
 * Drives the notifier behind the step-two screen against a test back end and checks what it sends,
 * shows and navigates to. A test opens the screen, sets the mode or tail, and starts a request by
 * a direct notifier call or a button press. It then pumps until the notifier is idle and compares
 * the recorded requests, host events, toasts and routes. Those records build up, so loops clear
 * them between rounds and pop back to step two. Busy flags are checked before waiting, because
 * they must be set as soon as a call is made.
 */
#include "step_two_fixture.h"

#include <QAbstractButton>

#include "apis/api_network.h"
#include "components/ekyc_button_action.h"
#include "flow/onboarding_session.h"

namespace steptwotest {
namespace {

using StepTwoState = StepTwoTest;

// Builds one expected host event. Tests compare whole vectors of these, so a missing, extra or
// reordered event fails as well as a wrong value.
SeenEvent ev(const QString& name, std::vector<std::pair<QString, QString>> pairs) { return {name, std::move(pairs)}; }

const QString kInput = QStringLiteral("REGISTER_ESODEP_NUMBER_INPUT");
const QString kInputAdj = QStringLiteral("REGISTER_ESODEP_NUMBER_INPUT_INS_ADJ");
const QString kChoose = QStringLiteral("REGISTER_ESODEP_CHOOSE_ACCOUNT");

// Every progress code, with the route step two continues to (empty: stays on step two).
TEST_F(StepTwoState, NavigateStepFollowsTheProgressCode) {
  struct Row {
    const char* lastStep;
    const char* route;
  };
  // Blank codes lead to step three, but other codes are not trimmed: "3-0" matches and " 3-0" does
  // not. Codes starting with 3 or 4 need a full match, so "3" and "3-4" lead nowhere, while "25"
  // still goes to step three.
  const Row rows[] = {
      {"", "/step_three"},          {"   ", "/step_three"},          {"1", "/step_three"},
      {"1-2", "/step_three"},       {"2-0", "/step_three"},          {"25", "/step_three"},
      {"3-0", "/step_three"},       {"3-1", "/step_three"},          {"3-2", "/step_three"},
      {"3-3", "/step_four_point_one"}, {"4-1", "/step_four_point_two"}, {"4-2", "/step_four_point_two"},
      {" 3-0", ""},                 {"3-4", ""},                     {"3", ""},
      {"3-3 ", ""},                 {"4-3", ""},                     {"5-1", ""},
      {"x", ""},
  };
  openStepTwo();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lastStep);
    // The row before may have left another page on top, so each row starts from step two again.
    NavigatorHelper::popUntil(nav->currentPage(), QStringLiteral("/step_two"));
    settle();
    ASSERT_EQ(topRoute(), QStringLiteral("/step_two"));
    OnboardingSession::instance().setLastStep(QString::fromUtf8(row.lastStep));
    // Mode, tail and type are all given values other than their cleared ones, so that the checks
    // after navigation can tell a reset from a value that was never set.
    state().setSpecialNumberType(EKycStepTwoNotifier::kTailNumberType);
    state().setTailNumber(QStringLiteral("6868"));
    state().setSelectedTailNumberType(2);

    state().navigateStep(screen.data());
    settle();

    const QString expected = QString::fromUtf8(row.route);
    EXPECT_EQ(topRoute(), expected.isEmpty() ? QStringLiteral("/step_two") : expected);
    // The history is checked beside the top route. For a code without a route its last entry must
    // still be step two.
    EXPECT_EQ(NavigatorHelper::routingHistory().last(), expected.isEmpty() ? QStringLiteral("/step_two") : expected);
    // A code without a route gives no value, which is turned into the empty string the table uses
    // for "stays".
    EXPECT_EQ(EKycStepTwoNotifier::routeForLastStep(QString::fromUtf8(row.lastStep)).value_or(QString()), expected);
    // The step-two data are cleared whatever the route; the progress code stays.
    EXPECT_TRUE(state().isPhoneNumberMode());
    EXPECT_EQ(state().tailNumber(), QString());
    EXPECT_EQ(state().selectedTailNumberType(), 0);
    EXPECT_EQ(OnboardingSession::instance().lastStep(), QString::fromUtf8(row.lastStep));
  }
}

TEST_F(StepTwoState, PhoneNumberModeTakesTheStepOnePhoneAndMovesOn) {
  // The progress code "3-3" decides where the flow goes after the choice: the navigation table
  // maps it to "/step_four_point_one".
  openStepTwo(QStringLiteral("3-3"));
  auto* main = find<EKycButtonAction>(QStringLiteral("step_two_main_button"));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->title(), QStringLiteral("Tiếp tục"));
  main->click();
  // Checked before any waiting: the click itself must set the flag, not the answer.
  EXPECT_TRUE(state().isLoading());
  ASSERT_TRUE(waitIdle());

  // In phone mode no search is sent. The phone number goes straight to the select call, marked
  // with isPhone.
  EXPECT_EQ(requestsTo(kSearchPath), 0);
  ASSERT_EQ(requestsTo(kSelectPath), 1);
  const QJsonObject body = lastBody(kSelectPath);
  EXPECT_EQ(body.value("accountNumber").toString(), kPhone);
  EXPECT_EQ(body.value("isPhone").toBool(false), true);
  // Both events are expected once each and in this order, although their account_type values
  // differ for the same choice.
  EXPECT_EQ(host.events,
            (std::vector<SeenEvent>{ev(kInput, {{"account_type", "lucky_account"}, {"account_length", "10"}}),
                                    ev(kInputAdj, {{"account_type", "Phonenumber"}, {"account_length", "10"}})}));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_four_point_one"));
  // The full history shows that step four was reached directly from step two, with a single
  // navigation.
  EXPECT_EQ(NavigatorHelper::routingHistory(),
            (QStringList{"/step_one", "/step_two", "/step_four_point_one"}));
  EXPECT_FALSE(state().isLoading());
}

// Each range of the tail search, with the length groups the answer brings.
TEST_F(StepTwoState, TailSearchGroupsTheNumbersByLength) {
  struct Row {
    const char* tail;
    int range;
    const char* rangeValue;
    std::vector<int> lengths;
  };
  const Row rows[] = {
      {"686", 0, "3-6", {3, 4, 5, 6}},
      {"6868686", 1, "7-9", {7, 8, 9}},
      {"6868686868", 2, "10-12", {10, 11, 12}},
      {"6868686868686", 3, "13-15", {13, 14, 15}},
  };
  openStepTwo();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tail);
    // Events pile up over the rows, and the comparison at the end of the row expects just the two
    // of this search.
    host.events.clear();
    ASSERT_NO_FATAL_FAILURE(search(QString::fromUtf8(row.tail), row.range));

    const QJsonObject body = lastBody(kSearchPath);
    EXPECT_EQ(body.value("range").toString(), QString::fromUtf8(row.rangeValue));
    EXPECT_EQ(body.value("suffix").toString(), QString::fromUtf8(row.tail));
    // The default passed to toBool is the opposite of the expected value, so a missing isPhone
    // field fails the check instead of passing by accident.
    EXPECT_EQ(body.value("isPhone").toBool(true), false);

    const QList<EKycStepTwoSelectButtonModel>& groups = state().selectButtons();
    ASSERT_EQ(groups.size(), static_cast<qsizetype>(row.lengths.size()));
    // A group's id is its position and its value is the length as text. Only the name of length 3
    // is special: it reads "3 - 4", although its value stays "3".
    for (qsizetype i = 0; i < groups.size(); ++i) {
      const int length = row.lengths[static_cast<size_t>(i)];
      EXPECT_EQ(groups[i].id, i);
      EXPECT_EQ(groups[i].value, QString::number(length));
      EXPECT_EQ(groups[i].name, length == 3 ? QStringLiteral("TK 3 - 4 ký tự") : QStringLiteral("TK %1 ký tự").arg(length));
    }
    // The picked group is an index into the list, so index 0 must give the first length of the
    // row, for example 7 for the range 7-9.
    EXPECT_EQ(state().selectedEKycStepTwoSelectButtonIndex(), 0);
    EXPECT_EQ(state().getCurrentSelectedAccountLength(), row.lengths.front());
    // Three numbers per length (one when the tail is the whole number), shortest group first,
    // in the answer's order.
    const qsizetype tailLength = QString::fromUtf8(row.tail).size();
    // For "686" this gives one 3, then three each of 4, 5 and 6, so ten numbers. For the 13-digit
    // tail it is 1 + 3 + 3 = 7.
    std::vector<int> expectedLengths;
    for (const int length : row.lengths)
      expectedLengths.insert(expectedLengths.end(), length == tailLength ? 1 : 3, length);
    ASSERT_EQ(state().accountList().size(), static_cast<qsizetype>(expectedLengths.size()));
    QStringList numbers;
    for (qsizetype i = 0; i < state().accountList().size(); ++i) {
      const EKycAccountListModel& m = state().accountList()[i];
      EXPECT_EQ(m.accountLength, expectedLengths[static_cast<size_t>(i)]);
      // Each number is looked up among those already seen, so a number offered twice, even in two
      // groups, fails.
      EXPECT_FALSE(numbers.contains(m.accountNumber)) << m.accountNumber.toStdString();
      numbers << m.accountNumber;
      EXPECT_EQ(m.accountNumber.size(), m.accountLength);
      EXPECT_TRUE(m.accountNumber.endsWith(QString::fromUtf8(row.tail)));
      EXPECT_EQ(m.index, 0);
      EXPECT_FALSE(m.fee.isEmpty());
    }
    const QString range = QString::fromUtf8(row.rangeValue);
    // Searching reports the range text as the length, since no single number has been taken yet.
    EXPECT_EQ(host.events, (std::vector<SeenEvent>{ev(kInput, {{"account_type", "lucky_account"}, {"account_length", range}}),
                                                   ev(kInputAdj, {{"account_type", "esodep"}, {"account_length", range}})}));
    EXPECT_EQ(topRoute(), QStringLiteral("/step_two"));
  }
}

// An empty answer empties both lists but leaves the picked index alone. The index may then point
// past the end of the groups, and the current length has to come out as 0 instead of being read
// from the list.
TEST_F(StepTwoState, SearchThatFindsNothingKeepsThePickedGroupIndex) {
  openStepTwo();
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("6868686"), 1));
  // Index 2 is the last of the three groups for 7, 8 and 9. A value other than 0 is needed to see
  // that the empty search does not reset it.
  state().setSelectedEKycStepTwoSelectButtonIndex(2);
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("000"), 1));
  EXPECT_TRUE(state().selectButtons().isEmpty());
  EXPECT_TRUE(state().accountList().isEmpty());
  EXPECT_EQ(state().selectedEKycStepTwoSelectButtonIndex(), 2);
  EXPECT_EQ(state().getCurrentSelectedAccountLength(), 0);
}

// "luckyaccount_paid" by the fee of the number taken.
TEST_F(StepTwoState, TakingASpecialNumberTellsWhetherItIsPaid) {
  struct Row {
    const char* fee;
    const char* paid;
  };
  // The fee is judged by its number, not its text: "0.0" is as free as "0", and "0.5" is paid.
  // Text that is no number, such as "abc", counts as paid.
  const Row rows[] = {{"0", "no"}, {"0.0", "no"}, {"1200000", "yes"}, {"0.5", "yes"}, {"abc", "yes"}};
  openStepTwo();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fee);
    NavigatorHelper::popUntil(nav->currentPage(), QStringLiteral("/step_two"));
    settle();
    host.events.clear();
    // Moving on puts the notifier back into phone mode, so the tail mode has to be set again for
    // each row.
    state().setSpecialNumberType(EKycStepTwoNotifier::kTailNumberType);
    const EKycAccountListModel model{0, QStringLiteral("6868686"), QString::fromUtf8(row.fee), QStringLiteral("0"), 7};
    state().selectSpecialAccount(screen.data(), model);
    // The number is held from the call until the answer, and is empty again once the request has
    // ended.
    EXPECT_EQ(state().selectingAccountNumber(), QStringLiteral("6868686"));
    ASSERT_TRUE(waitIdle());
    const QJsonObject body = lastBody(kSelectPath);
    EXPECT_EQ(body.value("accountNumber").toString(), QStringLiteral("6868686"));
    EXPECT_EQ(body.value("isPhone").toBool(true), false);
    // Taking a number sends this single event. The two input events belong to searching, declining
    // and the phone choice.
    EXPECT_EQ(host.events, (std::vector<SeenEvent>{ev(kChoose, {{"luckyaccount_paid", QString::fromUtf8(row.paid)}})}));
    EXPECT_EQ(topRoute(), QStringLiteral("/step_three"));
    EXPECT_EQ(state().selectingAccountNumber(), QString());
  }
}

TEST_F(StepTwoState, DecliningASpecialNumberMovesOnWithAnOrdinaryNumber) {
  openStepTwo(QStringLiteral("4-2"));
  find<QAbstractButton>(QStringLiteral("step_two_decline"))->click();
  // Declining has a busy flag of its own, apart from the one the main button sets.
  EXPECT_TRUE(state().isLoadingUnselectedAccount());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(requestsTo(kUnselectPath), 1);
  // An ordinary number has no length to report yet, so account_length is sent empty rather than
  // left out.
  EXPECT_EQ(host.events,
            (std::vector<SeenEvent>{ev(kInput, {{"account_type", "normal_account"}, {"account_length", ""}}),
                                    ev(kInputAdj, {{"account_type", "normal_account"}, {"account_length", ""}})}));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_four_point_two"));
  EXPECT_FALSE(state().isLoadingUnselectedAccount());
}

TEST_F(StepTwoState, RefusedSelectionStaysOnStepTwoWithTheServerMessage) {
  openStepTwo();
  state().setSpecialNumberType(EKycStepTwoNotifier::kTailNumberType);
  // No fault is set in this test: the refusal comes from the test back end's answer to this
  // number.
  state().selectSpecialAccount(screen.data(), {0, QStringLiteral("6868999"), QStringLiteral("100000"), QString(), 7});
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(state().selectingAccountNumber(), QString());
  // The choice event belongs to an accepted number only, so a refusal must leave the host without
  // one.
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(topRoute(), QStringLiteral("/step_two"));
  ASSERT_FALSE(toasts.empty());
  EXPECT_TRUE(toasts.back().error);
  EXPECT_EQ(toasts.back().message,
            QStringLiteral("Số tài khoản đã có khách hàng khác lựa chọn, vui lòng chọn số khác"));
}

// Every call against every kind of failure: the busy flag clears, nothing is sent, nothing moves,
// and the person is told once (the server's message, or the failure text where none came).
TEST_F(StepTwoState, FailedCallsClearTheirBusyFlagAndGoNowhere) {
  // PhoneNumber and Search start with the same notifier method. The mode set beforehand decides
  // whether it sends a select or a search request.
  enum class Call { PhoneNumber, Search, Select, Decline };
  struct CallRow {
    Call call;
    const char* path;
    const char* name;
  };
  const CallRow calls[] = {
      {Call::PhoneNumber, "user-api/lead-auth/private/api/select/special-account", "phone"},
      {Call::Search, "user-api/lead-auth/private/api/search/special-account", "search"},
      {Call::Select, "user-api/lead-auth/private/api/select/special-account", "select"},
      {Call::Decline, "user-api/lead-auth/private/api/un-selected/special-account", "decline"},
  };
  // Seven faults against four calls make 28 rounds. They cover a reported failure, unusable bodies
  // and a lost connection, which must all end in the same state.
  const sim::Fault faults[] = {sim::Fault::Http500Html, sim::Fault::StatusFail,   sim::Fault::NotJson,
                               sim::Fault::DropConnection, sim::Fault::NoContent204, sim::Fault::EmptyBody,
                               sim::Fault::NoStatus};
  openStepTwo();
  for (const CallRow& c : calls) {
    for (const sim::Fault fault : faults) {
      SCOPED_TRACE(std::string(c.name) + " fault " + std::to_string(static_cast<int>(fault)));
      // The fault of the round before is still set. Left in place, it could make the preparing
      // search below fail.
      backend->clearFaults();
      // Numbers found before the failed search must not survive it.
      ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("6868686"), 1));
      ASSERT_FALSE(state().accountList().isEmpty());
      // The preparing search has sent its own events, and the round before left a toast. Both must
      // go before this round is counted.
      host.events.clear();
      toasts.clear();
      backend->setFault(c.path, fault);
      switch (c.call) {
        case Call::PhoneNumber:
          state().setSpecialNumberType(EKycStepTwoNotifier::kPhoneNumberType);
          state().searchSpecialAccount(screen.data());
          break;
        case Call::Search:
          state().searchSpecialAccount(screen.data());
          break;
        case Call::Select:
          state().selectSpecialAccount(screen.data(), state().accountList().first());
          break;
        case Call::Decline:
          state().uselectedSpecialAccount(screen.data());
          break;
      }
      // The fault must not be noticed before the request is under way, so the call has to leave
      // the notifier busy first.
      EXPECT_TRUE(state().isBusy());
      ASSERT_TRUE(waitIdle());
      EXPECT_FALSE(state().isLoading());
      EXPECT_FALSE(state().isLoadingUnselectedAccount());
      EXPECT_EQ(state().selectingAccountNumber(), QString());
      EXPECT_TRUE(host.events.empty());
      EXPECT_EQ(topRoute(), QStringLiteral("/step_two"));
      EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_two"));
      // Exactly one toast is allowed. None would leave the person without an explanation, and two
      // would report the same failure twice.
      ASSERT_EQ(toasts.size(), 1u);
      // Only StatusFail is left out here, since it is the fault that can bring a message from the
      // server.
      if (fault != sim::Fault::StatusFail) {
        EXPECT_EQ(toasts.front().message, QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau"));
      }
      // Only these two calls are checked for dropping the old results. For a failed select or
      // decline nothing is claimed about the list.
      if (c.call == Call::Search || c.call == Call::PhoneNumber) {
        EXPECT_TRUE(state().accountList().isEmpty());
        EXPECT_TRUE(state().selectButtons().isEmpty());
      }
    }
  }
  backend->clearFaults();
}

// While one request is under way the others do nothing, so only one answer can move the flow.
TEST_F(StepTwoState, OnlyOneRequestAtATime) {
  openStepTwo();
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("6868686"), 1));
  // Kept as a copy, so its number can still be compared after later calls have touched the list.
  const EKycAccountListModel first = state().accountList().first();
  // The search above has been recorded too, and would break the count of zero search requests
  // below.
  backend->clearRequests();

  state().selectSpecialAccount(screen.data(), first);
  state().uselectedSpecialAccount(screen.data());
  state().searchSpecialAccount(screen.data());
  // A second select with another number: if it got through, the number being selected would change
  // and two requests would be counted.
  state().selectSpecialAccount(screen.data(), state().accountList().last());
  EXPECT_EQ(state().selectingAccountNumber(), first.accountNumber);
  EXPECT_FALSE(state().isLoadingUnselectedAccount());
  EXPECT_FALSE(state().isLoading());
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(requestsTo(kSelectPath), 1);
  EXPECT_EQ(requestsTo(kUnselectPath), 0);
  EXPECT_EQ(requestsTo(kSearchPath), 0);
  // Step three must appear once. A second answer acting on the flow would add another entry.
  EXPECT_EQ(NavigatorHelper::routingHistory(), (QStringList{"/step_one", "/step_two", "/step_three"}));

  // The same from the screen: decline first, then the main button.
  NavigatorHelper::popUntil(nav->currentPage(), QStringLiteral("/step_two"));
  settle();
  backend->clearRequests();
  find<QAbstractButton>(QStringLiteral("step_two_decline"))->click();
  // Pressed without pumping in between, so the decline request is still open and this click must
  // send nothing.
  find<QAbstractButton>(QStringLiteral("step_two_main_button"))->click();
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(requestsTo(kUnselectPath), 1);
  EXPECT_EQ(requestsTo(kSelectPath), 0);
  EXPECT_EQ(NavigatorHelper::routingHistory(), (QStringList{"/step_one", "/step_two", "/step_three"}));
}

// An answer for a step-two screen that is gone clears its flag and does nothing else.
TEST_F(StepTwoState, LateAnswerForAClosedScreenNavigatesNowhere) {
  openStepTwo();
  // The first round declines and gets a normal answer, the second searches and gets a failure.
  // Neither an acceptance nor an error may act on a closed screen.
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    if (!screen) openStepTwo();
    host.events.clear();
    toasts.clear();
    // Set after the screen is open, so the failure of the second round meets only the call under
    // test.
    backend->setFault("*", call == 0 ? sim::Fault::None : sim::Fault::StatusFail);
    if (call == 0)
      state().uselectedSpecialAccount(screen.data());
    else
      state().searchSpecialAccount(screen.data());
    NavigatorHelper::popUntil(screen, QStringLiteral("/step_one"));
    settle();
    // The screen must be destroyed before the answer is awaited. Otherwise the answer would find
    // it alive and the test would not cover the late case.
    ASSERT_TRUE(screen.isNull());
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(host.events.empty());
    // No toast sheet either: it would be a route of its own.
    EXPECT_EQ(nav->routeNames(), QStringList{"/step_one"});
    EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_one"});
  }
  backend->clearFaults();
}

// The fee page covers step two while an answer is on its way: under the page nothing happens and
// the request stays busy; closing the page finds step two, and the accepted choice sends its
// event and leads on to step three then.
TEST_F(StepTwoState, AnAnswerWhileTheFeePageCoversStepTwoActsOnTheReturn) {
  // The delay keeps the request open long enough to press the fee link before the answer comes.
  backend->setStallMs(500);
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call == 0 ? "decline" : "select");
    if (!screen) openStepTwo();
    host.events.clear();
    backend->setFault(call == 0 ? "user-api/lead-auth/private/api/un-selected/special-account"
                                : "user-api/lead-auth/private/api/select/special-account",
                      sim::Fault::StallBeforeHeaders, 1);
    if (call == 0) {
      state().uselectedSpecialAccount(screen.data());
    } else {
      state().setSpecialNumberType(EKycStepTwoNotifier::kTailNumberType);
      state().selectSpecialAccount(screen.data(), {0, QStringLiteral("6868686"), QStringLiteral("0"), QString(), 7});
    }
    find<QAbstractButton>(QStringLiteral("step_two_fee_link"))->click();
    settle();
    ASSERT_NE(nav->currentPage(), screen.data()) << "the fee page is shown";
    // Waits for the network rather than for the notifier, which has to stay busy until the fee
    // page is closed.
    ASSERT_TRUE(pumpUntil([&] { return ApiNetwork::inFlight().empty(); }));
    // Gives an action taken too early the time to show itself before the checks that nothing has
    // happened.
    settle();
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(state().isBusy()) << "a second press would send the choice again";
    EXPECT_EQ(NavigatorHelper::routingHistory(), (QStringList{"/step_one", "/step_two"}));

    root->findChild<QAbstractButton*>(QStringLiteral("fee_close"))->click();
    // Checked before the event loop settles: step two has to be back on top first, and the held
    // answer moves the flow on only afterwards.
    EXPECT_EQ(nav->currentPage(), screen.data());
    settle();
    EXPECT_FALSE(state().isBusy());
    const QStringList told = call == 0 ? QStringList{"REGISTER_ESODEP_NUMBER_INPUT", "REGISTER_ESODEP_NUMBER_INPUT_INS_ADJ"}
                                       : QStringList{"REGISTER_ESODEP_CHOOSE_ACCOUNT"};
    EXPECT_EQ(host.eventNames(), told);
    EXPECT_EQ(NavigatorHelper::routingHistory(), (QStringList{"/step_one", "/step_two", "/step_three"}));
    // Takes step three off again, so the second round starts from the same history of step one and
    // step two.
    NavigatorHelper::popUntil(nav->currentPage(), QStringLiteral("/step_two"));
    settle();
  }
}

TEST_F(StepTwoState, PhoneChoiceClearsTheSearchButNotTheBusyFlags) {
  openStepTwo();
  ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("6868686"), 1));
  // Index 1 makes the reset to 0 visible, unlike after a search that finds nothing, where the
  // index is kept.
  state().setSelectedEKycStepTwoSelectButtonIndex(1);
  state().setIsLoadingUnselectedAccount(true);
  state().clearSearchWhenSelectPhoneNumber();
  EXPECT_TRUE(state().isPhoneNumberMode());
  EXPECT_EQ(state().tailNumber(), QString());
  EXPECT_EQ(state().selectedTailNumberType(), 0);
  EXPECT_TRUE(state().accountList().isEmpty());
  EXPECT_TRUE(state().selectButtons().isEmpty());
  EXPECT_EQ(state().selectedEKycStepTwoSelectButtonIndex(), 0);
  EXPECT_TRUE(state().isLoadingUnselectedAccount());
  // The flag was set by hand without a request, so no answer will ever clear it.
  state().setIsLoadingUnselectedAccount(false);
}

}  // namespace
}  // namespace steptwotest
