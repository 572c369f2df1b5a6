#include <QDir>
#include <iostream>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "face_validation/face_validation.h"
#include "journey_fixture.h"
#include "support/stall_report.h"
#include "sim_camera/card_pictures.h"
#include "sim_camera/face_pictures.h"
#include "sim_camera/sim_camera_controller.h"
#include "sim_camera/sim_camera_service.h"
#include "step_three/ekyc_step_three_card_camera.h"
#include "step_three/ekyc_step_three_liveness.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three/screen_camera.h"
#include "support/fake_clock.h"
#include "platform/fake_sound_player.h"
#include "support/qt_printers.h"
#include "support/recording_host.h"

using namespace flowtest;
using Json = nlohmann::ordered_json;

namespace {

// The customer of the whole journey: no progress code on file (phone ending in 78), a new
// customer with the full card catalogue (identity ending in 41). The phone number becomes the
// account number.
const QString kPhone = QStringLiteral("0912345678");
const QString kId = QStringLiteral("001092012341");

// The face checks report every result while the face video waits for a face; how many depends on
// timing, so a run of them counts as one event, the last of the run.
const QString kFaceCheck = QStringLiteral("REGISTER_eKYC_OCR_CMND_BACK_precheck_fail");

SeenEvent eventFrom(const QString& name, const QString& argument) {
  SeenEvent e{name, {}};
  const QJsonArray data = QJsonDocument::fromJson(argument.toUtf8()).object().value(QStringLiteral("dataArray")).toArray();
  for (const QJsonValue& v : data) {
    const QJsonObject pair = v.toObject();
    for (auto it = pair.begin(); it != pair.end(); ++it) e.pairs.emplace_back(it.key(), it.value().toString());
  }
  return e;
}

std::vector<SeenEvent> collapseFaceChecks(const std::vector<SeenEvent>& events) {
  std::vector<SeenEvent> out;
  for (const SeenEvent& e : events) {
    if (e.name == kFaceCheck && !out.empty() && out.back().name == kFaceCheck)
      out.back() = e;
    else
      out.push_back(e);
  }
  return out;
}

// Every usage event of the journey in order: the card held the wrong way round once, the valid face
// that starts the countdown (no pairs), a card opened, the success events quoting the transaction.
std::vector<SeenEvent> expectedEvents(const QString& transactionId) {
  using Pairs = std::vector<std::pair<QString, QString>>;
  const Pairs success = {{"cus_type", "yes"}, {"account_type", "phonenumber"}, {"transactionid", transactionId}};
  return {
      {"REGISTER_eKYC_ACCOUNT_INPUT", {}},
      {"REGISTER_eKYC_OTP", {}},
      {"REGISTER_ESODEP_NUMBER_INPUT", {{"account_type", "lucky_account"}, {"account_length", "10"}}},
      {"REGISTER_ESODEP_NUMBER_INPUT_INS_ADJ", {{"account_type", "Phonenumber"}, {"account_length", "10"}}},
      {"REGISTER_eKYC_OCR_CMND_FRONT_precheck_fail", {{"Wrong_side", ""}}},
      {"reg_ekyc_gttt_start", {}},
      {"REGISTER_eKYC_OCR_CMND_F", {}},
      {"REGISTER_eKYC_OCR_CMND_B", {}},
      {kFaceCheck, {}},
      {"REGISTER_eKYC_VIDEO_START", {}},
      {"reg_ekyc_liveness_start", {}},
      {"REGISTER_eKYC_VIDEO", {}},
      {"REGISTER_eKYC_INFORMATION_CONFIRM", {{"gender", "Female"}}},
      {"REGISTER_eKYC_VAS", {{"card_active", "Yes"}}},
      {"REGISTER_eKYC_VAS_INSIDER", {{"IDC_issue", "Yes"}}},
      {"REGISTER_eKYC_TNC_SUCCESS", {}},
      {"REGISTER_eKYC_CONFIRM_OTP", {}},
      {"REGISTER_eKYC_SUCCESS_ALL", success},
      {"REGISTER_eKYC_SUCCESS", success},
  };
}

std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The "data" text of the final message against what the simulated back end made for this customer
// and the 4.2 request the module sent: the envelope in its order, its "data" member again JSON
// text holding the 21 members in theirs. Returns the answer's transaction id.
QString expectFinishAnswer(const QString& text, const QJsonObject& submitted) {
  const Json outer = Json::parse(text.toStdString(), nullptr, false);
  EXPECT_TRUE(outer.is_object()) << text.toStdString();
  if (!outer.is_object()) return {};
  EXPECT_EQ(keysOf(outer), (std::vector<std::string>{"status", "code", "message", "path", "requestId", "data"}));
  EXPECT_EQ(outer.value("status", ""), "SUCCESS");
  EXPECT_EQ(outer.value("message", ""), "Mở tài khoản thành công");
  EXPECT_TRUE(outer["data"].is_string()) << "the data record travels as JSON text";
  if (!outer["data"].is_string()) return {};
  const Json data = Json::parse(outer["data"].get<std::string>(), nullptr, false);
  const std::string transaction = data.is_object() ? data.value("accountNumberTransactionId", "") : "";
  EXPECT_FALSE(transaction.empty());
  auto field = [&](const char* key) { return submitted.value(QLatin1String(key)).toString().toStdString(); };
  EXPECT_EQ(field("cardRegister"), "ORLENT");
  EXPECT_TRUE(submitted.value(QStringLiteral("isReceiveAtHome")).toBool());
  const Json expected = {
      {"code", "00"},
      {"message", "Thành công"},
      {"status", "SUCCESS"},
      {"cif", "10012341"},
      {"accountNumber", kPhone.toStdString()},
      {"debitCardNumber", "970400******5678"},
      {"dravikUserName", kPhone.toStdString()},
      {"dravikReason", ""},
      {"fee", "0"},
      {"registerFATCAStatus", "SUCCESS"},
      {"updateCifStatus", "SUCCESS"},
      {"dravikStatus", "SUCCESS"},
      {"van", "970412345678"},
      {"holdStatus", "SUCCESS"},
      {"timeOfHolding", ""},
      {"accountNumberTransactionId", transaction},
      {"sessionId", "sim-onboarding-" + kPhone.toStdString()},
      {"fullName", "NGUYỄN THỊ THU HƯƠNG"},
      {"cardName", "Thẻ ghi nợ nội địa Orlent"},
      {"addressBranch", field("receiveCardBranchName") + " - " + field("receiveCardBranchAddress")},
      {"addressReceiveCard", field("receiveAtHomeDetail") + ", " + field("receiveAtHomeWards") + ", " +
                                 field("receiveAtHomeDistrict") + ", " + field("receiveAtHomeProvince")},
  };
  EXPECT_EQ(data.dump(), expected.dump());
  return QString::fromStdString(transaction);
}

const char* platformName(TargetPlatform platform) {
  switch (platform) {
    case TargetPlatform::iOS: return "ios";
    case TargetPlatform::Android: return "android";
    default: return "other";
  }
}

// A new customer from the configuration message to the result on the host's "success" channel,
// with the simulated cameras (drawn cards, a photographed face) and the face video's clock, on
// each platform.
class WholeJourney : public JourneyTest, public ::testing::WithParamInterface<TargetPlatform> {
 protected:
  WholeJourney() {
    cameras.setFrameIntervalMs(0);  // frames come when the test delivers them
    cameraService = &cameras;
    platform = GetParam();
  }

  // The host prints every stall of its event loop above this, and its longest at exit.
  static constexpr int kStallReportMs = 100;

  // The whole journey's script through the desktop host, with a picture of every screen checked
  // (--audit) and the stalls of its event loop reported.
  HostRun runJourney(const QString& workDir, const std::string& baseUrl = std::string()) {
    QDir(workDir + QStringLiteral("/screenshots/journey")).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(workDir));
    return runHostScript(QStringLiteral("whole_journey_script.jsonl"),
                         {QStringLiteral("--platform"), QLatin1String(platformName(GetParam())), QStringLiteral("--camera"),
                          QStringLiteral("sim"), QStringLiteral("--face-photo"),
                          QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"), QStringLiteral("--audit"),
                          QStringLiteral("--stall-report"), QString::number(kStallReportMs),
                          QStringLiteral("--clock-scale"), kGuidedFaceClockScale},
                         workDir, baseUrl);
  }
  void expectHostileJourneyLike(const HostRun& normal);
  StallReport runHostileJourney();
  void checkHostileJourney(const HostRun& run, const QString& workDir);

  static SimCameraController* simController(ScreenCamera* camera) {
    return camera ? qobject_cast<SimCameraController*>(camera->controller()) : nullptr;
  }
  // The card screen on top shows `kind` in its window; then the capture control.
  void capture(SimCardPictures::Kind kind) {
    auto* screen = qobject_cast<EKycStepThreeCardCamera*>(page());
    ASSERT_NE(screen, nullptr) << topRoute().toStdString();
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(kind)});
    ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
    simController(screen->camera())->deliverFrame();
    settle();
    press(screen->side().name + QStringLiteral("_capture"));
  }
  // The face video: the simulated camera streams the face pictures, the real checks judge them.
  // Every 100 ms of the screen's clock brings a frame, and the clock moves on once the checks
  // have answered. Two faces first, then one face that follows the prompts of the recording.
  void throughFaceVideo() {
    const auto photo = SimFacePictures::FacePhoto::load(QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"));
    ASSERT_FALSE(photo.isNull());
    using K = SimFacePictures::Kind;
    auto show = [&](K kind) { cameras.setPictures(CameraLensDirection::Front, {SimFacePictures::draw(photo, kind)}); };
    QPointer<EKycStepThreeLiveness> liveness = qobject_cast<EKycStepThreeLiveness*>(page());
    ASSERT_NE(liveness, nullptr) << topRoute().toStdString();
    ASSERT_NE(liveness->faceValidation(), nullptr);
    auto& phase = lookupState<EKycStepThreeLivenessNotifier>();
    auto tick = [&] {
      if (liveness && liveness->camera()->isInitialized())
        if (SimCameraController* c = simController(liveness->camera())) c->deliverFrame();
      pumpUntil([&] {
        const vision::FaceValidation* v = liveness ? liveness->faceValidation() : nullptr;
        return !v || (!v->isDetecting() && !v->isRecognising());
      });
      clock.advance(100);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    show(K::TwoFaces);
    ASSERT_TRUE(pumpUntil(
        [&] {
          tick();
          return phase.livenessMessage() == QStringLiteral("Nhiều khuôn mặt trong hình");
        },
        kWaitMs))
        << phase.livenessMessage().toStdString();
    EXPECT_EQ(phase.captureButtonState(), 1) << "two faces start nothing";
    show(K::Centre);
    QList<int> steps;
    ASSERT_TRUE(pumpUntil(
        [&] {
          tick();
          const int step = liveness ? liveness->faceTurnStep() : 0;
          if (step != 0 && (steps.isEmpty() || steps.back() != step)) {
            steps << step;
            show(step == 1 ? K::TurnLeft : step == 2 ? K::TurnRight : K::Centre);
          }
          return topRoute() == QStringLiteral("/step_four_point_one");
        },
        60000))
        << "phase " << phase.captureButtonState() << " " << phase.livenessMessage().toStdString();
    EXPECT_EQ(steps, (QList<int>{-1, 1, 2, 3})) << "centre, turned left when asked, then right, then still";
  }
  std::vector<SeenEvent> seenEvents() const {
    std::vector<SeenEvent> events;
    for (const auto& c : host.calls)
      if (c.channel == QLatin1String("event")) events.push_back(eventFrom(c.method, c.argument.toString()));
    return events;
  }

  SimCameraService cameras;
  FakeSoundPlayers sounds;
  FakeClock clock;
};

TEST_P(WholeJourney, FromTheConfigurationMessageToTheHostsResult) {
  throughStepOne(kPhone, kId, QStringLiteral("/step_two"));
  press(QStringLiteral("step_two_radio_phone"));
  press(QStringLiteral("step_two_main_button"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three")));

  press(QStringLiteral("step_three_start"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_front_camera")));
  ASSERT_NO_FATAL_FAILURE(capture(SimCardPictures::Kind::Back));
  auto* error = qobject_cast<QLabel*>(visibleNamed(QStringLiteral("step_three_front_camera_error")));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), QStringLiteral("Hãy sử dụng đúng mặt giấy tờ tùy thân"));
  ASSERT_NO_FATAL_FAILURE(capture(SimCardPictures::Kind::Front));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_front_camera_review")));
  press(QStringLiteral("step_three_front_camera_review_continue"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_back_camera")));
  ASSERT_NO_FATAL_FAILURE(capture(SimCardPictures::Kind::Back));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_back_camera_review")));
  press(QStringLiteral("step_three_back_camera_review_continue"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_liveeness_instruction")));
  press(QStringLiteral("step_three_liveness_instruction_start"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_liveness")));
  ASSERT_NO_FATAL_FAILURE(throughFaceVideo());

  throughFourOne();
  throughFourTwo(QStringLiteral("step_four_confirm"));
  throughConfirm(QStringLiteral("step_four_confirm"), QStringLiteral("step_four_confirm_contract"),
                 QStringLiteral("Thông tin hợp đồng"));
  throughFinalCode();
  ASSERT_TRUE(pumpUntil([&] { return host.events().contains(QStringLiteral("REGISTER_eKYC_SUCCESS")); }));
  handBack();

  // The host heard the events of every step, then the result, and nothing else.
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.back().channel, QStringLiteral("success"));
  EXPECT_EQ(host.count(QStringLiteral("event")) + 1, static_cast<int>(host.calls.size()));
  const QString transaction = expectFinishAnswer(finalMessageText(), lastBody("stepFourSubmit"));
  EXPECT_EQ(collapseFaceChecks(seenEvents()), expectedEvents(transaction));
  EXPECT_EQ(NavigatorHelper::routingHistory(),
            (QStringList{"/step_one", "/step_two", "/step_three", "/step_three_front_camera_review",
                         "/step_three_back_camera_review", "/step_three_liveeness_instruction", "/step_three_liveness",
                         "/step_four_point_one", "/step_four_point_two", "/otp_step_four", "/success_page"}));
  EXPECT_EQ(topRoute(), QStringLiteral("/success_page"));  // the page stays
}

// The same journey through the desktop host's scripted mode, with a picture of every screen, in a
// folder of each platform's own; then again from a hostile back end, which may not make the event
// loop stall longer than this run did.
TEST_P(WholeJourney, DesktopHostScript) {
  if (!QFileInfo::exists(hostBinary())) GTEST_SKIP() << "ekyc-host is not built in this build directory";
  const QString workDir = QStringLiteral(EKYC_BINARY_DIR "/host_runs/") + QLatin1String(platformName(GetParam()));
  const QString outDir = workDir + QStringLiteral("/screenshots/journey");
  QDir(outDir).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(workDir));
  const HostRun run = runJourney(workDir);
  const std::string out = run.out.toStdString();
  ASSERT_EQ(run.exitCode, 0) << out << run.err.right(3000).toStdString();

  // The module's calls as the host printed them: the events, then the result.
  std::vector<SeenEvent> events;
  std::vector<QJsonObject> results;
  int others = 0;
  for (const QJsonObject& o : run.moduleCalls) {
    const QString channel = o.value(QStringLiteral("channel")).toString();
    if (channel == QLatin1String("event"))
      events.push_back(eventFrom(o.value(QStringLiteral("method")).toString(), o.value(QStringLiteral("argument")).toString()));
    else if (channel == QLatin1String("success"))
      results.push_back(o);
    else
      ++others;
  }
  EXPECT_EQ(others, 0) << out;
  ASSERT_EQ(results.size(), 1u) << out;
  EXPECT_EQ(results[0].value(QStringLiteral("method")).toString(), QStringLiteral("success"));
  const QJsonObject argument = results[0].value(QStringLiteral("argument")).toObject();
  EXPECT_EQ(argument.keys(), QStringList{QStringLiteral("data")});
  const QString transaction =
      expectFinishAnswer(argument.value(QStringLiteral("data")).toString(), lastBody("stepFourSubmit"));
  EXPECT_EQ(collapseFaceChecks(events), expectedEvents(transaction));

  // The contract page was asked for with the token of the module's private calls.
  QString contractToken, bearer;
  for (const auto& r : backend->requests()) {
    const QUrl url(QString::fromStdString(r.target));
    if (url.path().endsWith(QLatin1String("/contract")))
      contractToken = QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (r.target.find("registerOTP") != std::string::npos)
      bearer = QString::fromStdString(r.header("Authorization").value_or(""));
  }
  EXPECT_FALSE(contractToken.isEmpty());
  EXPECT_EQ(bearer, QStringLiteral("Bearer ") + contractToken);

  for (const char* shot : {"01_step_one", "02_otp_step_one", "03_step_two", "04_step_three", "05_front_camera",
                           "06_front_wrong_side", "07_front_review", "08_back_camera", "09_back_review",
                           "10_liveness_instruction", "11_liveness_waiting", "11_liveness_two_faces",
                           "12_liveness_countdown", "13_liveness_recording", "13_liveness_turned_left",
                           "13_liveness_turned_right", "14_four_one", "15_four_two", "16_four_two_premium", "17_confirm",
                           "18_contract", "19_otp_step_four", "20_success"})
    EXPECT_TRUE(QFileInfo::exists(outDir + QLatin1Char('/') + QLatin1String(shot) + QStringLiteral(".png"))) << shot;

  expectHostileJourneyLike(run);
}

INSTANTIATE_TEST_SUITE_P(Platforms, WholeJourney,
                         ::testing::Values(TargetPlatform::Other, TargetPlatform::iOS, TargetPlatform::Android),
                         [](const ::testing::TestParamInfo<TargetPlatform>& info) { return std::string(platformName(info.param)); });

// The same script from a hostile back end (every text with bidi controls, markup, control
// characters and a long word, one text of each answer megabytes long, every list thousands
// long): the journey still ends on "success", no screen shows a bidi control, server markup or a
// control outside the window (the host checks each screenshot), and the event loop stalls no
// longer than it did for the ordinary answers of `normal`.
void WholeJourney::expectHostileJourneyLike(const HostRun& normal) {
  StallReport normalStalls = StallReport::of(normal.lines);
  for (int attempt = 1; attempt <= kStallAttempts; ++attempt) {
    if (attempt > 1) {
      // The ordinary run once more, against a back end of its own.
      sim::Options options;
      options.printOtp = false;
      sim::BackendSim ordinary(options);
      ASSERT_TRUE(ordinary.start());
      const HostRun again = runJourney(QStringLiteral(EKYC_BINARY_DIR "/host_runs/") +
                                           QLatin1String(platformName(GetParam())) + QStringLiteral("_again"),
                                       ordinary.baseUrl());
      ordinary.stop();
      ASSERT_EQ(again.exitCode, 0) << again.err.right(3000).toStdString();
      normalStalls = StallReport::of(again.lines);
    }
    const StallReport hostileStalls = runHostileJourney();
    if (HasFatalFailure()) return;
    if (attempt == kStallAttempts || hostileStallsAsNormal(normalStalls, hostileStalls)) {
      expectHostileStallsAsNormal(normalStalls, hostileStalls);
      return;
    }
    std::cout << "busiest stalls further apart than the margin (normal " << StallReport::figure(normalStalls.busiest)
              << ", hostile " << StallReport::figure(hostileStalls.busiest) << "): both once more" << std::endl;
  }
}

StallReport WholeJourney::runHostileJourney() {
  sim::Options options;
  options.printOtp = false;
  options.profile = sim::Profile::Hostile;
  sim::BackendSim hostile(options);
  if (!hostile.start()) {
    ADD_FAILURE() << "the hostile back end did not start";
    return {};
  }
  const QString workDir =
      QStringLiteral(EKYC_BINARY_DIR "/host_runs/") + QLatin1String(platformName(GetParam())) + QStringLiteral("_hostile");
  const HostRun run = runJourney(workDir, hostile.baseUrl());
  hostile.stop();
  checkHostileJourney(run, workDir);
  return StallReport::of(run.lines);
}

void WholeJourney::checkHostileJourney(const HostRun& run, const QString& workDir) {
  const std::string out = run.out.left(20000).toStdString();
  ASSERT_EQ(run.exitCode, 0) << out << run.err.right(3000).toStdString();

  std::vector<QJsonObject> results;
  for (const QJsonObject& o : run.moduleCalls)
    if (o.value(QStringLiteral("channel")).toString() == QLatin1String("success")) results.push_back(o);
  ASSERT_EQ(results.size(), 1u) << out;
  const QString data = results[0].value(QStringLiteral("argument")).toObject().value(QStringLiteral("data")).toString();
  const Json finish = Json::parse(data.toStdString(), nullptr, false);
  ASSERT_TRUE(finish.is_object());
  EXPECT_EQ(finish.value("status", ""), "SUCCESS");

  for (const char* shot : {"02_otp_step_one", "03_step_two", "07_front_review", "14_four_one", "15_four_two", "17_confirm",
                           "20_success"})
    EXPECT_TRUE(QFileInfo::exists(workDir + QStringLiteral("/screenshots/journey/") + QLatin1String(shot) +
                                  QStringLiteral(".png")))
        << shot;
}

}  // namespace
