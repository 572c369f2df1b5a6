#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QWebEnginePage>

#include "platform/loading_overlay.h"
#include "platform/web_view.h"
#include "step_four/contract/ekyc_contract.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_one_flow_fixture.h"
#include "support/screenshot.h"

using namespace flowtest;

namespace {

// Step four as a customer goes through it, through the real widgets: from the code of step
// one (whose progress code resumes at 4.1 or 4.2) to the result on the host's "success" channel.
// Earlier steps join in front of `resumeAt` when they run in this build.
class StepFourJourney : public FlowTest {
 protected:
  QWidget* visibleNamed(const QString& name) const {
    QWidget* found = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
      if (w->isVisible()) found = w;
    return found;
  }
  // Clicks the middle of the visible widget of that name, as a finger would.
  void press(const QString& name) {
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(name) != nullptr; }, 8000)) << name.toStdString();
    QWidget* w = visibleNamed(name);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  void typeInto(const QString& name, const QString& text) {
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(name) != nullptr; }, 8000)) << name.toStdString();
    QWidget* w = visibleNamed(name);
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit) edit = w->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr) << name.toStdString();
    edit->setFocus();
    edit->selectAll();
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    settle();
  }
  // A tap on the link `link` of a paragraph.
  void follow(const QString& paragraph, const QString& link) {
    auto* label = qobject_cast<QLabel*>(visibleNamed(paragraph));
    ASSERT_NE(label, nullptr) << paragraph.toStdString();
    emit label->linkActivated(link);
    settle();
  }
  bool waitIdle() {
    const bool ok = pumpUntil([&] { return !LoadingOverlay::isShown(); }, 8000);
    settle();
    return ok;
  }
  void shot(const QString& name) {
    if (!prefix.isEmpty()) saveScreenshot(root.get(), prefix + name);
  }

  // Configuration message, step one and its code, which resumes where the server says.
  void resumeAt(const QString& phone, const QString& id, const QString& route) {
    openStepOne();
    typeInto(QStringLiteral("step_one_phone_input"), phone);
    typeInto(QStringLiteral("step_one_id_input"), id);
    press(QStringLiteral("step_one_continue"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
    typeInto(QStringLiteral("otp_input"), kOtp);
    press(QStringLiteral("otp_continue"));
    ASSERT_TRUE(waitRoute(route)) << route.toStdString() << " got " << topRoute().toStdString();
  }
  void throughFourOne() {
    ASSERT_TRUE(waitIdle());
    shot(QStringLiteral("4_1"));
    press(QStringLiteral("step_four_one_continue"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/step_four_point_two")));
  }
  // Opens a card, delivered at home, no virtual card, with the security answer.
  void throughFourTwo(const QString& confirmPage) {
    ASSERT_TRUE(pumpUntil([&] { return stepFour().isLeadInfo42Loaded() && stepFour().isCardsLoaded(); }));
    ASSERT_TRUE(waitIdle());
    shot(QStringLiteral("4_2"));
    press(QStringLiteral("open_card_option_0"));
    press(QStringLiteral("virtual_card_option_1"));
    typeInto(QStringLiteral("secret_answer_input"), QStringLiteral("Nguyễn Thị Mai"));
    press(QStringLiteral("step_four_two_continue"));
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(confirmPage) != nullptr; }, 8000)) << topRoute().toStdString();
    shot(QStringLiteral("confirm"));
  }
  // The contract link of the confirm page, the contract, back, and "Xác nhận".
  void throughConfirm(const QString& confirmPage, const QString& paragraph, const QString& title) {
    follow(paragraph, QStringLiteral("contract"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/ekyc_contract")));
    auto* contract = qobject_cast<EKycContract*>(page());
    ASSERT_NE(contract, nullptr);
    EXPECT_EQ(contract->title(), title);
    ASSERT_TRUE(pumpUntil([&] { return contract->webView() && !contract->webView()->isLoading(); }, 20000));
    QString valid;
    contract->webView()->page()->runJavaScript(QStringLiteral("document.getElementById('token-state').dataset.valid"),
                                               [&](const QVariant& v) { valid = v.toString(); });
    ASSERT_TRUE(pumpUntil([&] { return !valid.isEmpty(); }, 10000));
    EXPECT_EQ(valid, QStringLiteral("true"));
    shot(QStringLiteral("contract"));
    press(QStringLiteral("contract_agree"));
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(confirmPage) != nullptr; }));
    press(confirmPage + QStringLiteral("_ok"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_four")));
  }
  void throughFinalCode() {
    shot(QStringLiteral("otp_step_four"));
    typeInto(QStringLiteral("otp_input"), kOtp);
    press(QStringLiteral("otp_continue"));
    ASSERT_TRUE(waitRoute(QStringLiteral("/success_page")));
    settle();
    shot(QStringLiteral("success"));
  }
  // "Hoàn thành" and what the host receives.
  QJsonObject handBack() {
    press(QStringLiteral("success_finish"));
    const auto& answer = otpState().finishResponseModel();
    EXPECT_TRUE(answer.has_value());
    for (const auto& c : host.calls)
      if (c.channel == QLatin1String("success")) {
        EXPECT_EQ(c.method, QStringLiteral("success"));
        const QVariantMap map = c.argument.toMap();
        EXPECT_EQ(map.keys(), QStringList{QStringLiteral("data")});
        const QString text = map.value(QStringLiteral("data")).toString();
        if (answer) {
          EXPECT_EQ(text, answer->toJsonString());
        }
        return QJsonDocument::fromJson(text.toUtf8()).object();
      }
    ADD_FAILURE() << "no message on channel \"success\"";
    return {};
  }
  static QJsonObject inner(const QJsonObject& outer) {
    return QJsonDocument::fromJson(outer.value(QStringLiteral("data")).toString().toUtf8()).object();
  }
  EKycStepFourNotifier& stepFour() { return lookupState<EKycStepFourNotifier>(); }

  QString prefix;
};

TEST_F(StepFourJourney, FromTheCodeThroughScreenFourOneToTheHostsResult) {
  prefix = QStringLiteral("journey4_");
  // Phone ending in 33: the code resumes at 4.1 ("3-3").
  resumeAt(QStringLiteral("0912345633"), QStringLiteral("001092012341"), QStringLiteral("/step_four_point_one"));
  throughFourOne();
  throughFourTwo(QStringLiteral("step_four_confirm"));
  throughConfirm(QStringLiteral("step_four_confirm"), QStringLiteral("step_four_confirm_contract"),
                 QStringLiteral("Thông tin hợp đồng"));
  throughFinalCode();
  const QJsonObject outer = handBack();
  EXPECT_EQ(outer.keys().size(), 6);
  EXPECT_EQ(outer.value(QStringLiteral("status")).toString(), QStringLiteral("SUCCESS"));
  EXPECT_EQ(inner(outer).value(QStringLiteral("cardName")).toString(), QStringLiteral("Thẻ ghi nợ nội địa Orlent"));
  EXPECT_FALSE(inner(outer).value(QStringLiteral("accountNumber")).toString().isEmpty());
  EXPECT_EQ(topRoute(), QStringLiteral("/success_page"));  // the page stays
  EXPECT_EQ(NavigatorHelper::routingHistory().filter(QStringLiteral("/step_four")),
            (QStringList{QStringLiteral("/step_four_point_one"), QStringLiteral("/step_four_point_two")}));
  const QStringList events = host.events();
  for (const char* e : {"REGISTER_eKYC_VAS", "REGISTER_eKYC_TNC_SUCCESS", "REGISTER_eKYC_CONFIRM_OTP",
                        "REGISTER_eKYC_SUCCESS_ALL", "REGISTER_eKYC_SUCCESS"})
    EXPECT_TRUE(events.contains(QLatin1String(e))) << e;
}

TEST_F(StepFourJourney, ResumingAtScreenFourTwo) {
  for (const char* phone : {"0912345641", "0912345642"}) {
    SCOPED_TRACE(phone);
    NavigatorHelper::pushNamed(page(), QStringLiteral("/"));
    settle();
    host.calls.clear();
    resumeAt(QString::fromLatin1(phone), QStringLiteral("001092012341"), QStringLiteral("/step_four_point_two"));
    throughFourTwo(QStringLiteral("step_four_confirm"));
    throughConfirm(QStringLiteral("step_four_confirm"), QStringLiteral("step_four_confirm_contract"),
                   QStringLiteral("Thông tin hợp đồng"));
    throughFinalCode();
    EXPECT_EQ(handBack().value(QStringLiteral("status")).toString(), QStringLiteral("SUCCESS"));
  }
}

TEST_F(StepFourJourney, ATeenagerGoesThroughTheReducedPages) {
  prefix = QStringLiteral("journey4_teen_");
  // Identity ending in 7: a customer aged 15 to 18.
  resumeAt(QStringLiteral("0912345633"), QStringLiteral("001092012347"), QStringLiteral("/step_four_point_one"));
  throughFourOne();
  throughFourTwo(QStringLiteral("step_four_confirm_1518"));
  throughConfirm(QStringLiteral("step_four_confirm_1518"), QStringLiteral("step_four_confirm_1518_contract"),
                 QStringLiteral("Thông tin đăng ký"));
  throughFinalCode();
  EXPECT_FALSE(visibleNamed(QStringLiteral("success_row_limit")));
  EXPECT_FALSE(visibleNamed(QStringLiteral("success_remark")));
  const QJsonObject outer = handBack();
  EXPECT_EQ(inner(outer).value(QStringLiteral("dravikUserName")).toString(), QString());
}

// The same through the desktop host's scripted mode, with a picture of every screen.
TEST_F(StepFourJourney, DesktopHostScript) {
  const QString hostBin = QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host");
  if (!QFileInfo::exists(hostBin)) GTEST_SKIP() << "ekyc-host is not built in this build directory";
  const QString outDir = QStringLiteral(EKYC_BINARY_DIR "/screenshots/host/step_four");
  QDir(outDir).removeRecursively();
  QProcess process;
  process.setWorkingDirectory(QStringLiteral(EKYC_BINARY_DIR));
  process.start(hostBin, {QStringLiteral("--offscreen"), QStringLiteral("--camera"), QStringLiteral("none"),
                          QStringLiteral("--backend"), QString::fromStdString(backend->baseUrl()), QStringLiteral("--script"),
                          QStringLiteral(EKYC_SOURCE_DIR "/tests/flow/step_four_script.jsonl")});
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_TRUE(process.waitForFinished(120000));
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();

  // The result line: channel "success" with the text map {"data": <finish answer>}.
  QJsonObject result;
  for (const QString& line : out.split(QLatin1Char('\n'))) {
    const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
    if (o.value(QStringLiteral("type")) == QLatin1String("module_call") && o.value(QStringLiteral("channel")) == QLatin1String("success"))
      result = o;
  }
  ASSERT_FALSE(result.isEmpty()) << out.toStdString();
  EXPECT_EQ(result.value(QStringLiteral("method")).toString(), QStringLiteral("success"));
  const QJsonObject argument = result.value(QStringLiteral("argument")).toObject();
  EXPECT_EQ(argument.keys(), QStringList{QStringLiteral("data")});
  const QJsonObject outer = QJsonDocument::fromJson(argument.value(QStringLiteral("data")).toString().toUtf8()).object();
  EXPECT_EQ(outer.value(QStringLiteral("status")).toString(), QStringLiteral("SUCCESS"));
  EXPECT_EQ(inner(outer).value(QStringLiteral("accountNumber")).toString(), QStringLiteral("912345633"));
  for (const char* shot : {"1_four_one.png", "2_four_two.png", "3_four_two_premium.png", "4_confirm.png",
                           "5_contract.png", "6_otp_step_four.png", "7_success.png"})
    EXPECT_TRUE(QFileInfo::exists(outDir + QLatin1Char('/') + QLatin1String(shot))) << shot;
}

}  // namespace
