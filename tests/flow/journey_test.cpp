/*
 * Drives the onboarding flow end to end, from step one's phone and id through the code screen to
 * the route that follows, and checks what the back end and the host received. One group of tests
 * clicks the widgets inside this process through walk, which is built on type and tap. The other
 * starts the desktop host as a child process pointed at the same test back end, feeds it a script
 * of JSON lines and judges it by exit code, output and the requests that arrived. The host tests
 * skip themselves when the binary has not been built.
 */
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "step_one_flow_fixture.h"
#include "support/host_clock.h"
#include "support/screenshot.h"

using namespace flowtest;

namespace {

// The customer's way through the real widgets: configuration, step one, the code, and on.
class Journey : public FlowTest {
 protected:
  // The first match in the whole tree, visible or not, and null when there is none; type checks
  // for that before use.
  QLineEdit* input(const char* name) { return root->findChild<QLineEdit*>(QLatin1String(name)); }
  // Returns void because the ASSERT macros need it. A failed assertion leaves only this helper, so
  // the caller runs on with the failure recorded. An empty text sends no keys and leaves the old
  // content in place.
  void type(const char* name, const QString& text) {
    QLineEdit* edit = input(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    edit->selectAll();  // typing replaces what an earlier customer left
    QTest::keyClicks(edit, text);
    settle();
  }
  // Hidden widgets of the same name are passed over, and of several visible ones the last found is
  // clicked. The click is delivered straight to that widget, so something lying on top does not
  // intercept it as it does for the host's scripted taps.
  void tap(const char* name) {
    QWidget* w = nullptr;
    for (QWidget* c : root->findChildren<QWidget*>(QLatin1String(name)))
      if (c->isVisible()) w = c;
    ASSERT_NE(w, nullptr) << name;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  // The desktop host run on `script` (given on stdin) against this test's back end: its exit
  // code and stdout, with stderr after it when the run did not end with 0.
  std::pair<int, QString> runHost(const QStringList& script) {
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(EKYC_BINARY_DIR));
    process.start(QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host"),
                  {QStringLiteral("--offscreen"), QStringLiteral("--camera"), QStringLiteral("none"),
                   QStringLiteral("--backend"), QString::fromStdString(backend->baseUrl()), QStringLiteral("--script"),
                   QStringLiteral("-")});
    // An exit code of -1 with empty output stands for a host that did not start or did not finish
    // within 60 seconds.
    if (!process.waitForStarted()) return {-1, QString()};
    process.write(script.join(QLatin1Char('\n')).toUtf8() + "\n");
    // Ends the script: a reader of stdin sees end of input only once this side is closed, and the
    // pending lines are still written first.
    process.closeWriteChannel();
    // Blocks without running this thread's event loop, so the back end has to answer from
    // elsewhere meanwhile. On a time-out the return destroys the QProcess, which kills the host
    // still running.
    if (!process.waitForFinished(60000)) return {-1, QString()};
    QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitCode() != 0) out += QString::fromUtf8(process.readAllStandardError());
    return {process.exitCode(), out};
  }
  // With the prefix "journey" the pictures are journey_1_step_one, journey_2_otp and
  // journey_3_next; an empty prefix takes none.
  void walk(const QString& phone, const QString& id, const QString& expectedRoute, const QString& shotPrefix = {}) {
    openStepOne();
    type("step_one_phone_input", phone);
    type("step_one_id_input", id);
    if (!shotPrefix.isEmpty()) saveScreenshot(root.get(), shotPrefix + QStringLiteral("_1_step_one"));
    tap("step_one_continue");
    // The code field is looked up only after its screen is on top; a registration that leads
    // elsewhere ends the walk here.
    ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
    type("otp_input", kOtp);
    if (!shotPrefix.isEmpty()) saveScreenshot(root.get(), shotPrefix + QStringLiteral("_2_otp"));
    tap("otp_continue");
    ASSERT_TRUE(waitRoute(expectedRoute)) << expectedRoute.toStdString() << " got " << topRoute().toStdString();
    if (!shotPrefix.isEmpty()) saveScreenshot(root.get(), shotPrefix + QStringLiteral("_3_next"));
  }
};

TEST_F(Journey, NewCustomerReachesStepTwo) {
  walk(QStringLiteral("0912345678"), QStringLiteral("001092012341"), QStringLiteral("/step_two"),
       QStringLiteral("journey"));
  // Compares the whole list, so a repeated, extra or reordered event fails as well.
  EXPECT_EQ(host.events(),
            (QStringList{QStringLiteral("REGISTER_eKYC_ACCOUNT_INPUT"), QStringLiteral("REGISTER_eKYC_OTP")}));
  // The code screen was passed on the way but is expected to be absent from the history.
  EXPECT_EQ(NavigatorHelper::routingHistory(), (QStringList{QStringLiteral("/step_one"), QStringLiteral("/step_two")}));
}

TEST_F(Journey, NewCustomerTakesThePhoneNumberAndReachesStepThree) {
  walk(QStringLiteral("0912345678"), QStringLiteral("001092012341"), QStringLiteral("/step_two"));
  tap("step_two_radio_phone");
  tap("step_two_main_button");
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three"))) << topRoute().toStdString();
  saveScreenshot(root.get(), QStringLiteral("journey_4_step_three"));
}

TEST_F(Journey, ReturningCustomersResumeWhereTheServerSays) {
  // The first four cases share one id and differ only in the phone, so the phone alone leads them
  // to three different routes.
  struct Case {
    const char* phone;
    const char* id;
    const char* route;
  } cases[] = {
      {"0912345620", "001092012341", "/step_three"},
      {"0912345632", "001092012341", "/step_three"},
      {"0912345633", "001092012341", "/step_four_point_one"},
      {"0912345641", "001092012341", "/step_four_point_two"},
      {"0912345650", "001092012349", "/step_two"},  // known customer of type SPECIAL
  };
  for (const auto& c : cases) {
    // The assertions that can fail sit inside walk, on the same lines for every case; the trace
    // tells which phone was running.
    SCOPED_TRACE(c.phone);
    // Each customer starts where the last one left: back at the splash, with fresh numbers.
    NavigatorHelper::pushNamed(page(), QStringLiteral("/"));
    settle();
    walk(QString::fromLatin1(c.phone), QString::fromLatin1(c.id), QString::fromLatin1(c.route));
  }
}

// The same journey through the desktop host's scripted mode.
TEST_F(Journey, DesktopHostScript) {
  const QString hostBin = QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host");
  if (!QFileInfo::exists(hostBin)) GTEST_SKIP() << "ekyc-host is not built in this build directory";
  const QString script = QStringLiteral(EKYC_SOURCE_DIR "/tests/flow/journey_script.jsonl");
  const QString outDir = QStringLiteral(EKYC_BINARY_DIR "/screenshots/host");
  QProcess process;
  process.setWorkingDirectory(QStringLiteral(EKYC_BINARY_DIR));
  // Keeps stderr out of the text searched below.
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(hostBin, {QStringLiteral("--offscreen"), QStringLiteral("--camera"), QStringLiteral("none"),
                          QStringLiteral("--clock-scale"), kHostClockScale, QStringLiteral("--backend"),
                          QString::fromStdString(backend->baseUrl()), QStringLiteral("--script"), script});
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_TRUE(process.waitForFinished(60000));
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_EQ(process.exitCode(), 0) << out.toStdString();
  // These look for fragments anywhere in the output, so they prove that the screen and events
  // occurred, not their order or number.
  EXPECT_TRUE(out.contains(QStringLiteral("\"name\":\"/otp_step_one\""))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("\"method\":\"REGISTER_eKYC_OTP\""))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("\"method\":\"REGISTER_ESODEP_NUMBER_INPUT\""))) << out.toStdString();
  for (const char* shot : {"1_step_one.png", "2_otp.png", "3_step_two.png", "4_step_two_results.png", "5_fee_page.png"})
    EXPECT_TRUE(QFileInfo::exists(outDir + QLatin1Char('/') + QLatin1String(shot))) << shot;
}

// A person who mistypes the code deletes and retypes it, pastes what was copied and uses the
// phone's back button; the host's script does the same.
TEST_F(Journey, DesktopHostScriptCorrectsInputAsAPersonWould) {
  const QString hostBin = QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host");
  if (!QFileInfo::exists(hostBin)) GTEST_SKIP() << "ekyc-host is not built in this build directory";
  // The wrong code has four characters and Backspace is sent four times, so the paste meets an
  // empty field. With three, a 9 would be left in front of the pasted code and the comparison with
  // kOtp below would fail.
  const QStringList script = {
      R"({"cmd":"config","json":{"partner_code":"SIM_PARTNER","env":"dev"}})",
      R"({"cmd":"wait","visible":"step_one_phone_input","timeout_ms":5000})",
      R"({"cmd":"type","name":"step_one_phone_input","text":"0912345678"})",
      R"({"cmd":"paste","name":"step_one_id_input","text":"001092012341"})",
      R"({"cmd":"tap","name":"step_one_continue"})",
      R"({"cmd":"wait","visible":"otp_continue","timeout_ms":5000})",
      R"({"cmd":"type","name":"otp_input","text":"9999"})",
      R"({"cmd":"key","name":"otp_input","key":"Backspace","times":4})",
      R"({"cmd":"paste","name":"otp_input","text":"123456"})",
      R"({"cmd":"key","key":"Enter"})",
      R"({"cmd":"tap","name":"otp_continue"})",
      R"({"cmd":"wait","route":"/step_two","timeout_ms":5000})",
      R"({"cmd":"back"})",
      R"({"cmd":"wait","route":"/step_one","timeout_ms":5000})",
  };
  const auto [exitCode, out] = runHost(script);
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  EXPECT_EQ(lastBody("public/api/register").value("pid").toString(), QStringLiteral("001092012341"));
  // Enter and the tap on the button both follow the complete code, yet only one confirmation may
  // go out.
  EXPECT_EQ(requestsTo("public/api/confirmOTP"), 1);
  EXPECT_EQ(lastBody("public/api/confirmOTP").value("otp").toString(), kOtp);
  EXPECT_TRUE(out.contains(QStringLiteral(R"({"type":"route","action":"pop","name":"/step_two"})"))) << out.toStdString();
}

// A scripted tap lands where a person's would: while the red toasts of a refused registration
// are open, each tap on "Tiếp tục" closes one toast and sends nothing.
TEST_F(Journey, DesktopHostTapsUnderAToastCloseItAndSendNothing) {
  const QString hostBin = QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host");
  if (!QFileInfo::exists(hostBin)) GTEST_SKIP() << "ekyc-host is not built in this build directory";
  // Has to be set before runHost, which returns only after the host has ended.
  backend->setFault("user-api/lead-auth/public/api/register", sim::Fault::StatusFail, 1);
  const QStringList script = {
      R"({"cmd":"config","json":{"partner_code":"SIM_PARTNER","env":"dev"}})",
      R"({"cmd":"wait","visible":"step_one_phone_input","timeout_ms":5000})",
      R"({"cmd":"type","name":"step_one_phone_input","text":"0912345678"})",
      R"({"cmd":"type","name":"step_one_id_input","text":"001092012341"})",
      R"({"cmd":"tap","name":"step_one_continue"})",
      R"({"cmd":"wait","visible":"toast","timeout_ms":5000})",
      R"({"cmd":"tap","name":"step_one_continue"})",
      R"({"cmd":"tap","name":"step_one_continue"})",
      // Room for a request that a tap reaching the button would have sent.
      R"({"cmd":"sleep","ms":300})",
  };
  const auto [exitCode, out] = runHost(script);
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  // The one request is that of the first tap, sent before the toasts opened.
  EXPECT_EQ(requestsTo("public/api/register"), 1);
  // The numbers count script entries from 1: config is 1, the tap that registers is 5, the wait
  // for the toast is 6, and the covered taps are 7 and 8. An entry added or removed before them
  // shifts both. The second tap being covered too shows that the first closed one toast and left
  // another.
  for (const char* line : {R"({"type":"tap_covered","line":7,"name":"step_one_continue","by":"toast"})",
                           R"({"type":"tap_covered","line":8,"name":"step_one_continue","by":"toast"})"})
    EXPECT_TRUE(out.contains(QLatin1String(line))) << line << "\n" << out.toStdString();
  EXPECT_FALSE(out.contains(QStringLiteral("/otp_step_one"))) << out.toStdString();
}

}  // namespace
