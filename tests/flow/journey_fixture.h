#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <vector>

#include "platform/loading_overlay.h"
#include "platform/web_view.h"
#include "step_four/contract/ekyc_contract.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_one_flow_fixture.h"
#include "support/host_clock.h"
#include "support/label_lines.h"
#include "support/screenshot.h"

namespace flowtest {

// Generous: CI runs these on two busy cores; a passing wait returns as soon as it holds.
inline constexpr int kWaitMs = 30000;

// A customer going through the real widgets as a person does: waits for what shows, taps its
// middle, types character by character. Step one with its code and the pages of step four are
// here, so that every journey walks them the same way.
class JourneyTest : public FlowTest {
 protected:
  QWidget* visibleNamed(const QString& name) const {
    QWidget* found = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
      if (w->isVisible()) found = w;
    return found;
  }
  // Clicks the middle of the visible widget of that name, as a finger would. What the person
  // sees before the tap has every text whole.
  void press(const QString& name) {
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(name) != nullptr; }, kWaitMs)) << name.toStdString();
    EXPECT_EQ(cutWrappingLabels(root.get()), "") << "before " << name.toStdString() << " on "
                                                             << topRoute().toStdString();
    QWidget* w = visibleNamed(name);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  // Key events one character at a time ("Nguyễn" included), replacing what the field held.
  void typeInto(const QString& name, const QString& text) {
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(name) != nullptr; }, kWaitMs)) << name.toStdString();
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
    const bool ok = pumpUntil([&] { return !LoadingOverlay::isShown(); }, kWaitMs);
    settle();
    return ok;
  }
  void shot(const QString& name) {
    if (!prefix.isEmpty()) saveScreenshot(root.get(), prefix + name);
  }

  // Configuration message, step one and its code, which goes on where the server says.
  void throughStepOne(const QString& phone, const QString& id, const QString& route) {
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
    ASSERT_TRUE(pumpUntil([&] { return visibleNamed(confirmPage) != nullptr; }, kWaitMs)) << topRoute().toStdString();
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
    // In a world of the test's own, apart from the page's scripts.
    contract->webView()->page()->runJavaScript(QStringLiteral("document.getElementById('token-state').dataset.valid"),
                                               QWebEngineScript::ApplicationWorld,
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
  // "Hoàn thành" and what the host receives: the finish answer as the module holds it.
  QJsonObject handBack() {
    press(QStringLiteral("success_finish"));
    const auto& answer = otpState().finishResponseModel();
    EXPECT_TRUE(answer.has_value());
    const QString text = finalMessageText();
    if (answer) {
      EXPECT_EQ(text, answer->toJsonString());
    }
    return QJsonDocument::fromJson(text.toUtf8()).object();
  }
  // The "data" text of the first message on channel "success", after checking its form.
  QString finalMessageText() {
    for (const auto& c : host.calls)
      if (c.channel == QLatin1String("success")) {
        EXPECT_EQ(c.method, QStringLiteral("success"));
        const QVariantMap map = c.argument.toMap();
        EXPECT_EQ(map.keys(), QStringList{QStringLiteral("data")});
        return map.value(QStringLiteral("data")).toString();
      }
    ADD_FAILURE() << "no message on channel \"success\"";
    return {};
  }
  static QJsonObject inner(const QJsonObject& outer) {
    return QJsonDocument::fromJson(outer.value(QStringLiteral("data")).toString().toUtf8()).object();
  }
  EKycStepFourNotifier& stepFour() { return lookupState<EKycStepFourNotifier>(); }

  // The desktop host after a script of tests/flow, run against this test's simulated back end in
  // the build directory.
  struct HostRun {
    int exitCode = -1;
    QString out, err;
    std::vector<QJsonObject> moduleCalls;  // its "module_call" lines, in order
    std::vector<QJsonObject> lines;        // every line it printed, in order
  };
  static QString hostBinary() { return QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host"); }
  // `workDir`: where the script's relative paths lead (the build directory unless told).
  // `baseUrl`: another back end than this test's.
  HostRun runHostScript(const QString& script, const QStringList& options, const QString& workDir = QString(),
                        const std::string& baseUrl = std::string()) {
    HostRun run;
    QProcess process;
    process.setWorkingDirectory(workDir.isEmpty() ? QStringLiteral(EKYC_BINARY_DIR) : workDir);
    process.start(hostBinary(), QStringList{QStringLiteral("--offscreen")} + options +
                                    QStringList{QStringLiteral("--backend"),
                                                QString::fromStdString(baseUrl.empty() ? backend->baseUrl() : baseUrl),
                                                QStringLiteral("--script"),
                                                QStringLiteral(EKYC_SOURCE_DIR "/tests/flow/") + script});
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
      ADD_FAILURE() << "ekyc-host did not run to its end: " << script.toStdString();
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    for (const QString& line : run.out.split(QLatin1Char('\n'))) {
      const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
      if (!o.isEmpty()) run.lines.push_back(o);
      if (o.value(QStringLiteral("type")) == QLatin1String("module_call")) run.moduleCalls.push_back(o);
    }
    return run;
  }

  // Prefix of the screenshots the steps take; none without one.
  QString prefix;
};

}  // namespace flowtest
