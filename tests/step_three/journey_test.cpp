/*
 * Drives the customer flow twice: once in process, through real widgets with simulated cameras and
 * a simulated back end, and once by launching the desktop host on a script. The in-process test
 * types and taps its way from route to route, so each step depends on the page the one before it
 * left on top. Its face video part feeds frames, advances the clock and runs events in one loop
 * until the next screen appears. It then compares the logged events, the route history and the
 * upload request with what the walk should leave behind. The host test judges the child process by
 * its exit code, its output and its screenshot files.
 */
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include "step_three/ekyc_step_three_card_camera.h"
#include "step_three/ekyc_step_three_liveness.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three_fixture.h"
#include "support/host_clock.h"
#include "support/screenshot.h"

using namespace stepthree;

namespace {

// A new customer through the real widgets: step one, the code, step two, and all of step three
// against the simulated back end and cameras, to screen 4.1 and back.
class StepThreeJourney : public StepThreeTest {
 protected:
  // Sends key events one by one instead of setting the text, so the field reacts as it does to a
  // user. Selecting everything first makes the new text replace what the field held.
  void type(const QString& name, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(visible(name));
    ASSERT_NE(edit, nullptr) << name.toStdString();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    settle();
  }
  // The simulated camera of the card screen on top delivers its picture; then the capture.
  void captureCard(SimCardPictures::Kind kind) {
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(kind)});
    auto* screen = qobject_cast<EKycStepThreeCardCamera*>(nav->currentPage());
    ASSERT_NE(screen, nullptr);
    // Frames are delivered by hand, so the camera has to be initialized before the next line asks
    // for its controller.
    ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
    simController(screen->camera())->deliverFrame();
    settle();
    saveScreenshot(root.get(), QStringLiteral("journey_") + screen->side().name);
    // The button name is built from the side shown on the page, which lets one helper serve both
    // the front and the back card.
    tap(screen->side().name + QStringLiteral("_capture"));
  }
};

TEST_F(StepThreeJourney, FromStepOneThroughStepThreeToScreenFourPointOne) {
  const SimFacePictures::FacePhoto photo = SimFacePictures::FacePhoto::load(QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"));
  ASSERT_FALSE(photo.isNull());
  cameras.setPictures(CameraLensDirection::Front, SimFacePictures::livenessSequence(photo));
  // Each face picture lasts ten frames. With one frame per pass of the loop below and 100 ms of
  // clock per pass, that is about one second of simulated time per picture.
  cameras.setFramesPerPicture(10);

  ASSERT_TRUE(waitRoute(QStringLiteral("/step_one")));
  type(QStringLiteral("step_one_phone_input"), QStringLiteral("0912345677"));
  type(QStringLiteral("step_one_id_input"), QStringLiteral("001092012341"));
  tap(QStringLiteral("step_one_continue"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/otp_step_one")));
  type(QStringLiteral("otp_input"), QStringLiteral("123456"));
  tap(QStringLiteral("otp_continue"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_two")));
  tap(QStringLiteral("step_two_radio_phone"));
  tap(QStringLiteral("step_two_main_button"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three")));

  tap(QStringLiteral("step_three_start"));
  // Opening the camera page is expected to be complete when the tap returns, so the route is
  // compared at once. Routes that follow a capture or a submitted form are awaited with waitRoute
  // instead.
  ASSERT_EQ(topRoute(), QStringLiteral("/step_three_front_camera"));
  // A fatal assertion inside a helper only leaves that helper; this wrapper ends the test too,
  // before it waits for a review page that cannot come.
  ASSERT_NO_FATAL_FAILURE(captureCard(SimCardPictures::Kind::Front));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_front_camera_review")));
  tap(QStringLiteral("step_three_front_camera_review_continue"));
  ASSERT_EQ(topRoute(), QStringLiteral("/step_three_back_camera"));
  ASSERT_NO_FATAL_FAILURE(captureCard(SimCardPictures::Kind::Back));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_three_back_camera_review")));
  tap(QStringLiteral("step_three_back_camera_review_continue"));
  ASSERT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
  tap(QStringLiteral("step_three_liveness_instruction_start"));
  ASSERT_EQ(topRoute(), QStringLiteral("/step_three_liveness"));

  // The face video: the simulated camera streams the face pictures, the real checks judge them,
  // the clock runs ten times faster than the event loop's time.
  QPointer<EKycStepThreeLiveness> liveness = qobject_cast<EKycStepThreeLiveness*>(nav->currentPage());
  ASSERT_NE(liveness, nullptr);
  auto& phase = lookupState<EKycStepThreeLivenessNotifier>();
  bool countdownSeen = false, recordingSeen = false;
  ASSERT_TRUE(pumpUntil(
      [&] {
        // Passes made before the camera is ready deliver no frame but still advance the clock and
        // run events.
        if (liveness && liveness->camera()->isInitialized())
          if (SimCameraController* c = simController(liveness->camera())) c->deliverFrame();
        clock.advance(100);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // States 5 and 2 are passed through on the way, so each sighting is latched with |= and
        // checked after the loop.
        countdownSeen |= phase.captureButtonState() == 5;
        recordingSeen |= phase.captureButtonState() == 2;
        return topRoute() == QStringLiteral("/step_four_point_one");
      },
      60000))
      << "phase " << phase.captureButtonState() << " " << phase.livenessMessage().toStdString();
  EXPECT_TRUE(countdownSeen);
  EXPECT_TRUE(recordingSeen);
  const QStringList events = eventNames(host);
  for (const char* e : {"REGISTER_eKYC_ACCOUNT_INPUT", "REGISTER_eKYC_OTP", "reg_ekyc_gttt_start", "REGISTER_eKYC_OCR_CMND_F",
                        "REGISTER_eKYC_OCR_CMND_B", "REGISTER_eKYC_VIDEO_START", "reg_ekyc_liveness_start", "REGISTER_eKYC_VIDEO"})
    EXPECT_TRUE(events.contains(QLatin1String(e))) << e;
  // The comparison is exact in order and content. The code entry page and the two card camera
  // pages were visited but are not in this history, while both review pages are.
  EXPECT_EQ(NavigatorHelper::routingHistory(),
            (QStringList{"/step_one", "/step_two", "/step_three", "/step_three_front_camera_review",
                         "/step_three_back_camera_review", "/step_three_liveeness_instruction", "/step_three_liveness",
                         "/step_four_point_one"}));
  const auto video = requestsTo("user-api/lead-auth/private/api/pid/liveness");
  ASSERT_EQ(video.size(), 1u);
  // One request with one part means the video was uploaded once; the size bound then rules out an
  // empty or tiny recording.
  ASSERT_EQ(video[0].parts.size(), 1u);
  EXPECT_GT(video[0].parts[0].size, 5000u) << "the recorded frames";

  // Popping screen 4.1 reopens the camera of the liveness screen, still in its success phase.
  NavigatorHelper::pop(nav->currentPage());
  settle();
  // Comparing pointers shows that the pop returns to the same liveness page, not to a newly built
  // one.
  ASSERT_EQ(nav->currentPage(), liveness.data());
  ASSERT_TRUE(pumpUntil([&] { return liveness->camera()->isInitialized(); }));
  EXPECT_EQ(phase.captureButtonState(), 3);
  EXPECT_EQ(phase.livenessMessage(), QStringLiteral("Thành công"));
  saveScreenshot(root.get(), QStringLiteral("journey_step_three_liveness_success"));
}

// The same journey through the desktop host's scripted mode, with a picture of every screen.
TEST_F(StepThreeJourney, DesktopHostScript) {
  const QString hostBin = QStringLiteral(EKYC_BINARY_DIR "/bin/ekyc-host");
  // The host is a separate build target, so its absence skips the test instead of failing it.
  if (!QFileInfo::exists(hostBin)) GTEST_SKIP() << "ekyc-host is not built in this build directory";
  const QString script = QStringLiteral(EKYC_SOURCE_DIR "/tests/flow/journey_step_three_script.jsonl");
  const QString outDir = QStringLiteral(EKYC_BINARY_DIR "/screenshots/host");
  QProcess process;
  process.setWorkingDirectory(QStringLiteral(EKYC_BINARY_DIR));
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(hostBin, {QStringLiteral("--offscreen"), QStringLiteral("--camera"), QStringLiteral("sim"),
                          QStringLiteral("--face-photo"), QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"),
                          QStringLiteral("--clock-scale"), kHostClockScale,
                          QStringLiteral("--backend"), QString::fromStdString(backend->baseUrl()),
                          QStringLiteral("--script"), script});
  ASSERT_TRUE(process.waitForStarted());
  ASSERT_TRUE(process.waitForFinished(120000));
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  // The streamed output is read only if the check fails; the error stream is cut to its last 3000
  // characters.
  EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << QString::fromUtf8(process.readAllStandardError()).right(3000).toStdString();
  for (const char* route : {"/step_three", "/step_three_front_camera_review", "/step_three_back_camera_review",
                            "/step_three_liveness", "/step_four_point_one"})
    EXPECT_TRUE(out.contains(QStringLiteral("\"name\":\"%1\"").arg(QLatin1String(route)))) << route;
  EXPECT_TRUE(out.contains(QStringLiteral("\"method\":\"REGISTER_eKYC_VIDEO\""))) << out.toStdString();
  for (const char* shot : {"6_step_three.png", "7_front_camera.png", "8_front_review.png", "9_back_camera.png",
                           "10_back_review.png", "11_liveness_instruction.png", "12_liveness_waiting.png",
                           "13_liveness_countdown.png", "14_liveness_recording.png", "15_step_four_point_one.png",
                           "16_front_wrong_side.png"})
    EXPECT_TRUE(QFileInfo::exists(outDir + QLatin1Char('/') + QLatin1String(shot))) << shot;
}

}  // namespace
