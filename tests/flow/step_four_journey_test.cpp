/*
 * Walks whole step-four journeys and checks the result handed to the host. Three tests run in
 * process: a phone and identity number choose where step one resumes and which pages follow, and
 * the inherited helpers then go through the screens in order up to the final code. The last test
 * runs the desktop host as a separate process and reads the same result from its recorded module
 * calls and pictures.
 */
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "journey_fixture.h"

using namespace flowtest;

namespace {

// Step four as a customer goes through it, through the real widgets: from the code of step
// one (whose progress code resumes at 4.1 or 4.2) to the result on the host's "success" channel.
class StepFourJourney : public JourneyTest {};

TEST_F(StepFourJourney, FromTheCodeThroughScreenFourOneToTheHostsResult) {
  prefix = QStringLiteral("journey4_");
  // Phone ending in 33: the code resumes at 4.1 ("3-3").
  throughStepOne(QStringLiteral("0912345633"), QStringLiteral("001092012341"), QStringLiteral("/step_four_point_one"));
  throughFourOne();
  throughFourTwo(QStringLiteral("step_four_confirm"));
  throughConfirm(QStringLiteral("step_four_confirm"), QStringLiteral("step_four_confirm_contract"),
                 QStringLiteral("Thông tin hợp đồng"));
  throughFinalCode();
  const QJsonObject outer = handBack();
  // The exact count makes an added or dropped field in the host's result fail here.
  EXPECT_EQ(outer.keys().size(), 6);
  EXPECT_EQ(outer.value(QStringLiteral("status")).toString(), QStringLiteral("SUCCESS"));
  EXPECT_EQ(inner(outer).value(QStringLiteral("cardName")).toString(), QStringLiteral("Thẻ ghi nợ nội địa Orlent"));
  EXPECT_FALSE(inner(outer).value(QStringLiteral("accountNumber")).toString().isEmpty());
  EXPECT_EQ(topRoute(), QStringLiteral("/success_page"));  // the page stays
  // The filter keeps entries containing "/step_four". "/otp_step_four" has an underscore at that
  // place and drops out, and the list also shows that the confirmation pages add no such route.
  EXPECT_EQ(NavigatorHelper::routingHistory().filter(QStringLiteral("/step_four")),
            (QStringList{QStringLiteral("/step_four_point_one"), QStringLiteral("/step_four_point_two")}));
  const QStringList events = host.events();
  // Checks presence without order, so other events may lie between these.
  for (const char* e : {"REGISTER_eKYC_VAS", "REGISTER_eKYC_TNC_SUCCESS", "REGISTER_eKYC_CONFIRM_OTP",
                        "REGISTER_eKYC_SUCCESS_ALL", "REGISTER_eKYC_SUCCESS"})
    EXPECT_TRUE(events.contains(QLatin1String(e))) << e;
}

TEST_F(StepFourJourney, ResumingAtScreenFourTwo) {
  for (const char* phone : {"0912345641", "0912345642"}) {
    SCOPED_TRACE(phone);
    // The success page stays open after a journey, so each round starts from a fresh splash.
    // Clearing the calls keeps the previous result from being taken for the new one.
    NavigatorHelper::pushNamed(page(), QStringLiteral("/"));
    settle();
    host.calls.clear();
    throughStepOne(QString::fromLatin1(phone), QStringLiteral("001092012341"), QStringLiteral("/step_four_point_two"));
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
  throughStepOne(QStringLiteral("0912345633"), QStringLiteral("001092012347"), QStringLiteral("/step_four_point_one"));
  throughFourOne();
  // The page names with "_1518" and the other contract heading show that the reduced variant was
  // opened, not the adult one.
  throughFourTwo(QStringLiteral("step_four_confirm_1518"));
  throughConfirm(QStringLiteral("step_four_confirm_1518"), QStringLiteral("step_four_confirm_1518_contract"),
                 QStringLiteral("Thông tin đăng ký"));
  throughFinalCode();
  EXPECT_FALSE(visibleNamed(QStringLiteral("success_row_limit")));
  EXPECT_FALSE(visibleNamed(QStringLiteral("success_remark")));
  const QJsonObject outer = handBack();
  // A missing key also reads as an empty string in Qt, so this accepts the user name being absent
  // or blank.
  EXPECT_EQ(inner(outer).value(QStringLiteral("dravikUserName")).toString(), QString());
}

// The same through the desktop host's scripted mode, with a picture of every screen.
TEST_F(StepFourJourney, DesktopHostScript) {
  if (!QFileInfo::exists(hostBinary())) GTEST_SKIP() << "ekyc-host is not built in this build directory";
  const QString outDir = QStringLiteral(EKYC_BINARY_DIR "/screenshots/host/step_four");
  // Pictures from an earlier run would satisfy the existence checks below, so the directory is
  // emptied first.
  QDir(outDir).removeRecursively();
  const HostRun run = runHostScript(QStringLiteral("step_four_script.jsonl"),
                                    {QStringLiteral("--camera"), QStringLiteral("none"), QStringLiteral("--clock-scale"), kHostClockScale});
  const std::string out = run.out.toStdString();
  EXPECT_EQ(run.exitCode, 0) << out << run.err.toStdString();

  // The result line: channel "success" with the text map {"data": <finish answer>}.
  QJsonObject result;
  // Keeps the last call on the channel. If there was none, the object stays empty and the ASSERT
  // prints the host's output.
  for (const QJsonObject& o : run.moduleCalls)
    if (o.value(QStringLiteral("channel")) == QLatin1String("success")) result = o;
  ASSERT_FALSE(result.isEmpty()) << out;
  EXPECT_EQ(result.value(QStringLiteral("method")).toString(), QStringLiteral("success"));
  const QJsonObject argument = result.value(QStringLiteral("argument")).toObject();
  EXPECT_EQ(argument.keys(), QStringList{QStringLiteral("data")});
  // The value of "data" is JSON text inside a JSON object, so it needs a second parse before its
  // fields can be read.
  const QJsonObject outer = QJsonDocument::fromJson(argument.value(QStringLiteral("data")).toString().toUtf8()).object();
  EXPECT_EQ(outer.value(QStringLiteral("status")).toString(), QStringLiteral("SUCCESS"));
  // The expected account number equals the phone 0912345633 of the tests above without its leading
  // zero.
  EXPECT_EQ(inner(outer).value(QStringLiteral("accountNumber")).toString(), QStringLiteral("912345633"));
  for (const char* shot : {"1_four_one.png", "2_four_two.png", "3_four_two_premium.png", "4_confirm.png",
                           "5_contract.png", "6_otp_step_four.png", "7_success.png"})
    EXPECT_TRUE(QFileInfo::exists(outDir + QLatin1Char('/') + QLatin1String(shot))) << shot;
}

}  // namespace
