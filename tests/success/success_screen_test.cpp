/*
 * Checks the success page at two levels: as plain functions that turn a finish record into rows
 * and a picture, and as a real page reached through the closing steps of step four. The row tests
 * reduce a record to a short text of keys and dashes, so each condition can be read from one line.
 * The page tests log in, register and confirm the code, after which the finish answer is held by
 * the onboarding session. They then press the page's controls and compare what the host, the URL
 * opener, the toasts and the navigator have recorded.
 */
#include "step_four/pages_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "components/ekyc_button_action.h"
#include "flow/onboarding_session.h"
#include "success/ekyc_success.h"

using namespace stepfourtwo;

namespace {

// The panel as a reader sees it: "-" for a dashed line, then the shown rows by key.
QString panelOf(const QList<EKycSuccess::Row>& rows) {
  QStringList out;
  for (const auto& r : rows) {
    // The dash and the row are tested separately, because a row that is not shown can still leave
    // its dash in the panel.
    if (r.dashedBefore) out << QStringLiteral("-");
    if (r.shown) out << r.key;
  }
  return out.join(QLatin1Char(' '));
}

// Fills only the fields named by the given member pointers. The others keep their defaults, which
// the row tests use as "not reported".
FinishResponseModel::Data record(std::initializer_list<std::pair<QString FinishResponseModel::Data::*, const char*>> set) {
  FinishResponseModel::Data d;
  for (const auto& [member, value] : set) d.*member = QString::fromUtf8(value);
  return d;
}

using D = FinishResponseModel::Data;

TEST(SuccessRows, EachRowAndEachDashedLineHasItsOwnCondition) {
  // The branch differs from the delivery address here, so the full record shows both address rows.
  const D full = record({{&D::fullName, "NGUYỄN THỊ THU HƯƠNG"},
                         {&D::accountNumber, "912345678"},
                         {&D::fee, "1100000"},
                         {&D::van, "970412345678"},
                         {&D::timeOfHolding, "23:59 ngày 27/05/2024"},
                         {&D::dravikUserName, "0912345678"},
                         {&D::cardName, "Thẻ ghi nợ nội địa Orlent"},
                         {&D::addressReceiveCard, "Số 12 Ngõ 45 Phố Kim Mã"},
                         {&D::addressBranch, "Chi nhánh Ba Đình"}});
  // Some results are easy to misread. A branch equal to the delivery address loses its row but
  // keeps its dash, hence the "-" at the end. Without a card the delivery address is not shown, so
  // the equal branch is. The card row is there in every case, but its dash comes only with a card
  // name.
  struct Case {
    const char* name;
    D data;
    bool teen;
    const char* panel;
  } cases[] = {
      {"nothing reported", D{}, false, "- limit card"},
      {"nothing reported, 15-18", D{}, true, "card"},
      {"everything", full, false,
       "full_name - account_number - fee - van - time_of_holding - user_name - limit - card - address_receive_card - "
       "address_branch"},
      // The user-name line stays for a teenager, the row and the limit go.
      {"everything, 15-18", full, true,
       "full_name - account_number - fee - van - time_of_holding - - card - address_receive_card - address_branch"},
      {"branch equals delivery but for letter case",
       record({{&D::cardName, "Thẻ Visa"}, {&D::addressReceiveCard, "Chi Nhánh Ba Đình"},
               {&D::addressBranch, "chi nhánh ba đình"}}),
       false, "- limit - card - address_receive_card -"},
      {"branch without a card", record({{&D::addressReceiveCard, "Chi nhánh Ba Đình"}, {&D::addressBranch, "Chi nhánh Ba Đình"}}),
       false, "- limit card - address_branch"},
      {"a card without delivery address", record({{&D::cardName, "Thẻ Visa"}}), false, "- limit - card"},
  };
  // A failing case does not stop the loop, so one run reports every case that is wrong, by name.
  for (const auto& c : cases) EXPECT_EQ(panelOf(EKycSuccess::rows(c.data, c.teen)), QString::fromLatin1(c.panel)) << c.name;
}

// Values are not reformatted: "50000" only gains " VND", without thousands separators, and the
// holding time keeps its outer blanks. The card and limit rows have a text even though the record
// holds nothing for them.
TEST(SuccessRows, ValuesAreShownUnchanged) {
  const auto rows = EKycSuccess::rows(record({{&D::fee, "50000"}, {&D::timeOfHolding, " 23:59 "}}), false);
  auto row = [&](const char* key) {
    for (const auto& r : rows)
      if (r.key == QLatin1String(key)) return r;
    // An unknown key gives an empty row, so a missing row fails the comparisons below instead of
    // ending the test run.
    return EKycSuccess::Row{};
  };
  EXPECT_EQ(row("fee").value, QStringLiteral("50000 VND"));
  EXPECT_EQ(row("fee").colour, EKycSuccess::Row::Colour::Brand);
  EXPECT_EQ(row("time_of_holding").value, QStringLiteral(" 23:59 "));
  EXPECT_EQ(row("time_of_holding").colour, EKycSuccess::Row::Colour::Red);
  EXPECT_EQ(row("card").value, QStringLiteral("Không đăng ký"));
  EXPECT_EQ(row("limit").value, QStringLiteral("100.000.000 VND/Tháng"));
}

// The card name is compared as a whole, ignoring letter case and outer blanks. One more word, as
// in "Corvane Platinum Debit Card", already gives the plain picture.
TEST(SuccessRows, ThePremiumPictureGoesWithThePremiumCardOnly) {
  const QString premium = QStringLiteral("assets/images/ic_success_corvane.png");
  const QString plain = QStringLiteral("assets/images/ic_success.png");
  EXPECT_EQ(EKycSuccess::pictureFor(QStringLiteral("Corvane Platinum Debit")), premium);
  EXPECT_EQ(EKycSuccess::pictureFor(QStringLiteral("  CORVANE platinum DEBIT ")), premium);
  EXPECT_EQ(EKycSuccess::pictureFor(QStringLiteral("Corvane Platinum Debit Card")), plain);
  EXPECT_EQ(EKycSuccess::pictureFor(QStringLiteral("Thẻ ghi nợ nội địa Orlent")), plain);
  EXPECT_EQ(EKycSuccess::pictureFor(QString()), plain);
}

// Adds to the page fixture the walk to the success page and two readers: one for the calls the
// host received on the "success" channel, one for the panel as it stands on the screen.
class SuccessScreen : public PageTest {
 protected:
  // The whole close of step four against the back end: lead data, final code, confirmation.
  EKycSuccess* reachSuccess(const QString& pid = kOrdinary) {
    login(pid);
    // This method returns a value, so it cannot use the fatal ASSERT checks. A failed step is
    // recorded and the walk goes on, which is why callers have to test the returned pointer.
    EXPECT_TRUE(loadFourTwo());
    state().registerOTPFinalStep(page());
    EXPECT_TRUE(pumpUntil([&] { return !state().isRegisteringOtp(); }));
    settle();
    EXPECT_EQ(nav->topRouteName(), QStringLiteral("/otp_step_four"));
    auto& otp = lookupState<EKycOTPNotifier>();
    // The code has to be in the notifier before the confirmation is started, which takes only the
    // page.
    otp.setOtp(QStringLiteral("123456"));
    otp.stepFourConfirmOTP(page());
    // The cast gives null while any other page is on top, so this waits for the page itself and
    // not just for the answer.
    EXPECT_TRUE(pumpUntil([&] { return qobject_cast<EKycSuccess*>(page()) != nullptr; }));
    settle();
    return qobject_cast<EKycSuccess*>(page());
  }
  std::vector<stepfourtest::StepFourHost::Call> successCalls() const {
    std::vector<stepfourtest::StepFourHost::Call> out;
    // The host records calls of all channels in one list. Only those of this channel are kept, in
    // the order they came.
    for (const auto& c : host.calls)
      if (c.channel == QLatin1String("success")) out.push_back(c);
    return out;
  }
  QStringList panel() const {
    QStringList out;
    // Direct children only, since the labels inside a row would otherwise be listed too. The panel
    // must exist, as it is used without a null check.
    for (QWidget* w : root->findChild<QWidget*>(QStringLiteral("success_panel"))->findChildren<QWidget*>(
             QString(), Qt::FindDirectChildrenOnly))
      if (!w->isHidden() && !w->objectName().isEmpty()) out << w->objectName();
    return out;
  }
};

TEST_F(SuccessScreen, HandsTheFinishAnswerBackOnEveryPress) {
  EKycSuccess* screen = reachSuccess();
  ASSERT_TRUE(screen);
  // The answer is read from the session, where confirming the code left it, and serves as the
  // reference for what the host gets.
  const auto& answer = *OnboardingSession::instance().finishResponseModel();
  // The success events ran once, with the page.
  ASSERT_TRUE(pumpUntil([&] { return host.eventNames().contains(QStringLiteral("REGISTER_eKYC_SUCCESS")); }));
  // The wait above ends at the first success event, and this count makes sure its companion was
  // not sent twice.
  EXPECT_EQ(host.eventNames().count(QStringLiteral("REGISTER_eKYC_SUCCESS_ALL")), 1);

  // The finish button may be pressed again and again: three presses must give three equal calls.
  for (int i = 0; i < 3; ++i) tap(QStringLiteral("success_finish"));
  const auto calls = successCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.method, QStringLiteral("success"));
    const QVariantMap argument = call.argument.toMap();
    // The argument has the single key "data", and its value is the whole answer as JSON text, not
    // as a map.
    ASSERT_EQ(argument.keys(), QStringList{QStringLiteral("data")});
    EXPECT_EQ(argument.value(QStringLiteral("data")).toString(), answer.toJsonString());
  }
  // The host decodes twice: "data" is itself JSON text.
  const QString outerText = calls.front().argument.toMap().value(QStringLiteral("data")).toString();
  const QJsonObject outer = QJsonDocument::fromJson(outerText.toUtf8()).object();
  ASSERT_TRUE(outer.value(QStringLiteral("data")).isString());
  EXPECT_EQ(outer.value(QStringLiteral("status")).toString(), QStringLiteral("SUCCESS"));
  const QJsonObject inner = QJsonDocument::fromJson(outer.value(QStringLiteral("data")).toString().toUtf8()).object();
  EXPECT_EQ(inner.value(QStringLiteral("accountNumber")).toString(), answer.data.accountNumber);
  EXPECT_FALSE(answer.data.accountNumber.isEmpty());
  // Checked on the raw text, because a parsed JSON object no longer shows the order in which its
  // keys were written.
  EXPECT_TRUE(outerText.startsWith(QStringLiteral("{\"status\":\"SUCCESS\",\"code\":")));
  // The page stays, ready for another press.
  EXPECT_EQ(page(), screen);
  EXPECT_TRUE(screen->finishButton()->isEnabledFlag());

  // Shown in the order of the child widgets, each dash just before its row. The holding time has
  // neither row nor dash in this answer.
  EXPECT_EQ(panel(), (QStringList{QStringLiteral("success_row_full_name"), QStringLiteral("success_dash_account_number"),
                                  QStringLiteral("success_row_account_number"), QStringLiteral("success_dash_fee"),
                                  QStringLiteral("success_row_fee"), QStringLiteral("success_dash_van"),
                                  QStringLiteral("success_row_van"), QStringLiteral("success_dash_user_name"),
                                  QStringLiteral("success_row_user_name"), QStringLiteral("success_dash_limit"),
                                  QStringLiteral("success_row_limit"), QStringLiteral("success_dash_card"),
                                  QStringLiteral("success_row_card"), QStringLiteral("success_dash_address_receive_card"),
                                  QStringLiteral("success_row_address_receive_card"),
                                  QStringLiteral("success_dash_address_branch"),
                                  QStringLiteral("success_row_address_branch")}));
  EXPECT_TRUE(visible(QStringLiteral("success_remark")));
  saveScreenshot(root.get(), QStringLiteral("success_ordinary"));
}

// The back end has opened the account, but wrote the fee and the request's identifier unquoted:
// the success page shows and the host gets them, digit for digit, as the texts they stand for.
TEST_F(SuccessScreen, AFinalAnswerWithNumbersWhereTextsAreExpectedStillSucceeds) {
  // Only the confirmation is changed, so the steps leading up to it run as usual.
  backend->setFault("user-api/lead-auth/private/api/confirmOTP", sim::Fault::NumberTexts);
  EKycSuccess* screen = reachSuccess();
  ASSERT_TRUE(screen);
  const auto& answer = *OnboardingSession::instance().finishResponseModel();
  EXPECT_EQ(answer.status, QStringLiteral("SUCCESS"));
  EXPECT_FALSE(sawToast(QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau")));
  tap(QStringLiteral("success_finish"));
  const auto calls = successCalls();
  ASSERT_EQ(calls.size(), 1u);
  const QString outer = calls.front().argument.toMap().value(QStringLiteral("data")).toString();
  // The check below that every character is a digit would also hold for an empty text, so
  // emptiness is ruled out first.
  EXPECT_FALSE(answer.requestId.isEmpty());
  EXPECT_TRUE(std::all_of(answer.requestId.cbegin(), answer.requestId.cend(), [](QChar c) { return c.isDigit(); }));
  EXPECT_TRUE(outer.contains(QStringLiteral("\"requestId\":\"%1\"").arg(answer.requestId))) << outer.toStdString();
  // The fee lies in the inner JSON text, so its quotes appear escaped in the outer one. The
  // request's identifier is in the outer object and has plain quotes.
  EXPECT_TRUE(outer.contains(QStringLiteral("\\\"fee\\\":\\\"%1\\\"").arg(answer.data.fee))) << outer.toStdString();
  // An unquoted 0 must arrive as the text "0" and not as an empty fee, for which the page would
  // show no fee row.
  EXPECT_EQ(answer.data.fee, QStringLiteral("0"));
}

TEST_F(SuccessScreen, ATeenagerGetsTheReducedPage) {
  // Identity ending in 7: a customer aged 15 to 18.
  ASSERT_TRUE(reachSuccess(QStringLiteral("001092012347")));
  EXPECT_FALSE(visible(QStringLiteral("success_remark")));
  // The limit row goes on the real page as well, in line with the teenager cases of the row table.
  EXPECT_FALSE(panel().contains(QStringLiteral("success_row_limit")));
  const QString note = find<QLabel>(QStringLiteral("success_note"))->text();
  EXPECT_TRUE(note.startsWith(QStringLiteral("Thông tin đăng ký của Quý khách sẽ được hệ thống lưu giữ"))) << note.toStdString();
  EXPECT_TRUE(note.contains(QStringLiteral("tài khoản. \n\nSau 30 ngày")));
  saveScreenshot(root.get(), QStringLiteral("success_teen"));
}

// Without the closing steps there is no finish answer. The page still opens and shows the same
// panel as the "nothing reported" case, but a press only writes a log line, and no success events
// are sent.
TEST_F(SuccessScreen, OpenedDirectlyItShowsAnEmptyRecordAndHandsNothingBack) {
  auto* screen = open<EKycSuccess>(QStringLiteral("/success_page"));
  ASSERT_TRUE(screen);
  settle();
  EXPECT_EQ(panel(), (QStringList{QStringLiteral("success_dash_limit"), QStringLiteral("success_row_limit"),
                                  QStringLiteral("success_row_card")}));
  tap(QStringLiteral("success_finish"));
  EXPECT_TRUE(successCalls().empty());
  EXPECT_TRUE(host.eventNames().isEmpty());
  EXPECT_TRUE(log.contains(QStringLiteral("Success page: no finish answer to hand back")));
}

TEST_F(SuccessScreen, ThePhonesBackActionLeavesTheSuccessPageShown) {
  NavigatorHelper::pushNamed(page(), QStringLiteral("/otp_step_four"));
  settle();
  auto* screen = open<EKycSuccess>(QStringLiteral("/success_page"));
  ASSERT_TRUE(screen);
  // The whole stack is noted before the back action, so a page removed further down would be
  // noticed too.
  const QStringList routes = nav->routeNames();
  nav->back();
  settle();
  EXPECT_EQ(page(), screen);
  EXPECT_EQ(nav->routeNames(), routes);
  EXPECT_TRUE(NavigatorHelper::contains(QStringLiteral("/success_page")));
}

TEST_F(SuccessScreen, TheHelpLinkOpensTheTutorialOnceTheBaseUrlIsKnown) {
  auto* record = RecordingUrlOpener::install();
  // The page is created and pushed by hand, so the link can be tried before the event loop has
  // brought the base URL.
  auto* screen = new EKycSuccess;
  nav->push(screen);
  // Before the base URL has arrived the bare "tutorial" cannot be opened.
  screen->openSupportLink();
  EXPECT_TRUE(record->opened.isEmpty());
  EXPECT_TRUE(sawToast(QStringLiteral("Lỗi không tìm thấy Đường dẫn")));
  ASSERT_TRUE(pumpUntil([&] { return screen->isBaseUrlLoaded(); }));
  // The link's own text, "help", plays no part in the result: the address opened is the base URL
  // with "tutorial" added directly to it.
  emit find<QLabel>(QStringLiteral("success_remark"))->linkActivated(QStringLiteral("help"));
  EXPECT_EQ(record->opened, QList<QUrl>{QUrl(QString::fromStdString(backend->baseUrl()) + QStringLiteral("tutorial"))});

  // The first attempt showed the same message. Without clearing, the last check would pass on that
  // old toast.
  toasts.clear();
  // Now the address is known but the opener refuses it, which must be reported with the same
  // message as a missing address.
  RecordingUrlOpener::install(/*refuseAll=*/true);
  screen->openSupportLink();
  EXPECT_TRUE(sawToast(QStringLiteral("Lỗi không tìm thấy Đường dẫn")));
}

}  // namespace
