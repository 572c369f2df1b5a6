/*
 * Drives the liveness capture screen from opening to leaving, with simulated cameras and a test
 * back end and host, and checks what it shows, uploads, logs and hands on. A pass goes from not
 * ready to ready on a valid face, then through the recording, in which a frontal crop becomes the
 * selfie, to the upload and the result, and the host's reply decides between the splash and a new
 * start. Some tests stream camera frames through the real face checks; others stop the frames and
 * call the screen's callbacks themselves, so that each step is exact. Host results add up within a
 * test, so repeated visits count from the number already there.
 */
#include "capture_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstdio>

#include "ai_service/detector.h"
#include "face_validation/face_validation.h"
#include "helpers/i18n_helper.h"
#include "support/face_checks.h"
#include "support/process_usage.h"
#include "support/raw_http_server.h"

namespace capturetest {
namespace {

using State = CaptureLivenessNotifier::State;

class LivenessCapture : public CaptureTest {
 public:
  CaptureLivenessNotifier& state() { return lookupState<CaptureLivenessNotifier>(); }
  // Entries in extra replace the defaults of the same key, which is how a test points dravik_url
  // at a server of its own. The null check is an EXPECT because an ASSERT cannot be used in a
  // function that returns a value; callers that need the screen assert on the pointer themselves.
  CaptureLiveness* openLiveness(QJsonObject extra = {}) {
    QJsonObject config{{"dravik_url", url()}, {"dravik_token_key", kToken}, {"dravik_xcsrf_token", kCsrf}};
    for (auto it = extra.begin(); it != extra.end(); ++it) config[it.key()] = it.value();
    openCapture("/capture_liveness", config);
    auto* screen = pageAs<CaptureLiveness>();
    EXPECT_NE(screen, nullptr);
    return screen;
  }
  // Returns false on a timeout instead of failing, so each caller chooses between stopping the
  // test with ASSERT and going on with EXPECT.
  bool waitState(int s, int ms = 10000) {
    return pumpUntil([&] { return state().captureButtonState() == s; }, ms);
  }
  // Starts the recording once the face checks have enabled the button.
  void record(CaptureLiveness* screen) {
    // A failed ASSERT leaves only this helper, not the test that called it. A caller that must
    // stop as well wraps the call in ASSERT_NO_FATAL_FAILURE, as the repeated recordings do.
    ASSERT_TRUE(waitState(State::kReady)) << "the face checks never found a valid face";
    screen->recordButton()->click();
    ASSERT_TRUE(waitState(State::kRecording));
  }
  // n is the total since the test began, not the number of new results: a third recording in the
  // same test waits for 3.
  bool waitResults(size_t n) {
    return pumpUntil([&] { return host.results().size() >= n; }, 15000);
  }
  // Face checks driven by hand: the camera opens but sends no frames.
  CaptureLiveness* openWithoutFrames(QJsonObject extra = {}) {
    // The interval is set before the page opens so that no frame reaches the face checks and mixes
    // its result with those the test feeds in.
    cameras.setFrameIntervalMs(0);
    CaptureLiveness* screen = openLiveness(extra);
    EXPECT_TRUE(pumpUntil([screen] { return screen->camera()->isCameraInitialized(); }));
    return screen;
  }
  // The recordings in the capture directory.
  static QStringList videos() {
    // entryList sorts by name unless told otherwise, so lists taken before and after a recording
    // compare equal exactly when the same files are there.
    return QDir(CaptureFiles::directory()).entryList({QStringLiteral("REC_*")}, QDir::Files | QDir::Hidden);
  }
  static QImage solid(QRgb colour) {
    // The colour must carry a full alpha byte (0xFF......), because QImage reads RGB32 pixels back
    // that way and a test compares a pixel with the exact value it filled in.
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  }
  // Stands in for one result of the face detection. The percent is the head turn, negative to the
  // left and positive to the right, and 0 is a frontal face, so detect(screen, true, 0) is the
  // shortest way to give a recording its selfie.
  static void detect(CaptureLiveness* screen, bool valid, double percent, const QImage& crop = solid(0xFF808080)) {
    screen->onFaceDetectionCallback({}, crop, valid, valid ? "VALID" : "NO_FACE", QString(), percent);
  }
};

// Three recordings in one test: two of OPEN_CARD in a single visit, parted by the restart, then
// one of UPDATE_REGISTER_FACE_ID on iOS. The expected indexes into the host's results follow that
// order.
TEST_F(LivenessCapture, BothLivenessTypesToTheirResults) {
  cameras.setFrameIntervalMs(33);
  CaptureLiveness* screen = openLiveness({{"liveness_type", "OPEN_CARD"}});
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->selectedCameraIndex(), 1) << "the preview opens the front camera";
  record(screen);
  // The whole list is compared, so an extra event, a missing one or a changed order fails here.
  EXPECT_EQ(host.events(), QStringList({"REGISTER_eKYC_VIDEO_START", "reg_ekyc_liveness_start"}));
  ASSERT_TRUE(waitResults(1));
  const QString text = host.resultTexts()[0];
  // The raw text is checked because looking keys up in parsed JSON would not show their order or
  // the empty front and back strings as the host receives them.
  EXPECT_TRUE(text.startsWith(R"({"capture":{"front":"","back":""},"screen_id":"/capture_liveness","liveness":{"video":")"))
      << text.toStdString();
  const Json first = host.results()[0];
  const QString video = QString::fromStdString(first["liveness"]["video"].get<std::string>());
  EXPECT_TRUE(QFileInfo(video).isFile()) << "the file the camera recorded";
  EXPECT_EQ(QFileInfo(video).absolutePath(), CaptureFiles::directory());
  EXPECT_EQ(first["liveness"]["image"], CaptureFiles::path("liveness_baked.jpg").toStdString()) << "Android";
  EXPECT_EQ(QImageReader(CaptureFiles::path("liveness_baked.jpg")).format(), "jpeg");
  EXPECT_TRUE(QFileInfo(CaptureFiles::path("liveness.jpg")).isFile());
  EXPECT_EQ(first["data"]["liveness"]["statusCode"], 0);
  EXPECT_EQ(first["data"]["liveness"]["data"]["isLive"], true);
  EXPECT_TRUE(first["data"]["front"].is_null() && first["data"]["back"].is_null());
  EXPECT_TRUE(log.contains("===> Response JSON String"));
  auto requests = dravikRequests();
  // An ASSERT, since the lines below index requests[0].
  ASSERT_EQ(requests.size(), 1u) << "only the selfie goes up";
  EXPECT_EQ(requests[0].target, "/rest/v1/services/liveness?action=verify&sourceType=CardService");
  EXPECT_EQ(requests[0].header("TokenKey"), kToken.toStdString());
  EXPECT_EQ(requests[0].header("x-csrf-token"), kCsrf.toStdString());
  ASSERT_EQ(requests[0].parts.size(), 1u);
  EXPECT_EQ(requests[0].parts[0].name, "filename");
  EXPECT_EQ(requests[0].parts[0].filename, "liveness_card.jpeg");
  EXPECT_EQ(requests[0].parts[0].contentType, "image/jpeg");

  // "false": the capture starts again, and a second recording gives a second result.
  ASSERT_TRUE(waitState(State::kNotReady, 3000));
  // The label is polled because it need not have changed at the moment the state becomes
  // kNotReady.
  EXPECT_TRUE(pumpUntil([&] { return screen->countdownLabel()->text() == "00:07"; }));
  record(screen);
  // Set while the second recording runs: the first result has already been answered, and this
  // reply has to be in place before the second result reaches the host.
  host.setReply("close", "close_capture", ChannelReply::success(QStringLiteral("true")));
  ASSERT_TRUE(waitResults(2));
  ASSERT_TRUE(waitRoute("/")) << "\"true\" returns to the splash";
  for (const Json& result : host.results())
    EXPECT_TRUE(QFileInfo(QString::fromStdString(result["liveness"]["video"].get<std::string>())).isFile())
        << "the host may still read each video it was given";

  // The other liveness type uploads the video; on iOS the selfie is the plain picture.
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  // Only the back end's requests are cleared. The host keeps its two earlier results, so the next
  // one is awaited as the third and read at index 2.
  backend->clearRequests();
  screen = openLiveness({{"liveness_type", "UPDATE_REGISTER_FACE_ID"}, {"language", "en"}});
  ASSERT_NE(screen, nullptr);
  record(screen);
  EXPECT_TRUE(pumpUntil([screen] { return screen->messageLabel()->text() == "Please keep your face inside the frame"; }));
  ASSERT_TRUE(waitResults(3));
  const Json third = host.results()[2];
  EXPECT_EQ(third["liveness"]["image"], CaptureFiles::path("liveness.jpg").toStdString());
  EXPECT_EQ(third["data"]["liveness"]["data"]["faceIdType"], "CCCD");
  requests = dravikRequests();
  ASSERT_EQ(requests.size(), 1u) << "only the video goes up";
  EXPECT_EQ(requests[0].target, "/rest/v1/services/parse?parseType=RegisterFaceId&faceIdType=CCCD");
  ASSERT_EQ(requests[0].parts.size(), 1u);
  EXPECT_EQ(requests[0].parts[0].name, "video");
  EXPECT_EQ(requests[0].parts[0].filename, "livenss.mov");
  EXPECT_EQ(requests[0].parts[0].contentType, "file/mov");
  // A lower bound is enough to show that recorded content went up and not an empty or truncated
  // part; the exact size depends on the encoder.
  EXPECT_GT(requests[0].parts[0].size, 1000u);
  ASSERT_TRUE(waitRoute("/"));
  // The token was sent in a request header above, so its absence here shows that the requests are
  // logged without it.
  EXPECT_FALSE(log.all().contains(kToken));
}

// The selfie handed to the back end and the host, from the real checks on the simulated front
// camera's frames, shows the face upright on every platform: eyes above the nose, the nose
// above the mouth.
TEST_F(LivenessCapture, TheSelfieFileStandsUprightOnEveryPlatform) {
  // With "true" each case ends on the splash, so the next one opens the screen afresh under its
  // own platform.
  host.setReply("close", "close_capture", ChannelReply::success(QStringLiteral("true")));
  // A detector of the test's own judges the written file, apart from the one the screen uses. Its
  // interpreter is not there at once, so predict must wait until it is.
  vision::Detector detector;
  ASSERT_TRUE(pumpUntil([&] { return detector.interpreter() != nullptr; }));
  cameras.setFrameIntervalMs(33);
  struct Case {
    const char* name;
    TargetPlatform platform;
    const char* file;
  } cases[] = {
      {"other", TargetPlatform::Other, "liveness.jpg"},
      {"iOS", TargetPlatform::iOS, "liveness.jpg"},
      {"Android", TargetPlatform::Android, "liveness_baked.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformQuery::setCurrent(c.platform);
    // Results of earlier cases stay in the list, so this count is also the index of the result the
    // coming recording adds.
    const size_t before = host.results().size();
    CaptureLiveness* screen = openLiveness({{"liveness_type", "OPEN_CARD"}});
    ASSERT_NE(screen, nullptr);
    record(screen);
    ASSERT_TRUE(waitResults(before + 1));
    const QString path = QString::fromStdString(host.results()[before]["liveness"]["image"].get<std::string>());
    EXPECT_EQ(QFileInfo(path).fileName(), QLatin1String(c.file));
    const QImage selfie(path);
    ASSERT_FALSE(selfie.isNull());
    EXPECT_GT(selfie.height(), selfie.width()) << "portrait, as the window";
    const auto faces = detector.predict(selfie);
    ASSERT_TRUE(faces.has_value());
    ASSERT_EQ(faces->size(), 1u);
    // Image y grows downwards, so a smaller y is higher up. Landmarks 0 and 1 are the eyes, 2 the
    // nose and 3 the mouth; taking the larger y of the two eyes means that even the lower eye has
    // to be above the nose. A selfie on its side or upside down breaks one of the two comparisons.
    const auto& l = faces->front().landmarks;
    EXPECT_LT(std::max(l[0].y, l[1].y), l[2].y);
    EXPECT_LT(l[2].y, l[3].y);
    ASSERT_TRUE(waitRoute("/"));
  }
}

// The type is matched by its exact spelling, so "open_card" fares no better than null: the
// recording is made, but nothing is uploaded or handed on and its video is removed.
TEST_F(LivenessCapture, UnknownOrAbsentLivenessTypeTellsAndStartsAgain) {
  // The null is put into the config as an explicit value. Leaving the key out is a different case:
  // other tests here do so and still expect a result.
  for (const QJsonValue& type : {QJsonValue(QStringLiteral("open_card")), QJsonValue(QJsonValue::Null)}) {
    SCOPED_TRACE(type.isNull() ? "absent" : "lower case");
    // Both rounds expect the same text, so a toast left from the first would satisfy the second
    // round's wait too early.
    toasts.clear();
    const QStringList videosBefore = videos();
    CaptureLiveness* screen = openWithoutFrames({{"liveness_type", type}});
    screen->onFaceLivenessCallback(true, "VALID", QString());
    screen->recordButton()->click();
    ASSERT_TRUE(waitState(State::kRecording));
    // The recording gets its selfie, so the error that follows comes from the type. Without a
    // frontal face the screen would show another message, the one about the recording quality.
    detect(screen, true, 0);
    ASSERT_TRUE(pumpUntil([&] { return sawToast("Đã có lỗi xảy ra, vui lòng thử lại"); }, 5000));
    EXPECT_TRUE(waitState(State::kNotReady, 3000)) << "not left in the upload state";
    EXPECT_EQ(videos(), videosBefore) << "no result names the video";
    EXPECT_TRUE(pumpUntil([&] { return screen->countdownLabel()->text() == "00:07"; }));
    EXPECT_EQ(host.count("close", "close_capture"), 0);
    EXPECT_TRUE(dravikRequests().empty());
    screen->closeButton()->click();
    ASSERT_TRUE(waitRoute("/"));
  }
}

// The selfie lives in the shared state and outlasts its own result. If a new recording did not
// drop it, a recording without a frontal face would send the earlier person's picture.
TEST_F(LivenessCapture, EachRecordingStartsWithoutTheEarlierSelfie) {
  CaptureLiveness* screen = openWithoutFrames();
  screen->onFaceLivenessCallback(true, "VALID", QString());
  screen->recordButton()->click();
  ASSERT_TRUE(waitState(State::kRecording));
  detect(screen, true, 0, solid(0xFF2040C0));
  ASSERT_TRUE(waitResults(1));
  // Shows that the first selfie was really stored; otherwise the null check after the second start
  // would prove nothing.
  EXPECT_FALSE(state().captureLivenessImage().isNull());

  // Waits for the restart's own prompt before the next valid face is fed in, since the restart
  // puts the state back to not ready and could undo a readiness given too early.
  ASSERT_TRUE(pumpUntil([&] { return state().livenessMessage() == "Vui lòng đưa khuôn mặt vào khung hình"; }, 3000));
  screen->onFaceLivenessCallback(true, "VALID", QString());
  ASSERT_TRUE(waitState(State::kReady, 3000));
  screen->recordButton()->click();
  ASSERT_TRUE(waitState(State::kRecording));
  EXPECT_TRUE(state().captureLivenessImage().isNull()) << "the earlier selfie is gone";
  // No frontal face during this recording: nothing to send.
  ASSERT_TRUE(pumpUntil([&] { return sawToast("Môi trường không đủ chất lượng quay video"); }, 5000));
  EXPECT_TRUE(waitState(State::kNotReady, 3000));
  // Still the one result and the one request of the first recording: the second one ends without
  // an upload.
  EXPECT_EQ(host.results().size(), 1u);
  EXPECT_EQ(dravikRequests().size(), 1u);
}

// Follows the turn steps: 0 outside a recording, -1 once it starts, 1 after a frontal face, 2
// after a left turn and 3 after a right turn, which ends the sequence. Each valid frontal result
// before step 3 replaces the selfie.
TEST_F(LivenessCapture, TurnsDuringTheRecordingKeepOneFrontalSelfie) {
  CaptureLiveness* screen = openWithoutFrames();
  // Before the recording: the button follows the checks, at most one change per 300 ms.
  detect(screen, true, 0);  // turn results are ignored outside the recording
  EXPECT_EQ(screen->faceTurnStep(), 0);
  screen->recordButton()->click();
  EXPECT_EQ(state().captureButtonState(), State::kNotReady) << "no recording without a valid face";
  screen->onFaceLivenessCallback(true, "VALID", QString());
  screen->onFaceLivenessCallback(false, "NO_FACE", QString());
  EXPECT_EQ(state().captureButtonState(), State::kReady) << "the second result came within 300 ms";
  EXPECT_EQ(state().livenessMessage(), "Vui lòng ấn nút quay");

  screen->recordButton()->click();
  ASSERT_TRUE(waitState(State::kRecording));
  EXPECT_EQ(screen->faceTurnStep(), -1);
  screen->onFaceLivenessCallback(false, "MASK", QString());
  EXPECT_EQ(state().captureButtonState(), State::kRecording) << "occlusion results are ignored while recording";
  screen->recordButton()->click();  // a tap while recording does nothing
  screen->switchButton()->click();  // nor does the switch: it would release the recording camera
  EXPECT_EQ(screen->selectedCameraIndex(), 1);

  // One row is one detection result and the step expected after it. Each crop has its own colour
  // where it matters, so the selfie kept at the end tells which row it came from.
  struct Step {
    bool valid;
    double percent;
    QRgb crop;
    int step;
  } steps[] = {
      {true, 0, 0xFFC02020, 1},     // frontal: the selfie
      {true, -60, 0xFF20C020, 2},   // turned left
      {true, -50, 0xFF2020C0, 1},   // -50 still counts as frontal: a new selfie
      {true, 50, 0xFF2020C1, 1},    // and so does 50
      {true, -51, 0xFF000000, 2},
      {false, 80, 0xFF000000, 2},   // not a valid face: nothing changes
      {true, 51, 0xFF000000, 3},    // turned right: keep still
      {true, 0, 0xFFFFFFFF, 3},     // from here on nothing changes, the selfie included
  };
  // The rows are fed without running the event loop between them, so they fall within one second
  // and the prompt of the first row is still the one shown afterwards.
  for (const Step& s : steps) {
    detect(screen, s.valid, s.percent, solid(s.crop));
    EXPECT_EQ(screen->faceTurnStep(), s.step) << s.percent;
  }
  // The crops for -50 and 50 differ only in the last bit of blue, 0xC0 against 0xC1, so the exact
  // pixel shows that the later of the two was kept.
  EXPECT_EQ(state().captureLivenessImage().pixel(0, 0), 0xFF2020C1u);
  EXPECT_EQ(state().livenessMessage(), "Vui lòng để chính giữa khuôn mặt") << "one prompt a second, from the first step";
  ASSERT_TRUE(waitResults(1));
  // The file is a JPEG, which does not keep colours exactly, so ranges are checked. The expected
  // crop has blue 193 and red 32; the first, red crop has them the other way round and fails both
  // limits, as does the white one on red and the black one on blue.
  const QImage uploaded(CaptureFiles::path("liveness.jpg"));
  ASSERT_FALSE(uploaded.isNull());
  const QColor centre = uploaded.pixelColor(uploaded.width() / 2, uploaded.height() / 2);
  EXPECT_GT(centre.blue(), 150) << "the selfie sent is the last frontal crop";
  EXPECT_LT(centre.red(), 80);
}

// Three faults in a row: the camera refuses to record, it records but gives no file, and there is
// no camera at all. The first and last leave the button ready for another try, while the second
// has used up its recording and starts again.
TEST_F(LivenessCapture, CameraFaultsToastAndTheScreenCarriesOn) {
  CaptureLiveness* screen = openWithoutFrames();
  cameras.setFault(SimCameraService::Fault::RecordRefused);
  screen->onFaceLivenessCallback(true, "VALID", QString());
  screen->recordButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return sawToast("Lỗi, không quay được video"); }, 3000));
  EXPECT_EQ(state().captureButtonState(), State::kReady);

  // The next fault shows the same text, so the first toast must be gone before it is awaited
  // again.
  toasts.clear();
  cameras.clearFaults();
  cameras.setFault(SimCameraService::Fault::NoVideoFile);
  // No new face result is needed here, because the refused recording left the state at kReady.
  screen->recordButton()->click();
  ASSERT_TRUE(waitState(State::kRecording));
  detect(screen, true, 0);
  ASSERT_TRUE(pumpUntil([&] { return sawToast("Lỗi, không quay được video"); }, 5000)) << "a recording without a file";
  EXPECT_TRUE(waitState(State::kNotReady, 3000)) << "not left recording";
  EXPECT_EQ(host.count("close", "close_capture"), 0);
  cameras.clearFaults();

  // Without a camera the record button says so.
  toasts.clear();
  screen->closeButton()->click();
  ASSERT_TRUE(waitRoute("/"));
  // The app is torn down and its pending events are run before the camera mode changes, so that
  // start() brings up a new app that has had no camera from the beginning.
  root.reset();
  settle();
  ekycResetForTests();
  cameras.setMode(SimCameraService::Mode::None);
  start();
  // openWithoutFrames would not do here: it waits for an initialized camera, and in this mode none
  // comes.
  screen = openLiveness();
  ASSERT_NE(screen, nullptr);
  settle();
  screen->onFaceLivenessCallback(true, "VALID", QString());
  screen->recordButton()->click();
  // Checked without a wait, so the toast has to appear during the click itself.
  EXPECT_TRUE(sawToast("Lỗi, không tìm thấy camera"));
  EXPECT_EQ(state().captureButtonState(), State::kReady);
  screen->switchButton()->click();
  screen->closeButton()->click();
  EXPECT_TRUE(waitRoute("/")) << "the back action works without cameras";
}

// The checks turn each frame and read the head turn by the camera that made it: the one the
// preview opens, the one a switch opens, and the one still opening when a second switch came.
TEST_F(LivenessCapture, TheChecksTakeTheCameraWhoseFramesTheyGet) {
  const std::vector<CameraDescription> list = cameras.cameras();
  ASSERT_EQ(list.size(), 2u);
  CaptureLiveness* screen = openWithoutFrames();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->camera()->controller()->description(), list[1]);
  EXPECT_EQ(screen->faceValidation()->sdkConfig().camera, list[1]);
  screen->switchButton()->click();
  ASSERT_TRUE(pumpUntil([screen] { return screen->camera()->isCameraInitialized(); }));
  EXPECT_EQ(screen->faceValidation()->sdkConfig().camera, list[0]);
  // The third tap arrives while the second is still opening the front camera. The index goes 0, 1,
  // 0, yet the camera that ends up open is list[1], so index and camera disagree and the checks
  // must follow the camera.
  screen->switchButton()->click();
  ASSERT_TRUE(screen->camera()->isInitingCamera());
  screen->switchButton()->click();  // while the front camera opens: the index goes back, nothing opens
  ASSERT_TRUE(pumpUntil([screen] { return screen->camera()->isCameraInitialized(); }));
  EXPECT_EQ(screen->selectedCameraIndex(), 0);
  // The cast gives access to deliverFrame, which sends a single frame by hand while the interval
  // of 0 keeps the stream off.
  auto* front = qobject_cast<SimCameraController*>(screen->camera()->controller());
  ASSERT_NE(front, nullptr);
  ASSERT_EQ(front->description(), list[1]);
  // One frame is enough to show which camera the checks take: list[1], which made it, and not
  // list[0], to which the selected index points.
  front->deliverFrame();
  EXPECT_EQ(screen->faceValidation()->sdkConfig().camera, list[1]);
}

// With a single camera index 1 does not exist, so the preview has to fall back to 0 and the switch
// has to leave it there.
TEST_F(LivenessCapture, WithOneCameraThePreviewAndTheChecksShareIt) {
  root.reset();
  settle();
  ekycResetForTests();
  cameras.setMode(SimCameraService::Mode::BackOnly);
  start();
  CaptureLiveness* screen = openWithoutFrames();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->selectedCameraIndex(), 0);
  EXPECT_EQ(screen->camera()->controller()->description(), cameras.cameras()[0]);
  EXPECT_EQ(screen->faceValidation()->sdkConfig().camera, cameras.cameras()[0]);
  screen->switchButton()->click();
  EXPECT_EQ(screen->selectedCameraIndex(), 0);
}

// Leaving depends on the platform and, on iOS, on the host's reply: "true" and another success
// both leave, while an error keeps the person on the screen. In every case the shared state is
// cleared.
TEST_F(LivenessCapture, CloseIconAndBackAction) {
  struct Case {
    const char* name;
    TargetPlatform platform;
    ChannelReply reply;
    // Two separate expectations: closes is one more close request counted, leaves is the return to
    // the splash. The iOS reply "ok" has the second without the first, and the error has neither.
    bool closes, leaves;
  } cases[] = {
      {"Android", TargetPlatform::Android, ChannelReply::success(), true, true},
      {"iOS true", TargetPlatform::iOS, ChannelReply::success(QStringLiteral("true")), true, true},
      {"iOS other", TargetPlatform::iOS, ChannelReply::success(QStringLiteral("ok")), false, true},
      {"iOS error", TargetPlatform::iOS, ChannelReply::error(QStringLiteral("E"), QStringLiteral("no")), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformQuery::setCurrent(c.platform);
    host.setReply("close", "close", c.reply);
    // A case that stays on the screen would otherwise hand its page to the next one, so each case
    // begins at the splash whatever the order of the table.
    if (topRoute() != "/") {
      NavigatorHelper::pushReplacementNamed(page(), QStringLiteral("/"));
      settle();
    }
    CaptureLiveness* screen = openWithoutFrames();
    // Gives the state a ready button and a prompt, so that the checks for cleared values have
    // something to clear.
    screen->onFaceLivenessCallback(true, "VALID", QString());
    const int closed = closeRequests();
    screen->closeButton()->click();
    // The second tap comes before any event is processed and must not lead to a second close
    // request: the count below grows by 1 at most.
    screen->closeButton()->click();
    settle();
    EXPECT_EQ(closeRequests() - closed, c.closes ? 1 : 0);
    EXPECT_EQ(topRoute(), c.leaves ? "/" : "/capture_liveness");
    EXPECT_EQ(state().captureButtonState(), State::kNotReady) << "cleared on the way out";
    EXPECT_EQ(state().livenessMessage(), "");
    // An error reply leaves the page in place, but its camera has already been released.
    if (!c.leaves) {
      EXPECT_FALSE(screen->camera()->isCameraInitialized());
    }
  }
  // The last case stayed on the capture screen, so the page is replaced by the splash before the
  // back action gets a visit of its own.
  PlatformQuery::setCurrent(TargetPlatform::Android);
  NavigatorHelper::pushReplacementNamed(page(), QStringLiteral("/"));
  settle();
  openWithoutFrames();
  nav->back();
  EXPECT_TRUE(waitRoute("/"));
  EXPECT_TRUE(log.contains("ON WILL POP"));
}

// The host gets the answer as received, numbers to the digit; the log line of the result masks
// it as the log of the answer itself does.
TEST_F(LivenessCapture, TheLoggedResultMasksTheCustomersDataAndCredentials) {
  // The values are chosen so that parsing and writing the answer again would show: a 30-digit
  // number fits no 64-bit integer, and 0.10 would come back as 0.1.
  const std::string answer =
      R"({"statusCode":0,"requestId":123456789012345678901234567890,"score":0.10,)"
      R"("data":{"fullName":"NGUYỄN THỊ THU HƯƠNG","pid":"001092012345","dravik_token_key":"leaked-key"}})";
  // The handler keeps a reference to answer, so answer has to be declared before the server and
  // outlive it.
  RawHttpServer raw([&answer](RawHttpServer::Connection& c) {
    if (!c.readRequest().empty()) c.send(RawHttpServer::jsonAnswer(answer));
  });
  ASSERT_TRUE(raw.start());
  CaptureLiveness* screen = openWithoutFrames({{"dravik_url", QString::fromStdString(raw.baseUrl())}});
  screen->onFaceLivenessCallback(true, "VALID", QString());
  screen->recordButton()->click();
  ASSERT_TRUE(waitState(State::kRecording));
  detect(screen, true, 0);
  ASSERT_TRUE(waitResults(1));
  // The first closing brace ends "data" and the second the whole result, so the answer is compared
  // character for character as the last member of "data".
  EXPECT_TRUE(host.resultTexts()[0].endsWith(R"("liveness":)" + QString::fromStdString(answer) + "}}"))
      << "handed on as received: " << host.resultTexts()[0].toStdString();
  // The heading and its JSON are separate log entries, the JSON directly after. indexOf gives -1
  // when the heading is absent, hence the check before line + 1 is used.
  const int line = int(log.entries().indexOf("===> Response JSON String"));
  ASSERT_GE(line, 0);
  ASSERT_LT(line + 1, int(log.entries().size()));
  const QString logged = log.entries()[line + 1];
  EXPECT_TRUE(logged.contains(R"("screen_id":"/capture_liveness")")) << logged.toStdString();
  // Only the beginnings are searched for, such as 9 of the 12 digits of pid, so a mask that hides
  // just the tail of a value fails too. The whole log is searched, not the result's line alone.
  for (const char* hidden : {"NGUYỄN", "001092012", "leaked-key"})
    EXPECT_FALSE(log.all().contains(QString::fromUtf8(hidden))) << hidden << "\n" << log.all().toStdString();
  raw.stop();
}

// An upload answer that is no JSON text reaches the host as nothing: the person is told, in the
// configured language, and the screen starts again, for either liveness type.
TEST_F(LivenessCapture, AnUnreadableUploadAnswerTellsAndStartsAgain) {
  struct Case {
    const char* type;
    const char* path;
    sim::Fault fault;
    const char* name;
    const char* language;
    const char* told;
  } cases[] = {
      {"OPEN_CARD", "rest/v1/services/liveness", sim::Fault::NotJson, "not JSON", "vi", "Đã có lỗi xảy ra, vui lòng thử lại"},
      {"OPEN_CARD", "rest/v1/services/liveness", sim::Fault::NotUtf8, "not UTF-8", "vi", "Đã có lỗi xảy ra, vui lòng thử lại"},
      {"UPDATE_REGISTER_FACE_ID", "rest/v1/services/parse?parseType=RegisterFaceId", sim::Fault::NotJson, "not JSON",
       "vi", "Đã có lỗi xảy ra, vui lòng thử lại"},
      {"UPDATE_REGISTER_FACE_ID", "rest/v1/services/parse?parseType=RegisterFaceId", sim::Fault::NotJson, "not JSON",
       "en", "Something went wrong, please try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + ", " + c.name + ", " + c.language);
    // Each case starts with its own fault, no counted requests and no toasts. Several cases expect
    // the same text, and an earlier toast would end the wait before this case's upload had been
    // answered.
    backend->clearFaults();
    backend->clearRequests();
    backend->setFault(c.path, c.fault);
    toasts.clear();
    const QStringList videosBefore = videos();
    CaptureLiveness* screen = openWithoutFrames({{"liveness_type", c.type}, {"language", c.language}});
    ASSERT_NE(screen, nullptr);
    screen->onFaceLivenessCallback(true, "VALID", QString());
    screen->recordButton()->click();
    ASSERT_TRUE(waitState(State::kRecording));
    detect(screen, true, 0);
    ASSERT_TRUE(pumpUntil([&] { return sawToast(c.told); }, 10000));
    EXPECT_EQ(dravikRequests().size(), 1u) << "the upload went out";
    EXPECT_TRUE(waitState(State::kNotReady, 3000)) << "not left in the upload state";
    EXPECT_EQ(videos(), videosBefore) << "no result names the video";
    EXPECT_TRUE(pumpUntil([&] { return screen->countdownLabel()->text() == "00:07"; }));
    EXPECT_FALSE(screen->spinner()->isVisible());
    EXPECT_EQ(host.count("close", "close_capture"), 0) << "no result sent";
    // The same page object is still on top: the screen starts again in place and is not opened
    // anew.
    EXPECT_EQ(pageAs<CaptureLiveness>(), screen);
    screen->closeButton()->click();
    ASSERT_TRUE(waitRoute("/"));
  }
}

// A selfie that cannot be written is not uploaded: the person is told in the configured language
// and the screen starts again.
TEST_F(LivenessCapture, ASelfieThatCannotBeWrittenTellsInTheConfiguredLanguage) {
  CaptureLiveness* screen = openWithoutFrames({{"liveness_type", "OPEN_CARD"}, {"language", "en"}});
  ASSERT_NE(screen, nullptr);
  // A folder where the selfie file should go: the file cannot be opened for writing.
  for (const char* name : {"liveness.jpg", "liveness_baked.jpg"}) {
    // A file left there by an earlier recording has to go first, because a folder cannot be made
    // where a file of that name exists. Both names are blocked, since the platform decides which
    // of them is written and handed on.
    QFile::remove(CaptureFiles::path(name));
    ASSERT_TRUE(QDir().mkpath(CaptureFiles::path(name)));
  }
  screen->onFaceLivenessCallback(true, "VALID", QString());
  screen->recordButton()->click();
  ASSERT_TRUE(waitState(State::kRecording));
  detect(screen, true, 0);
  // The outcome is kept and the folders are removed before it is asserted. An ASSERT at this point
  // would leave the test with the folders still in place, and later tests could not write their
  // selfies.
  const bool told = pumpUntil([&] { return sawToast("Something went wrong, please try again"); }, 10000);
  for (const char* name : {"liveness.jpg", "liveness_baked.jpg"}) QDir(CaptureFiles::path(name)).removeRecursively();
  ASSERT_TRUE(told);
  EXPECT_TRUE(waitState(State::kNotReady, 3000));
  EXPECT_TRUE(dravikRequests().empty()) << "nothing uploaded";
  EXPECT_EQ(host.count("close", "close_capture"), 0);
  screen->closeButton()->click();
  ASSERT_TRUE(waitRoute("/"));
}

// Only the exact strings "true" and "false" decide anything. After another reply the screen stays
// in the upload state with its spinner, and the close button remains the way out.
TEST_F(LivenessCapture, RepliesOtherThanTrueOrFalseLeaveTheScreenWaitingWithAWayOut) {
  ScaledClockInUse faster(33);
  // Near misses on purpose: the wrong case, a boolean false instead of the text, no value, and an
  // error.
  const ChannelReply replies[] = {ChannelReply::success(QStringLiteral("TRUE")), ChannelReply::success(QVariant(false)),
                                  ChannelReply::success(), ChannelReply::error(QStringLiteral("E"), QStringLiteral("no"))};
  for (const ChannelReply& reply : replies) {
    SCOPED_TRACE(reply.value.toString().toStdString() + reply.errorCode.toStdString());
    host.setReply("close", "close_capture", reply);
    const size_t before = host.results().size();
    CaptureLiveness* screen = openWithoutFrames();
    screen->onFaceLivenessCallback(true, "VALID", QString());
    screen->recordButton()->click();
    ASSERT_TRUE(waitState(State::kRecording));
    detect(screen, true, 0);
    ASSERT_TRUE(waitResults(before + 1));
    // That nothing happens cannot be polled for, so the test waits out a fixed time and then
    // checks that the state has not moved.
    QTest::qWait(700);  // longer than a restart would take
    EXPECT_EQ(state().captureButtonState(), State::kUploading);
    EXPECT_TRUE(screen->spinner()->isVisible());
    screen->closeButton()->click();
    ASSERT_TRUE(waitRoute("/"));
  }
}

// On iOS the screen waits for the host's reply to its close request; an upload that ends
// meanwhile belongs to the visit being left and hands nothing to the host.
TEST_F(LivenessCapture, AnUploadThatEndsWhileTheCloseRequestWaitsHandsOnNothing) {
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  backend->setStallMs(800);
  // The stalled answer keeps the upload open long enough for the close button to be pressed while
  // it is under way.
  backend->setFault("rest/v1/services/liveness", sim::Fault::StallBeforeHeaders, 1);
  host.holdCloseReplies = true;
  host.setReply("close", "close", ChannelReply::success(QStringLiteral("true")));
  const QStringList videosBefore = videos();
  CaptureLiveness* screen = openWithoutFrames();
  screen->onFaceLivenessCallback(true, "VALID", QString());
  screen->recordButton()->click();
  ASSERT_TRUE(waitState(State::kRecording));
  detect(screen, true, 0);
  ASSERT_TRUE(pumpUntil([this] { return dravikRequests().size() == 1; }));
  // The video exists at this point, so its absence further down means it was removed and not that
  // it was never recorded.
  EXPECT_EQ(videos().size(), videosBefore.size() + 1);
  screen->closeButton()->click();
  ASSERT_TRUE(pumpUntil([this] { return !host.held.empty(); }));
  // The upload has to be answered while the close reply is still held. Releasing the reply first
  // would leave the page and test a different order of events.
  ASSERT_TRUE(pumpUntil([this] { return dravikAnswers() == 1; }));
  settle();
  EXPECT_TRUE(host.results().empty());
  EXPECT_EQ(videos(), videosBefore) << "no result names the video";
  for (auto& reply : host.held) reply();
  ASSERT_TRUE(waitRoute("/"));
  // Checked again after leaving, in case the released reply lets a delayed result through.
  EXPECT_TRUE(host.results().empty());
}

// The host's reply to a result may come after the person has closed the screen. A late "true" must
// not navigate again, and a late "false" must not restart a screen that is gone or write to the
// shared state.
TEST_F(LivenessCapture, RepliesAfterTheScreenIsGoneChangeNothing) {
  for (const char* reply : {"true", "false"}) {
    SCOPED_TRACE(reply);
    // Callbacks kept from the first round would satisfy the wait for a held reply at once and be
    // run a second time.
    host.held.clear();
    host.holdCaptureReplies = true;
    host.setReply("close", "close_capture", ChannelReply::success(QString::fromLatin1(reply)));
    CaptureLiveness* screen = openWithoutFrames();
    screen->onFaceLivenessCallback(true, "VALID", QString());
    screen->recordButton()->click();
    ASSERT_TRUE(waitState(State::kRecording));
    detect(screen, true, 0);
    ASSERT_TRUE(pumpUntil([&] { return !host.held.empty(); }, 5000));
    screen->closeButton()->click();
    ASSERT_TRUE(waitRoute("/"));
    for (auto& r : host.held) r();
    QTest::qWait(700);  // past the restart delays a "false" would start
    settle();
    EXPECT_EQ(topRoute(), "/");
    EXPECT_EQ(state().captureButtonState(), State::kNotReady);
    EXPECT_EQ(state().livenessMessage(), "");
  }
}

// The host app lives as long as the phone lets it and may open the face capture again and
// again: each visit takes its face checks' threads and models with it.
TEST_F(LivenessCapture, RepeatedVisitsLeaveNoThreadsOrMemoryBehind) {
  // Built once outside the visit, so its memory does not count as growth.
  const CameraFrame frame = centredFaceFrame();
  // Opened, one frame analysed by both workers, left by the close icon.
  auto visit = [&] {
    CaptureLiveness* screen = openLiveness();
    ASSERT_NE(screen, nullptr);
    ASSERT_NO_FATAL_FAILURE(analyseOnce(screen->faceValidation(), frame));
    screen->closeButton()->click();
    ASSERT_TRUE(waitRoute("/"));
    settle();
  };
  const ProcessUsage::Growth added = ProcessUsage::growthOver(2, 20, visit);
  // An ASSERT inside the lambda ends only that visit. Without this check, visits that broke off
  // early would show little growth and pass.
  ASSERT_FALSE(HasFatalFailure());
  std::printf("after 20 visits of the face capture: %s\n", qPrintable(added.describe()));
  EXPECT_LE(added.threads, 2) << "only Qt's own pools may add a thread or two meanwhile";
  EXPECT_LT(added.residentMiB(), 16.0);
}

// Recordings, each in a visit of its own, handed to the host and left by its "true": no
// thread and no allocation stays behind, and each video stays while its result names it. The
// resident memory is printed but not judged: the simulated camera's encoder threads leave it
// some tens of MiB up or down with the allocator's per-thread free space.
TEST_F(LivenessCapture, RepeatedRecordingsLeaveNoThreadsOrMemoryBehind) {
  host.setReply("close", "close_capture", ChannelReply::success(QStringLiteral("true")));
  cameras.setFrameIntervalMs(33);
  // The host's results are not cleared between visits, so the lambda counts along: the first run
  // waits for 1 result, the second for 2.
  size_t results = 0;
  auto recordOnce = [&] {
    CaptureLiveness* screen = openLiveness();
    ASSERT_NE(screen, nullptr);
    // Carries a failure inside record() out of this lambda as well, instead of going on to wait
    // for a result that cannot come.
    ASSERT_NO_FATAL_FAILURE(record(screen));
    ASSERT_TRUE(waitResults(++results));
    ASSERT_TRUE(waitRoute("/"));
    settle();
  };
  const ProcessUsage::Growth added = ProcessUsage::growthOver(1, 2, recordOnce);
  ASSERT_FALSE(HasFatalFailure());
  std::printf("after 2 recordings: %s\n", qPrintable(added.describe()));
  // Every result is checked, the earliest included, so a later visit that tidied away an older
  // video would be noticed.
  for (const Json& result : host.results())
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(result["liveness"]["video"].get<std::string>())));
  EXPECT_LE(added.threads, 2) << "only Qt's own pools may add a thread or two meanwhile";
  EXPECT_LT(added.allocatedMiB(), 4.0);
}

}  // namespace
}  // namespace capturetest
