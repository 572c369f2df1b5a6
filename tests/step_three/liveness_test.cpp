#include "backend_sim/scenarios.h"
#include "face_validation/face_validation.h"
#include "flow/onboarding_session.h"
#include "platform/base/shown_text.h"
#include "step_three/ekyc_step_three_liveness.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three/ekyc_step_three_liveness_prompts.h"
#include "step_three/ekyc_step_three_recording_button.h"
#include "step_three/ekyc_step_three_zoom_in_out_anim.h"
#include "step_three_fixture.h"
#include "support/face_checks.h"
#include "support/process_usage.h"
#include "support/screenshot.h"

#include <QDir>
#include <cstdio>

using namespace stepthree;
using namespace LivenessPrompts;

namespace {

const QString kRoute = QStringLiteral("/step_three_liveness");
const std::string kUploadPath = "user-api/lead-auth/private/api/pid/liveness";
const QString kPrecheck = QStringLiteral("REGISTER_eKYC_OCR_CMND_BACK_precheck_fail");
QString sound(const char* file) { return QStringLiteral("assets/sounds/") + QLatin1String(file); }

// The face-video screen on the fake clock: face results are scripted, sounds are fakes.
class Liveness : public StepThreeTest {
 protected:
  EKycStepThreeLivenessNotifier& phaseState() { return lookupState<EKycStepThreeLivenessNotifier>(); }
  int phase() { return phaseState().captureButtonState(); }

  // The screen over the instruction screen, as the flow opens it, reset and with its camera open.
  EKycStepThreeLiveness* openLiveness() {
    open(QStringLiteral("/step_three_back_camera_review"));
    open(QStringLiteral("/step_three_liveeness_instruction"));
    screen = open<EKycStepThreeLiveness>(kRoute);
    EXPECT_NE(screen, nullptr);
    advance(600);
    EXPECT_TRUE(pumpUntil([&] { return screen && !screen->camera()->isIniting(); }));
    return screen;
  }
  void advance(int ms) {
    for (int left = ms; left > 0; left -= 100) {
      clock.advance(std::min(100, left));
      settle();
    }
  }
  void liveness(const char* name) { screen->onFaceLivenessCallback(QLatin1String(name) == "VALID", QLatin1String(name), {}); }
  void detection(bool valid, double percent) {
    screen->onFaceDetectionCallback({}, QImage(), valid, valid ? QStringLiteral("VALID") : QStringLiteral("NO_FACE"), {}, percent);
  }
  // The events of the video, without the face results' events.
  QStringList videoEvents() const {
    QStringList names;
    for (const QString& n : eventNames(host))
      if (n != kPrecheck) names << n;
    return names;
  }
  // From a valid face to the recording: the countdown, then the camera starts recording.
  void recordAfterValidFace() {
    liveness("VALID");
    ASSERT_EQ(phase(), kCountdown);
    advance(4000);
    ASSERT_TRUE(pumpUntil([&] { return phase() == kRecording; })) << phase();
  }
  // Seven ticks count the badge down, the eighth stops the recording.
  void finishRecording() {
    advance(7000);
    ASSERT_EQ(screen->recordSecondsLeft(), 0);
    advance(1000);
  }
  QString message() { return phaseState().livenessMessage(); }

  QPointer<EKycStepThreeLiveness> screen;
};

TEST_F(Liveness, StartsInTheWaitingPhaseWithTheSecondCameraForPreviewAndChecks) {
  // A revisit shows the last visit's phase and prompt until the reset.
  phaseState().setSaptureButtonState(kSuccess);
  phaseState().setLivenessMessage(QStringLiteral("Thành công"));
  screen = open<EKycStepThreeLiveness>(kRoute);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(sounds.created(), 1) << "the first player is made at start";
  advance(500);
  EXPECT_EQ(phase(), kSuccess);
  EXPECT_EQ(screen->camera()->controller(), nullptr) << "the camera opens with the reset";
  advance(100);
  EXPECT_EQ(phase(), kWaiting);
  EXPECT_EQ(message(), QStringLiteral("Đưa mặt vào khung hình"));
  ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
  EXPECT_EQ(screen->camera()->controller()->description().lensDirection, CameraLensDirection::Front);
  EXPECT_EQ(screen->camera()->controller()->resolutionPreset(), ResolutionPreset::High);
  EXPECT_EQ(screen->sdkConfig()->camera, screen->camera()->controller()->description()) << "the camera whose frames they get";
  const vision::MaskView m = screen->sdkConfig()->maskView;
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.top, 173);
  EXPECT_EQ(m.width, 390);
  EXPECT_EQ(m.height, 844 - 346);
  EXPECT_EQ(screen->camera()->controller()->isStreamingImages(), true);
}

// The whole timeline of one good visit: phases, countdown, recording seconds, turn steps,
// sounds, events, upload and the hand-over to screen 4.1 and back.
TEST_F(Liveness, OneGoodVisitFromTheFaceToScreenFourPointOneAndBack) {
  ASSERT_NE(openLiveness(), nullptr);
  saveScreenshot(root.get(), QStringLiteral("step_three_liveness_waiting"));
  liveness("VALID");
  EXPECT_EQ(phase(), kCountdown);
  EXPECT_EQ(message(), QStringLiteral("Video sẽ tự động bắt đầu, vui lòng giữ nguyên khuôn mặt"));
  EXPECT_EQ(sounds.played(), QStringList{sound("intro.mp3")});
  EXPECT_EQ(host.events.back(), (SeenEvent{kPrecheck, {}}));
  EXPECT_EQ(labelText(QStringLiteral("step_three_liveness_countdown")), QStringLiteral("3"));
  saveScreenshot(root.get(), QStringLiteral("step_three_liveness_countdown"));

  // A second VALID result, or the face leaving, changes nothing: one countdown.
  liveness("VALID");
  liveness("NO_FACE");
  for (int expected : {2, 1, 0}) {
    advance(1000);
    EXPECT_EQ(screen->countDownValue(), expected);
    EXPECT_EQ(phase(), kCountdown);
  }
  host.events.clear();
  advance(1000);
  ASSERT_TRUE(pumpUntil([&] { return phase() == kRecording; }));
  EXPECT_EQ(eventNames(host), (QStringList{"REGISTER_eKYC_VIDEO_START", "reg_ekyc_liveness_start"}));
  EXPECT_TRUE(screen->camera()->controller()->isRecordingVideo());
  EXPECT_EQ(screen->faceTurnStep(), -1);
  auto* badge = root->findChild<EKycStepThreeRecordingButton*>();
  ASSERT_NE(badge, nullptr);
  EXPECT_TRUE(badge->isRecording());
  EXPECT_EQ(badge->timeText(), QStringLiteral("00:07"));
  EXPECT_EQ(visible(QStringLiteral("step_three_liveness_close")), nullptr) << "no way out while recording";
  EXPECT_EQ(visible(QStringLiteral("step_three_liveness_switch")), nullptr);

  // Turn steps: each result plays and shows the prompt of the step before it, then moves it on;
  // one prompt change a second.
  sounds.finishAll();  // the intro prompt is over
  struct Turn {
    bool valid;
    double percent;
    int step;
    QString shown;
    int then;  // ms to the next result
  } turns[] = {
      {true, 10, 1, "Đưa mặt vào giữa khung hình", 1000},
      {false, 0, 1, "Quay sang trái", 1000},   // no face: the step stays
      {true, -50, 1, "Quay sang trái", 1000},  // exactly -50 is still the frontal band
      {true, -70, 2, "Quay sang trái", 1000},
      {true, 20, 1, "Quay sang phải", 300},    // back through the frontal band
      {true, 30, 1, "Quay sang phải", 700},    // "Quay sang trái" dropped by the throttle
      {true, 80, 3, "Quay sang trái", 1000},
      {true, -90, 3, "Giữ nguyên khuôn mặt", 1000},  // the last step is never left
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.percent);
    detection(t.valid, t.percent);
    EXPECT_EQ(screen->faceTurnStep(), t.step);
    EXPECT_EQ(message(), t.shown);
    if (&t != &turns[std::size(turns) - 1]) sounds.finishAll();  // the last prompt still plays
    advance(t.then);
  }
  EXPECT_EQ(sounds.played(), (QStringList{sound("intro.mp3"), sound("center.mp3"), sound("turn_left.mp3"),
                                          sound("turn_right.mp3"), sound("turn_left.mp3"), sound("stay_still.mp3")}));
  EXPECT_EQ(screen->recordSecondsLeft(), 0);
  EXPECT_EQ(badge->timeText(), QStringLiteral("00:00"));

  // A prompt still playing at the end is cut by the uploading sound; the eighth tick stops.
  ASSERT_TRUE(sounds.isPlaying());
  EXPECT_EQ(phase(), kRecording);
  advance(1000);
  ASSERT_TRUE(pumpUntil([&] { return phase() != kRecording; }));
  EXPECT_EQ(sounds.played().last(), sound("uploading.mp3"));
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_four_point_one")));
  EXPECT_EQ(phase(), kSuccess);
  EXPECT_EQ(message(), QStringLiteral("Thành công"));
  EXPECT_EQ(eventNames(host).last(), QStringLiteral("REGISTER_eKYC_VIDEO"));
  EXPECT_EQ(screen->camera()->controller(), nullptr);
  EXPECT_EQ(sounds.calls().back().name, QStringLiteral("release"));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_four_point_one"));
  // Under screen 4.1 nothing of this screen runs.
  auto* hint = root->findChild<EKycStepThreeZoomInOutAnim*>();
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(hint->isAnimating());
  EXPECT_EQ(clock.activeTimers(), 0);

  // The video went up as the recorded MP4 file.
  const auto uploads = requestsTo(kUploadPath);
  ASSERT_EQ(uploads.size(), 1u);
  ASSERT_EQ(uploads[0].parts.size(), 1u);
  EXPECT_EQ(uploads[0].parts[0].name, "file");
  EXPECT_EQ(uploads[0].parts[0].filename, "liveness.mp4");
  EXPECT_EQ(uploads[0].parts[0].contentType, "file/video/mp4");
  EXPECT_EQ(uploads[0].parts[0].content.substr(4, 4), "ftyp");

  // Back from 4.1: the camera picture returns, the success phase stays, nothing starts again.
  const int playedBefore = sounds.played().size();
  NavigatorHelper::pop(nav->currentPage());
  settle();
  ASSERT_EQ(nav->currentPage(), screen);
  ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
  EXPECT_EQ(phase(), kSuccess);
  EXPECT_TRUE(hint->isAnimating());
  liveness("VALID");
  detection(true, 80);
  advance(3000);
  EXPECT_EQ(phase(), kSuccess);
  EXPECT_EQ(sounds.played().size(), playedBefore);
  saveScreenshot(root.get(), QStringLiteral("step_three_liveness_back_from_four"));
  // The close control still leads back to the instruction screen.
  tap(QStringLiteral("step_three_liveness_close"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
}

TEST_F(Liveness, WaitingResultsShowSayAndReportWhatIsWrong) {
  ASSERT_NE(openLiveness(), nullptr);
  struct Case {
    const char* name;
    QString prompt;
    QString key;
    QString sound;
  } cases[] = {
      {"MASK", "Hãy bỏ khẩu trang", "Face_covered", sound("no_mask.mp3")},
      {"COVER", "Khuôn mặt bị che", "Face_covered", sound("cover.mp3")},
      {"HAND", "Khuôn mặt bị che", "Face_covered", ""},  // the same sound as COVER: not repeated
      {"SUNGLASSES", "Hãy bỏ kính", "Face_covered", sound("sunglasses.mp3")},
      {"TWO_FACE", "Nhiều khuôn mặt trong hình", "Many_Faces", sound("two_face.mp3")},
      {"SMALL_FACE", "Đưa mặt lại gần hơn", "Closer_Face", sound("closer.mp3")},
      {"NO_FACE", "Đưa mặt vào khung hình", "No_Face", sound("no_face.mp3")},
      {"BIG_FACE", "", "", ""},  // a name outside the table: an empty prompt, an event without pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.events.clear();
    sounds.clear();
    liveness(c.name);
    EXPECT_EQ(message(), c.prompt);
    const std::vector<std::pair<QString, QString>> pairs =
        c.key.isEmpty() ? std::vector<std::pair<QString, QString>>{} : std::vector<std::pair<QString, QString>>{{c.key, ""}};
    EXPECT_EQ(host.events, (std::vector<SeenEvent>{{kPrecheck, pairs}}));
    EXPECT_EQ(sounds.played(), c.sound.isEmpty() ? QStringList{} : QStringList{c.sound});
    EXPECT_EQ(phase(), kWaiting);
    sounds.finishAll();
    advance(1000);
  }
}

TEST_F(Liveness, RepeatedResultsPlayOnceShowOncePerSecondAndReportEachTime) {
  ASSERT_NE(openLiveness(), nullptr);
  host.events.clear();
  for (int i = 0; i < 6; ++i) {
    liveness(i == 2 ? "TWO_FACE" : "NO_FACE");
    sounds.finishAll();
    advance(300);
  }
  // 0 ms: NO_FACE shown; 600 ms: TWO_FACE dropped by the throttle; 1200 ms: NO_FACE again.
  EXPECT_EQ(message(), QStringLiteral("Đưa mặt vào khung hình"));
  EXPECT_EQ(host.events.size(), 6u);
  EXPECT_EQ(host.events[2], (SeenEvent{kPrecheck, {{"Many_Faces", ""}}}));
  // no_face once, two_face in between, no_face again after another sound was started.
  EXPECT_EQ(sounds.played(), (QStringList{sound("no_face.mp3"), sound("two_face.mp3"), sound("no_face.mp3")}));
  // A playing sound is not cut by the next result's.
  sounds.clear();
  liveness("MASK");
  liveness("SUNGLASSES");
  EXPECT_EQ(sounds.played(), QStringList{sound("no_mask.mp3")});
}

TEST_F(Liveness, SoundRules) {
  struct Case {
    bool playing;
    QString last, key;
    int phase;
    bool starts;
  } cases[] = {
      {false, "", sound("intro.mp3"), kWaiting, true},
      {false, sound("intro.mp3"), sound("intro.mp3"), kWaiting, false},
      {false, sound("no_face.mp3"), sound("intro.mp3"), kCountdown, true},
      {true, sound("no_face.mp3"), sound("intro.mp3"), kWaiting, false},
      {true, sound("center.mp3"), kUploadingSound, kRecording, true},
      {true, kUploadingSound, kUploadingSound, kUploading, true},
      {false, "", sound("intro.mp3"), kFailed, false},
      {false, "", sound("intro.mp3"), kSuccess, false},
      {true, sound("center.mp3"), kUploadingSound, kSuccess, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shouldStartSound(c.playing, c.last, c.key, c.phase), c.starts)
        << c.playing << " " << c.last.toStdString() << " " << c.key.toStdString() << " " << c.phase;
  EXPECT_EQ(soundAssets().size(), 12);
  for (const QString& asset : soundAssets()) EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + asset)) << asset.toStdString();
}

TEST_F(Liveness, FailedUploadsOfferARetryAndTheLimitHoldsFromTheThirdOn) {
  ASSERT_NE(openLiveness(), nullptr);
  backend->setFault(kUploadPath, sim::Fault::StatusFail);
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    host.events.clear();
    recordAfterValidFace();
    // The first recording of a visit starts the video, later ones retry it.
    EXPECT_EQ(videoEvents().first(), attempt == 1 ? QStringLiteral("REGISTER_eKYC_VIDEO_START") : QStringLiteral("REGISTER_eKYC_VIDEO_RETRY"));
    finishRecording();
    ASSERT_TRUE(pumpUntil([&] { return phase() == kFailed; }));
    settle();
    EXPECT_EQ(screen->livenessRetryCount(), attempt);
    ASSERT_NE(visible(QStringLiteral("alert_dialog_liveness_retry")), nullptr);
    EXPECT_TRUE(root->findChild<QLabel*>(QStringLiteral("alert_dialog_liveness_retry_text_0"))->text().contains(
        QStringLiteral("Hệ thống đang bận, vui lòng thử lại sau")));
    EXPECT_EQ(visible(QStringLiteral("alert_dialog_liveness")) != nullptr, attempt >= 3);
    if (attempt == 3) saveScreenshot(root.get(), QStringLiteral("step_three_liveness_limit"));
    // "Thử lại": only the retry dialog closes; the face checks start again under the limit notice.
    pressDialogButton(QStringLiteral("alert_dialog_liveness_retry"), 0);
    advance(300);
    EXPECT_EQ(phase(), kWaiting);
    EXPECT_EQ(root->findChildren<QWidget*>(QStringLiteral("alert_dialog_liveness")).size() > 1, false)
        << "one limit notice at a time";
  }
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), kRoute) << "retries leave the history as it was";
  // "Đóng" leads back to step one.
  pressDialogButton(QStringLiteral("alert_dialog_liveness"), 0);
  EXPECT_EQ(topRoute(), QStringLiteral("/step_one"));
}

TEST_F(Liveness, EachUploadFailureShowsItsMessage) {
  struct Case {
    const char* label;
    sim::Fault fault;
    QString message;
  } cases[] = {
      {"fail without message", sim::Fault::FailNoMessage, EKycStepThreeLiveness::kDefaultVideoError},
      {"http 500", sim::Fault::Http500Html, EKycStepThreeLiveness::kDefaultVideoError},
      {"not json", sim::Fault::NotJson, EKycStepThreeLiveness::kDefaultVideoError},
      {"no status", sim::Fault::NoStatus, "Thành công"},  // not "SUCCESS": its message, as a failure
      // "SUCCESS" under another HTTP status is refused, and its success message is no reason to give.
      {"success under 201", sim::Fault::Created201, EKycStepThreeLiveness::kDefaultVideoError},
      {"success under 302", sim::Fault::Found302, EKycStepThreeLiveness::kDefaultVideoError},
      {"time-out", sim::Fault::StallBeforeHeaders, "Time out"},
      {"hostile", sim::Fault::Hostile,
       ShownText::cut(QString::fromUtf8(sim::kHostileMarkup) + QString(1024 * 1024, QLatin1Char('x'))).toHtmlEscaped()},
  };
  // Short for the time-out's sake, yet long enough for every other answer on a loaded machine.
  ApiTimeouts t = ApiTimeouts::current();
  t.videoHeadersMs = 1500;
  ApiTimeouts::setCurrent(t);
  ASSERT_NE(openLiveness(), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    backend->setFault(kUploadPath, c.fault, 1);
    recordAfterValidFace();
    finishRecording();
    ASSERT_TRUE(pumpUntil([&] { return phase() == kFailed; }));
    settle();
    EXPECT_EQ(labelText(QStringLiteral("alert_dialog_liveness_retry_text_0")), c.message);
    EXPECT_TRUE(toasts.empty()) << "the video upload shows no toast";
    pressDialogButton(QStringLiteral("alert_dialog_liveness_retry"), 0);
    if (QWidget* limit = visible(QStringLiteral("alert_dialog_liveness"))) {
      QTest::mouseClick(limit, Qt::LeftButton, {}, QPoint(5, 5));  // a tap outside closes it
      settle();
    }
    advance(300);
  }
}

TEST_F(Liveness, ARecordingWithoutFileOffersARetryWithoutCounting) {
  ASSERT_NE(openLiveness(), nullptr);
  cameras.setFault(SimCameraService::Fault::NoVideoFile);
  recordAfterValidFace();
  finishRecording();
  ASSERT_TRUE(pumpUntil([&] { return phase() == kFailed; }));
  settle();
  EXPECT_EQ(labelText(QStringLiteral("alert_dialog_liveness_retry_text_0")), EKycStepThreeLiveness::kDefaultVideoError);
  EXPECT_EQ(screen->livenessRetryCount(), 0);
  EXPECT_TRUE(requestsTo(kUploadPath).empty());
  // The next recording of the visit still counts as its first.
  cameras.clearFaults();
  pressDialogButton(QStringLiteral("alert_dialog_liveness_retry"), 0);
  advance(300);
  ASSERT_TRUE(pumpUntil([&] { return !screen->camera()->isIniting() && screen->camera()->isInitialized(); }));
  host.events.clear();
  recordAfterValidFace();
  EXPECT_EQ(videoEvents().first(), QStringLiteral("REGISTER_eKYC_VIDEO_START"));
}

// A camera that refuses to record: the toast, then the waiting phase again, where the next
// face starts a new countdown and, the camera willing, the recording.
TEST_F(Liveness, ARefusedRecordingShowsItsToastAndWaitsForAFaceAgain) {
  ASSERT_NE(openLiveness(), nullptr);
  cameras.setFault(SimCameraService::Fault::RecordRefused);
  liveness("VALID");
  advance(4000);
  ASSERT_TRUE(pumpUntil([&] { return sawToast(QStringLiteral("Lỗi, không quay được video")); }));
  advance(300);
  ASSERT_TRUE(pumpUntil([&] { return !screen->camera()->isIniting() && screen->camera()->isInitialized(); }));
  EXPECT_EQ(phase(), kWaiting);
  EXPECT_EQ(message(), QStringLiteral("Đưa mặt vào khung hình"));
  EXPECT_EQ(screen->countDownValue(), 3);
  EXPECT_TRUE(screen->camera()->controller()->isStreamingImages());
  cameras.clearFaults();
  host.events.clear();
  ASSERT_NO_FATAL_FAILURE(recordAfterValidFace());
  EXPECT_EQ(videoEvents(), (QStringList{"REGISTER_eKYC_VIDEO_START", "reg_ekyc_liveness_start"}));
}

TEST_F(Liveness, SkippingAfterAFailureGoesBackToTheInstruction) {
  ASSERT_NE(openLiveness(), nullptr);
  backend->setFault(kUploadPath, sim::Fault::StatusFail, 1);
  recordAfterValidFace();
  finishRecording();
  ASSERT_TRUE(pumpUntil([&] { return visible(QStringLiteral("alert_dialog_liveness_retry")) != nullptr; }));
  pressDialogButton(QStringLiteral("alert_dialog_liveness_retry"), 1);
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_three_liveeness_instruction"));
  EXPECT_EQ(sounds.calls().back().name, QStringLiteral("release"));
}

TEST_F(Liveness, ClosingDuringTheUploadDropsItsAnswerButReportsTheVideo) {
  backend->setStallMs(800);
  backend->setFault(kUploadPath, sim::Fault::StallBeforeHeaders, 1);
  ASSERT_NE(openLiveness(), nullptr);
  recordAfterValidFace();
  finishRecording();
  ASSERT_TRUE(pumpUntil([&] { return phase() == kUploading; }));
  EXPECT_NE(visible(QStringLiteral("step_three_liveness_close")), nullptr);
  EXPECT_EQ(visible(QStringLiteral("step_three_liveness_switch")), nullptr);
  saveScreenshot(root.get(), QStringLiteral("step_three_liveness_uploading"));
  tap(QStringLiteral("step_three_liveness_close"));
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
  settle();
  EXPECT_TRUE(screen.isNull());
  host.events.clear();
  ASSERT_TRUE(pumpUntil([&] { return !host.events.empty(); }));
  EXPECT_EQ(eventNames(host), QStringList{QStringLiteral("REGISTER_eKYC_VIDEO")});
  settle();
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
}

// Without the instruction screen in the history, × opens it anew and this screen stays under
// it: while the instruction is shown the late "SUCCESS" only reports the video. Back on this
// screen, the accepted video leads on to screen 4.1, as it would have had it come there.
TEST_F(Liveness, ClosingDuringTheUploadUnderTheInstructionOpenedAnewKeepsItsAnswerForTheReturn) {
  backend->setFault(kUploadPath, sim::Fault::Hold, 1);
  open(QStringLiteral("/step_three_back_camera_review"));
  screen = open<EKycStepThreeLiveness>(kRoute);
  ASSERT_NE(screen, nullptr);
  advance(600);
  ASSERT_TRUE(pumpUntil([&] { return screen && !screen->camera()->isIniting(); }));
  recordAfterValidFace();
  finishRecording();
  ASSERT_TRUE(pumpUntil([&] { return backend->heldCount() == 1; }));
  tap(QStringLiteral("step_three_liveness_close"));
  ASSERT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
  ASSERT_FALSE(screen.isNull()) << "under the instruction";
  host.events.clear();
  backend->releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return !host.events.empty(); }));
  advance(1000);
  EXPECT_EQ(eventNames(host), QStringList{QStringLiteral("REGISTER_eKYC_VIDEO")});
  EXPECT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
  EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_three_liveeness_instruction"));
  EXPECT_EQ(phase(), kUploading) << "nothing else happens";
  EXPECT_EQ(message(), QStringLiteral("Đang xử lý video"));

  nav->back();  // the phone's back action closes the instruction screen
  EXPECT_EQ(nav->currentPage(), screen.data());
  settle();
  advance(600);
  EXPECT_EQ(topRoute(), QStringLiteral("/step_four_point_one"));
  EXPECT_EQ(phase(), kSuccess);
  EXPECT_EQ(eventNames(host), QStringList{QStringLiteral("REGISTER_eKYC_VIDEO")}) << "reported once";
  EXPECT_EQ(requestsTo(kUploadPath).size(), 1u);
}

// Once its upload has ended nothing names a face video any more: refused, left during its
// upload or accepted, it goes from the capture directory.
TEST_F(Liveness, EachVideoGoesOnceItsUploadHasEnded) {
  auto videos = [] {
    return QDir(CaptureFiles::directory()).entryList({QStringLiteral("REC_*")}, QDir::Files | QDir::Hidden);
  };
  const QStringList before = videos();
  ASSERT_NE(openLiveness(), nullptr);
  backend->setFault(kUploadPath, sim::Fault::StatusFail, 1);
  recordAfterValidFace();
  finishRecording();
  ASSERT_TRUE(pumpUntil([&] { return phase() == kFailed; }));
  settle();
  EXPECT_EQ(videos(), before) << "refused";
  pressDialogButton(QStringLiteral("alert_dialog_liveness_retry"), 0);
  advance(300);

  backend->setStallMs(800);
  backend->setFault(kUploadPath, sim::Fault::StallBeforeHeaders, 1);
  recordAfterValidFace();
  finishRecording();
  ASSERT_TRUE(pumpUntil([&] { return phase() == kUploading; }));
  EXPECT_EQ(videos().size(), before.size() + 1) << "there while it is sent";
  tap(QStringLiteral("step_three_liveness_close"));
  EXPECT_TRUE(pumpUntil([&] { return videos() == before; }, 5000)) << "left during the upload";

  screen = open<EKycStepThreeLiveness>(kRoute);
  ASSERT_NE(screen, nullptr);
  advance(600);
  ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
  recordAfterValidFace();
  finishRecording();
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_four_point_one")));
  settle();
  EXPECT_EQ(videos(), before) << "accepted";
}

TEST_F(Liveness, TheCloseControlFollowsTheRoutingHistory) {
  struct Case {
    QStringList before;
    QString expected;
  } cases[] = {
      {{"/step_three_back_camera_review", "/step_three_liveeness_instruction"}, "/step_three_liveeness_instruction"},
      {{"/step_three_back_camera_review"}, "/step_three_liveeness_instruction"},  // pushed anew
      {{"/step_three"}, "/step_three"},
      {{}, "/step_three"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.join(",").toStdString());
    nav->popUntil(QStringLiteral("/step_one"));
    settle();
    NavigatorHelper::clearForTests();
    for (const QString& route : c.before) open(route);
    open(kRoute);
    advance(600);
    tap(QStringLiteral("step_three_liveness_close"));
    EXPECT_EQ(topRoute(), c.expected);
    EXPECT_EQ(NavigatorHelper::routingHistory().last(), c.expected);
  }
}

TEST_F(Liveness, TheSwitchHandsTheCameraInUseToTheChecks) {
  ASSERT_NE(openLiveness(), nullptr);
  tap(QStringLiteral("step_three_liveness_switch"));
  ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
  EXPECT_EQ(screen->camera()->selectedIndex(), 0);
  EXPECT_EQ(screen->faceValidation()->sdkConfig().camera.lensDirection, CameraLensDirection::Back);
  tap(QStringLiteral("step_three_liveness_switch"));
  ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
  EXPECT_EQ(screen->camera()->controller()->description().lensDirection, CameraLensDirection::Front);
  EXPECT_EQ(screen->faceValidation()->sdkConfig().camera.lensDirection, CameraLensDirection::Front);
  // A switch during an opening toggles the index but opens nothing: the checks follow the
  // camera whose frames arrive.
  screen->onSwitchCamera();
  ASSERT_TRUE(screen->camera()->isIniting());
  screen->onSwitchCamera();
  ASSERT_TRUE(pumpUntil([&] { return !screen->camera()->isIniting(); }));
  EXPECT_EQ(screen->camera()->selectedIndex(), 1);
  auto* back = qobject_cast<SimCameraController*>(screen->camera()->controller());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->description().lensDirection, CameraLensDirection::Back);
  back->deliverFrame();
  EXPECT_EQ(screen->faceValidation()->sdkConfig().camera, back->description());
}

// The preview wants the second camera: with fewer the screen says there is none, a countdown
// ends on the toast, the switch opens the one camera there is (if any) and the close control
// still leads back.
TEST_F(Liveness, WithFewerThanTwoCamerasTheScreenSaysSoAndTheSwitchOpensWhatThereIs) {
  for (const size_t count : {size_t(0), size_t(1)}) {
    SCOPED_TRACE(std::to_string(count) + " camera(s)");
    const std::vector<CameraDescription> all = cameras.cameras();
    OnboardingSession::instance().setCameras(std::vector<CameraDescription>(all.begin(), all.begin() + count));
    toasts.clear();
    ASSERT_NE(openLiveness(), nullptr);
    EXPECT_EQ(labelText(QStringLiteral("step_three_liveness_no_camera")), QStringLiteral("Lỗi, không tìm thấy camera"));
    EXPECT_EQ(screen->camera()->controller(), nullptr);
    if (count == 1) saveScreenshot(root.get(), QStringLiteral("step_three_liveness_no_camera"));
    // Readable over the light face oval.
    EXPECT_GE(inkContrast(root.get(), qobject_cast<QLabel*>(visible(QStringLiteral("step_three_liveness_no_camera")))), 4.5);
    liveness("VALID");
    advance(4000);
    EXPECT_TRUE(sawToast(QStringLiteral("Lỗi, không tìm thấy camera")));
    EXPECT_EQ(phase(), kStarting);
    tap(QStringLiteral("step_three_liveness_switch"));
    if (count == 1) {
      ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
      EXPECT_EQ(visible(QStringLiteral("step_three_liveness_no_camera")), nullptr);
    } else {
      advance(600);
      EXPECT_EQ(screen->camera()->controller(), nullptr);
      EXPECT_NE(visible(QStringLiteral("step_three_liveness_no_camera")), nullptr) << "still none";
    }
    tap(QStringLiteral("step_three_liveness_close"));
    EXPECT_EQ(topRoute(), QStringLiteral("/step_three_liveeness_instruction"));
    EXPECT_TRUE(pumpUntil([&] { return screen.isNull(); })) << "the screen is gone";
    nav->popUntil(QStringLiteral("/step_one"));
    settle();
    NavigatorHelper::clearForTests();
  }
}

// Another page over the screen in the middle of the face video: nothing counts, records, plays
// or looks on beneath it, and shown again the screen starts over from the waiting phase.
TEST_F(Liveness, UnderAnotherPageNothingRunsAndShownAgainItStartsOver) {
  ASSERT_NE(openLiveness(), nullptr);
  auto* hint = root->findChild<EKycStepThreeZoomInOutAnim*>();
  ASSERT_NE(hint, nullptr);
  for (const int covered : {kWaiting, kCountdown, kRecording}) {
    SCOPED_TRACE(covered);
    if (covered == kCountdown) liveness("VALID");
    if (covered == kRecording) {
      ASSERT_NO_FATAL_FAILURE(recordAfterValidFace());
    }
    ASSERT_EQ(phase(), covered);
    ASSERT_TRUE(hint->isAnimating());
    const int playedBefore = sounds.played().size();
    host.events.clear();
    nav->push(new QWidget);
    settle();
    EXPECT_EQ(clock.activeTimers(), 0);
    EXPECT_EQ(screen->camera()->controller(), nullptr);
    EXPECT_FALSE(sounds.isPlaying());
    EXPECT_FALSE(hint->isAnimating());
    // Late results of the face checks change nothing either.
    sounds.finishAll();
    liveness("VALID");
    detection(true, 80);
    advance(12000);
    EXPECT_EQ(phase(), covered);
    EXPECT_EQ(sounds.played().size(), playedBefore);
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(requestsTo(kUploadPath).empty());

    nav->pop();
    settle();
    advance(600);
    ASSERT_TRUE(pumpUntil([&] { return screen->camera()->isInitialized(); }));
    EXPECT_EQ(phase(), kWaiting);
    EXPECT_EQ(message(), QStringLiteral("Đưa mặt vào khung hình"));
    EXPECT_EQ(screen->countDownValue(), 3);
    EXPECT_EQ(screen->recordSecondsLeft(), 7);
    EXPECT_TRUE(screen->camera()->controller()->isStreamingImages());
    EXPECT_TRUE(hint->isAnimating());
  }
  // The visit goes on as before.
  ASSERT_NO_FATAL_FAILURE(recordAfterValidFace());
  finishRecording();
  ASSERT_TRUE(waitRoute(QStringLiteral("/step_four_point_one")));
  EXPECT_EQ(requestsTo(kUploadPath).size(), 1u);
}

TEST_F(Liveness, NothingActsAfterTheScreenIsGone) {
  ASSERT_NE(openLiveness(), nullptr);
  liveness("VALID");
  EKycStepThreeLiveness* raw = screen.data();
  const int timersWhileCounting = clock.activeTimers();
  EXPECT_GT(timersWhileCounting, 0);
  NavigatorHelper::pop(raw);
  settle();
  ASSERT_TRUE(screen.isNull());
  EXPECT_EQ(clock.activeTimers(), 0);
  const int phaseBefore = phase();
  advance(6000);
  EXPECT_EQ(phase(), phaseBefore);
  EXPECT_EQ(sounds.calls().back().name, QStringLiteral("release"));
}

// Each visit of the face video takes its face checks' threads and models with it.
TEST_F(Liveness, RepeatedVisitsLeaveNoThreadsOrMemoryBehind) {
  const CameraFrame frame = centredFaceFrame();
  ASSERT_NE(openLiveness(), nullptr);
  // Shown, one frame analysed by both workers, left for the instruction screen.
  auto visit = [&] {
    if (!screen) screen = open<EKycStepThreeLiveness>(kRoute);
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(analyseOnce(screen->faceValidation(), frame));
    NavigatorHelper::pop(screen);
    settle();
    ASSERT_TRUE(screen.isNull());
  };
  const ProcessUsage::Growth added = ProcessUsage::growthOver(2, 20, visit);
  ASSERT_FALSE(HasFatalFailure());
  std::printf("after 20 visits of the face video: %s\n", qPrintable(added.describe()));
  EXPECT_LE(added.threads, 2) << "only Qt's own pools may add a thread or two meanwhile";
  EXPECT_LT(added.residentMiB(), 16.0);
}

TEST(LivenessTurnSteps, NextStepTable) {
  struct Case {
    int step;
    bool valid;
    double percent;
    int next;
  } cases[] = {
      {-1, true, 0, 1},   {-1, true, -51, 2}, {-1, true, 51, 3},  {1, true, 50, 1},   {1, true, 50.5, 3},
      {2, true, 0, 1},    {2, true, -100, 2}, {3, true, -100, 3}, {3, true, 0, 3},    {1, false, -90, 1},
      {-1, false, 90, -1}, {1, true, std::nan(""), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(nextTurnStep(c.step, c.valid, c.percent), c.next) << c.step << " " << c.percent;
  EXPECT_EQ(forTurnStep(0).prompt, QString());
  EXPECT_EQ(forTurnStep(3).sound, QStringLiteral("assets/sounds/stay_still.mp3"));
}

}  // namespace
