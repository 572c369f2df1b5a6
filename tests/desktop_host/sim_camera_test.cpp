/*
 * Exercises a simulated camera that replays still pictures as stream frames, JPEG stills and
 * video. A test sets up a service (pictures, faults, frame interval), lets it create a controller,
 * initialises that and waits on the event loop for the answers. After that it calls deliverFrame()
 * by hand, so the number of frames is exact and the expected counts leave no room for a frame from
 * elsewhere. The platform in force while a controller runs decides the preview size, the pixel
 * format and the orientation of its frames. Frames are turned back into images and compared with
 * the pictures that went in. The service is declared before its controller, so it is destroyed
 * after it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <QTransform>

#include "platform/base/target_platform.h"
#include "support/platform_scope.h"
#include "support/qt_printers.h"
#include "platform/camera_frame_builder.h"
#include "platform/capture_files.h"
#include "sim_camera/sim_camera_controller.h"
#include "sim_camera/sim_camera_service.h"
#include "sim_camera/video_writer.h"

namespace {

using Mode = SimCameraService::Mode;

Result<std::vector<CameraDescription>> listCameras(SimCameraService& service) {
  std::optional<Result<std::vector<CameraDescription>>> answer;
  service.availableCameras([&](Result<std::vector<CameraDescription>> r) { answer = std::move(r); });
  // Checked before any event is processed, so a service that calls back inside availableCameras()
  // fails here.
  EXPECT_FALSE(answer.has_value()) << "the list is answered later, on the event loop";
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
  // An EXPECT does not end the function, and the ASSERT macros cannot be used in one that returns
  // a value. After a time-out the code therefore arrives here without an answer and returns a
  // failure instead of reading an empty optional.
  return answer ? *answer : Result<std::vector<CameraDescription>>::failure("no answer");
}

// Gives back a controller even when initialising failed; the failure is then only recorded in the
// test result.
std::unique_ptr<SimCameraController> openController(SimCameraService& service, const CameraDescription& camera,
                                                    ResolutionPreset preset = ResolutionPreset::High) {
  // release() gives up ownership before the cast, so just one unique_ptr ends up owning the
  // controller. static_cast checks nothing at run time: it is valid only while the service creates
  // controllers of this class.
  std::unique_ptr<SimCameraController> controller(
      static_cast<SimCameraController*>(service.createController(camera, preset, false).release()));
  // An empty error means success, so the error alone cannot tell "succeeded" from "not answered
  // yet". The flag does.
  bool done = false;
  std::optional<QString> error;
  controller->initialize([&](std::optional<QString> e) {
    error = e;
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
  EXPECT_FALSE(error.has_value()) << qPrintable(error.value_or(QString()));
  return controller;
}

// Upright picture: red top half, blue bottom half.
QImage twoBands(QSize size = QSize(720, 1280)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(Qt::red));
  // With the default height blue starts at row 640. The tests sample rows 100 and 1180, far enough
  // from the border that scaling or colour subsampling cannot blur the result.
  for (int y = size.height() / 2; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(0, 0, 255));
  return image;
}

QImage solid(QColor colour) {
  QImage image(720, 1280, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Compares channel by channel and ignores alpha. The tolerance absorbs what is lost in converting
// RGB to YUV and back; the JPEG test passes a wider one.
bool near(QRgb a, QRgb b, int tolerance = 12) {
  return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
         qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Runs an asynchronous operation and returns what it hands to its callback. T cannot be deduced
// from a lambda, so callers spell it out. When T is itself an optional error, the outer optional
// says whether the callback ran and the inner one whether there was an error.
template <typename T>
T waitFor(std::function<void(std::function<void(T)>)> start) {
  std::optional<T> result;
  start([&](T r) { result = std::move(r); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }));
  return *result;
}

// The last number is the clockwise turn in degrees that makes an Android frame of this camera
// upright. The listing test compares whole descriptions, so a change here must match what the
// service lists.
const CameraDescription kBack{QStringLiteral("0"), CameraLensDirection::Back, 90};
const CameraDescription kFront{QStringLiteral("1"), CameraLensDirection::Front, 270};

// The first frame of the stream of `camera` replaying twoBands().
std::optional<CameraFrame> firstFrameOfTwoBands(const CameraDescription& camera) {
  // Callers read the returned frame after the service and the controller are gone, so a
  // CameraFrame has to keep its bytes alive by itself. If no frame arrives the result is empty,
  // which callers check first.
  SimCameraService service;
  service.setFrameIntervalMs(0);
  service.setPictures(camera.lensDirection, {twoBands()});
  auto controller = openController(service, camera);
  std::optional<CameraFrame> frame;
  controller->startImageStream([&](const CameraFrame& f) { frame = f; });
  controller->deliverFrame();
  return frame;
}

}  // namespace

TEST(SimCameraService, ListsTheCamerasOfEachMode) {
  struct Case {
    Mode mode;
    std::vector<CameraDescription> cameras;
  } cases[] = {
      {Mode::BackAndFront, {kBack, kFront}},
      {Mode::BackOnly, {kBack}},
      {Mode::None, {}},
  };
  // A device without cameras is a successful answer with an empty list, not an error. The
  // comparison also fixes the order: back before front.
  for (const Case& c : cases) {
    SimCameraService service(c.mode);
    const auto answer = listCameras(service);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value(), c.cameras);
  }
}

TEST(SimCameraService, FailingServiceAnswersWithTheCameraError) {
  SimCameraService service(Mode::Failing);
  const auto answer = listCameras(service);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), SimCameraService::kFailureText);

  // Creating a controller succeeds even on a failing service; the error only comes out of
  // initialize(), with the same text as for the list.
  auto controller = service.createController(kBack, ResolutionPreset::High, false);
  const auto error = waitFor<std::optional<QString>>([&](auto done) { controller->initialize(done); });
  EXPECT_EQ(error, SimCameraService::kFailureText);
  EXPECT_FALSE(controller->isInitialized());
}

TEST(SimCameraService, ParsesModeNames) {
  EXPECT_EQ(SimCameraService::parseMode("sim"), Mode::BackAndFront);
  EXPECT_EQ(SimCameraService::parseMode("none"), Mode::None);
  EXPECT_EQ(SimCameraService::parseMode("one"), Mode::BackOnly);
  EXPECT_EQ(SimCameraService::parseMode("fail"), Mode::Failing);
  // Names are matched exactly, case included. An unknown name gives an empty result instead of
  // falling back to some mode.
  EXPECT_EQ(SimCameraService::parseMode("qt"), std::nullopt);
  EXPECT_EQ(SimCameraService::parseMode("SIM"), std::nullopt);
}

TEST(SimCameraService, UnreadablePictureFileIsAnError) {
  SimCameraService service;
  const auto r = service.setPictureFiles(CameraLensDirection::Front, {QStringLiteral("/nonexistent/face.png")});
  ASSERT_FALSE(r.ok());
  // The message has to name the file, so that a mistyped path can be found from the error alone.
  EXPECT_TRUE(r.error().contains("/nonexistent/face.png"));
  EXPECT_TRUE(service.setPictureFiles(CameraLensDirection::Front, {EKYC_FIXTURES_DIR "/astronaut.png"}).ok());
}

TEST(SimCameraController, ReportsThePreviewSizeOfItsPresetOnceInitialised) {
  struct Case {
    ResolutionPreset preset;
    TargetPlatform platform;
    QSize size;
  } cases[] = {
      {ResolutionPreset::Low, TargetPlatform::Android, {320, 240}},
      {ResolutionPreset::Low, TargetPlatform::iOS, {352, 288}},
      {ResolutionPreset::Medium, TargetPlatform::Android, {720, 480}},
      {ResolutionPreset::Medium, TargetPlatform::iOS, {640, 480}},
      {ResolutionPreset::High, TargetPlatform::Android, {1280, 720}},
      {ResolutionPreset::High, TargetPlatform::iOS, {1280, 720}},
      {ResolutionPreset::VeryHigh, TargetPlatform::iOS, {1920, 1080}},
      {ResolutionPreset::UltraHigh, TargetPlatform::Android, {3840, 2160}},
  };
  for (const Case& c : cases) {
    // Set before the controller is opened, because the same preset has another size on another
    // platform: Low is 320x240 on Android and 352x288 on iOS.
    PlatformScope platform(c.platform);
    SimCameraService service;
    service.setFrameIntervalMs(0);
    auto unopened = service.createController(kBack, c.preset, false);
    EXPECT_FALSE(unopened->isInitialized());
    EXPECT_FALSE(unopened->previewSize().isValid());
    auto controller = openController(service, kBack, c.preset);
    EXPECT_TRUE(controller->isInitialized());
    EXPECT_EQ(controller->previewSize(), c.size) << int(c.preset) << " " << int(c.platform);
    // The preview size is given in landscape while the picture stands upright, so 1280x720 goes
    // with a picture of 720x1280. No pictures were set here, so the size must hold for what the
    // service shows by default too.
    EXPECT_EQ(controller->currentPicture().size(), c.size.transposed());
  }
}

TEST(SimCameraController, AndroidStreamIsYuv420AsTheSensorSeesIt) {
  PlatformScope platform(TargetPlatform::Android);
  for (const CameraDescription& camera : {kBack, kFront}) {
    SimCameraService service;
    service.setFrameIntervalMs(0);
    service.setPictures(camera.lensDirection, {twoBands()});
    auto controller = openController(service, camera);
    std::vector<CameraFrame> frames;
    controller->startImageStream([&](const CameraFrame& f) { frames.push_back(f); });
    EXPECT_TRUE(controller->isStreamingImages());
    controller->deliverFrame();
    ASSERT_EQ(frames.size(), 1u);
    const CameraFrame& f = frames[0];
    EXPECT_EQ(f.format, ImageFormatGroup::Yuv420);
    EXPECT_EQ(f.width, 1280);  // landscape: the sensor is turned against the screen
    EXPECT_EQ(f.height, 720);
    ASSERT_EQ(f.planes.size(), 3u);
    EXPECT_EQ(f.planes[0].bytesPerRow, 1280);
    EXPECT_EQ(f.planes[0].bytes.size(), 1280 * 720);
    // Chroma has half the resolution both ways: 640 samples a row, 360 rows. Samples lie 2 bytes
    // apart, which makes a row 1280 bytes. The very last sample has no byte after it, so the plane
    // ends one byte short: 1280 * 360 - 1 = 460799.
    for (int i : {1, 2}) {
      EXPECT_EQ(f.planes[i].bytesPerPixel, 2);
      EXPECT_EQ(f.planes[i].bytesPerRow, 1280);
      EXPECT_EQ(f.planes[i].bytes.size(), 1280 * 360 - 1);
    }

    // Turning the frame clockwise by the sensor orientation, as the checks do, gives the picture back.
    const QImage upright = CameraFrameBuilder::toImage(f).transformed(QTransform().rotate(camera.sensorOrientation));
    // A turn by 90 or 270 degrees swaps the sides, 1280x720 to 720x1280. A turn the wrong way
    // gives this size too; the colours below tell the two apart.
    ASSERT_EQ(upright.size(), QSize(720, 1280));
    // Red on top proves the direction of the turn. The bands look the same from left to right, so
    // a mirrored frame would pass here; the next test covers that.
    EXPECT_TRUE(near(upright.pixel(360, 100), qRgb(255, 0, 0))) << camera.name.toStdString();
    EXPECT_TRUE(near(upright.pixel(360, 1180), qRgb(0, 0, 255))) << camera.name.toStdString();
  }
}

// The pictures are the preview as the person sees it, a mirror for the front camera. Android's
// front camera sends the unmirrored scene; iOS and the desktop send what is shown, the back
// camera everywhere the scene as it is.
TEST(SimCameraController, OnlyAndroidsFrontCameraSendsTheSceneUnmirrored) {
  QImage picture(720, 1280, QImage::Format_RGB32);
  picture.fill(QColor(Qt::blue));
  // Only one quarter is red, so the picture changes under a mirroring as well as under a half
  // turn, and neither can pass for the other.
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 360; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));  // red at the top left
  struct Case {
    TargetPlatform platform;
    CameraDescription camera;
    // Whether the frame, once upright, is the mirror image of the picture that was set.
    bool mirrored;
  } cases[] = {
      {TargetPlatform::Android, kFront, true},  {TargetPlatform::Android, kBack, false},
      {TargetPlatform::iOS, kFront, false},     {TargetPlatform::iOS, kBack, false},
      {TargetPlatform::Other, kFront, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.platform) + " camera " + c.camera.name.toStdString());
    PlatformScope platform(c.platform);
    SimCameraService service;
    service.setFrameIntervalMs(0);
    service.setPictures(c.camera.lensDirection, {picture});
    auto controller = openController(service, c.camera);
    std::optional<CameraFrame> frame;
    controller->startImageStream([&](const CameraFrame& f) { frame = f; });
    controller->deliverFrame();
    ASSERT_TRUE(frame.has_value());
    // Turned back as the checks turn frames (on Android only).
    QImage upright = CameraFrameBuilder::toImage(*frame);
    if (c.platform == TargetPlatform::Android)
      upright = upright.transformed(QTransform().rotate(c.camera.sensorOrientation));
    ASSERT_EQ(upright.size(), QSize(720, 1280));
    // Mirroring moves the red from x = 180 to about 720 - 180 = 540. Both columns lie in the
    // middle of their half, so an offset of a pixel does not matter.
    EXPECT_TRUE(near(upright.pixel(c.mirrored ? 540 : 180, 300), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(upright.pixel(c.mirrored ? 180 : 540, 300), qRgb(0, 0, 255)));
    // Compared exactly, without a tolerance: the preview picture does not go through the frame's
    // colour conversion.
    EXPECT_EQ(controller->currentPicture().pixel(180, 300), qRgb(255, 0, 0)) << "the preview shows the picture";
  }
}

TEST(SimCameraController, IosStreamIsUprightBgraWithPlaneSize) {
  PlatformScope platform(TargetPlatform::iOS);
  const std::optional<CameraFrame> frame = firstFrameOfTwoBands(kFront);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->format, ImageFormatGroup::Bgra8888);
  EXPECT_EQ(frame->width, 720);
  EXPECT_EQ(frame->height, 1280);
  ASSERT_EQ(frame->planes.size(), 1u);
  const CameraPlane& plane = frame->planes[0];
  EXPECT_EQ(plane.width, 720);
  EXPECT_EQ(plane.height, 1280);
  // No padding at the end of a row. The offset worked out below relies on it.
  EXPECT_EQ(plane.bytesPerRow, 720 * 4);
  ASSERT_EQ(plane.bytes.size(), 720 * 1280 * 4);
  // Blue, green, red, alpha: the top is red.
  EXPECT_EQ(uchar(plane.bytes[0]), 0);
  EXPECT_EQ(uchar(plane.bytes[2]), 255);
  EXPECT_EQ(uchar(plane.bytes[3]), 255);
  // Row 1200, column 10, at 4 bytes a pixel: (1200 * 720 + 10) * 4 = 3456040. The row lies in the
  // blue half, so byte 0 of the pixel is full and byte 2 is zero.
  const int bottom = (1200 * 720 + 10) * 4;
  EXPECT_EQ(uchar(plane.bytes[bottom]), 255);
  EXPECT_EQ(uchar(plane.bytes[bottom + 2]), 0);
}

TEST(CameraFrameBuilder, YuvSamplesFollowFullRangeBt601) {
  struct Case {
    QRgb rgb;
    // Full range means black is 0 and white 255, and greys have both chroma values at 128. For
    // red, y is 0.299 * 255, about 76, and v would be 128 + 127.5, which is capped at 255.
    int y, u, v;
  } cases[] = {
      {qRgb(0, 0, 0), 0, 128, 128},
      {qRgb(255, 255, 255), 255, 128, 128},
      {qRgb(128, 128, 128), 128, 128, 128},
      {qRgb(255, 0, 0), 76, 85, 255},
      {qRgb(0, 0, 255), 29, 255, 107},
  };
  for (const Case& c : cases) {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(c.rgb);
    const CameraFrame f = CameraFrameBuilder::yuv420FromImage(image);
    // The integer divisions map the pixel to its 2x2 block: column 2 / 2 = 1, row 1 / 2 = 0. With
    // samples 2 bytes apart the offset is 2, the second sample of the only chroma row.
    const int chroma = 2 * (2 / 2) + f.planes[1].bytesPerRow * (1 / 2);  // pixel (2, 1)
    // Luma has one byte a pixel in rows of 4, so pixel (2, 1) is at 1 * 4 + 2 = 6. The tolerance
    // of 1 leaves room for rounding either way.
    EXPECT_NEAR(uchar(f.planes[0].bytes[1 * 4 + 2]), c.y, 1) << std::hex << c.rgb;
    EXPECT_NEAR(uchar(f.planes[1].bytes[chroma]), c.u, 1) << std::hex << c.rgb;
    EXPECT_NEAR(uchar(f.planes[2].bytes[chroma]), c.v, 1) << std::hex << c.rgb;
  }
}

TEST(SimCameraController, ReplaysPicturesInTurnAndFollowsChanges) {
  SimCameraService service;
  service.setFrameIntervalMs(0);
  // Frames 0 and 1 show red, 2 and 3 green, and frame 4 is red again. No stream is started in this
  // test: deliverFrame() moves the replay on without one.
  service.setFramesPerPicture(2);
  service.setPictures(CameraLensDirection::Back, {solid(Qt::red), solid(Qt::green)});
  auto controller = openController(service, kBack);
  auto centre = [&] { return controller->currentPicture().pixel(360, 640); };
  EXPECT_TRUE(near(centre(), qRgb(255, 0, 0)));
  controller->deliverFrame();  // frame 1: still the first picture
  EXPECT_TRUE(near(centre(), qRgb(255, 0, 0)));
  controller->deliverFrame();  // frame 2: the second
  EXPECT_TRUE(near(centre(), qRgb(0, 255, 0)));
  controller->deliverFrame();
  controller->deliverFrame();  // and round again
  EXPECT_TRUE(near(centre(), qRgb(255, 0, 0)));

  // Replacing the pictures reaches a controller that is already open. The frame count is then past
  // the end of the new, shorter list, so the choice has to wrap by the new length.
  service.setPictures(CameraLensDirection::Back, {solid(Qt::blue)});
  controller->deliverFrame();
  EXPECT_TRUE(near(centre(), qRgb(0, 0, 255)));
}

TEST(SimCameraController, StopsStreamingAndDeliversNothingAfterDispose) {
  SimCameraService service;
  service.setFrameIntervalMs(0);
  auto controller = openController(service, kBack);
  int frames = 0;
  controller->startImageStream([&](const CameraFrame&) { ++frames; });
  controller->deliverFrame();
  controller->stopImageStream();
  EXPECT_FALSE(controller->isStreamingImages());
  controller->deliverFrame();
  EXPECT_EQ(frames, 1);

  // A stopped stream can be started again. This one is left running on purpose, so that dispose()
  // itself has to end it.
  controller->startImageStream([&](const CameraFrame&) { ++frames; });
  controller->dispose();
  // deliverFrame() after dispose() must stay a harmless call that reaches no callback.
  controller->deliverFrame();
  EXPECT_EQ(frames, 1);
  EXPECT_FALSE(controller->isInitialized());
  EXPECT_FALSE(controller->isStreamingImages());
}

TEST(SimCameraController, TakesJpegPicturesIntoTheModulesPrivateDirectory) {
  SimCameraService service;
  service.setFrameIntervalMs(0);
  service.setPictures(CameraLensDirection::Back, {twoBands()});
  auto unopened = service.createController(kBack, ResolutionPreset::High, false);
  // The refusal has to come through the callback like a result does; waitFor() would otherwise run
  // into its time-out.
  const auto refused = waitFor<Result<QString>>([&](auto done) { unopened->takePicture(done); });
  EXPECT_FALSE(refused.ok());

  auto controller = openController(service, kBack);
  const auto first = waitFor<Result<QString>>([&](auto done) { controller->takePicture(done); });
  const auto second = waitFor<Result<QString>>([&](auto done) { controller->takePicture(done); });
  ASSERT_TRUE(first.ok()) << qPrintable(first.error());
  ASSERT_TRUE(second.ok());
  // Two pictures taken right after each other need different names, or the second would overwrite
  // the first.
  EXPECT_NE(first.value(), second.value());
  EXPECT_TRUE(first.value().startsWith(CaptureFiles::directory() + QLatin1Char('/')));
  QImageReader reader(first.value());
  // Asked before read(), while the reader still has an image ahead of it to recognise.
  EXPECT_EQ(reader.format(), "jpeg");
  const QImage picture = reader.read();
  EXPECT_EQ(picture.size(), QSize(720, 1280));
  EXPECT_TRUE(near(picture.pixel(360, 100), qRgb(255, 0, 0), 20));
  QFile::remove(first.value());
  QFile::remove(second.value());
}

TEST(SimCameraController, RecordsVideoWhileTheStreamRuns) {
  if (!VideoWriter::available()) GTEST_SKIP() << "built without FFmpeg";
  SimCameraService service;
  service.setFrameIntervalMs(0);
  auto controller = openController(service, kFront, ResolutionPreset::Low);

  // Stopping without a recording is answered with an error and must not keep a later start from
  // working.
  const auto notRecording = waitFor<Result<QString>>([&](auto done) { controller->stopVideoRecording(done); });
  EXPECT_FALSE(notRecording.ok());

  int frames = 0;
  controller->startImageStream([&](const CameraFrame&) { ++frames; });
  const auto started = waitFor<std::optional<QString>>([&](auto done) { controller->startVideoRecording(done); });
  ASSERT_FALSE(started.has_value()) << qPrintable(*started);
  EXPECT_TRUE(controller->isRecordingVideo());
  // The second start is refused, but the recording already running goes on: it takes the frames
  // below and is closed normally.
  const auto again = waitFor<std::optional<QString>>([&](auto done) { controller->startVideoRecording(done); });
  EXPECT_TRUE(again.has_value());
  for (int i = 0; i < 10; ++i) controller->deliverFrame();
  // One deliverFrame() feeds both the stream and the recording, so the listener misses none of the
  // ten frames.
  EXPECT_EQ(frames, 10);

  const auto path = waitFor<Result<QString>>([&](auto done) { controller->stopVideoRecording(done); });
  ASSERT_TRUE(path.ok()) << qPrintable(path.error());
  EXPECT_FALSE(controller->isRecordingVideo());
  EXPECT_TRUE(path.value().endsWith(".mp4"));
  QFile file(path.value());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // An MP4 file opens with a box: 4 bytes of length, then its type. Bytes 4 to 7 therefore read
  // "ftyp".
  const QByteArray head = file.read(12);
  EXPECT_EQ(head.mid(4, 4), "ftyp");  // an MP4 container
  EXPECT_GT(file.size(), 1000);
  // Closed before removing, since Windows refuses to delete an open file.
  file.close();
  QFile::remove(path.value());
}

// A recording nobody receives (the camera released while recording, or gone while the video
// was being closed) leaves no file in the capture directory.
TEST(SimCameraController, ARecordingNobodyReceivesLeavesNoFile) {
  if (!VideoWriter::available()) GTEST_SKIP() << "built without FFmpeg";
  auto recordings = [] {
    // Hidden files are listed too, so a file under a dot name that matches the pattern would also
    // count as left behind.
    return QDir(CaptureFiles::directory()).entryList({QStringLiteral("REC_*")}, QDir::Files | QDir::Hidden);
  };
  // Taken first, so recordings that were already there do not disturb the comparison.
  const QStringList before = recordings();
  SimCameraService service;
  service.setFrameIntervalMs(0);
  for (bool stopFirst : {false, true}) {
    SCOPED_TRACE(stopFirst ? "gone while closing the video" : "released while recording");
    auto controller = openController(service, kFront, ResolutionPreset::Low);
    const auto started = waitFor<std::optional<QString>>([&](auto done) { controller->startVideoRecording(done); });
    ASSERT_FALSE(started.has_value());
    for (int i = 0; i < 10; ++i) controller->deliverFrame();
    bool answered = false;
    // The video is closed asynchronously. No event is processed between this call and reset()
    // below, so the controller is destroyed while its answer is still outstanding.
    if (stopFirst) controller->stopVideoRecording([&](Result<QString>) { answered = true; });
    else controller->dispose();
    controller.reset();
    // Gives a late answer the chance to arrive. It must not: the callback's receiver counts as
    // gone together with the controller.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_EQ(recordings(), before);
  }
}

TEST(SimCameraController, DesktopStreamIsUpright) {
  PlatformScope platform(TargetPlatform::Other);
  // An upright frame is 720x1280; if it were turned by the front camera's 270 degrees the size
  // check below would see 1280x720.
  const std::optional<CameraFrame> frame = firstFrameOfTwoBands(kFront);
  ASSERT_TRUE(frame.has_value());
  // The checks turn frames only on Android, so here the frame is the picture as shown.
  const QImage picture = CameraFrameBuilder::toImage(*frame);
  ASSERT_EQ(picture.size(), QSize(720, 1280));
  EXPECT_TRUE(near(picture.pixel(360, 100), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(picture.pixel(360, 1180), qRgb(0, 0, 255)));
}

TEST(SimCameraController, EachFaultFailsItsOperationOnly) {
  if (!VideoWriter::available()) GTEST_SKIP() << "built without FFmpeg";
  using F = SimCameraService::Fault;
  EXPECT_EQ(SimCameraService::parseFault("init"), F::InitFails);
  EXPECT_EQ(SimCameraService::parseFault("still"), F::StillFails);
  EXPECT_EQ(SimCameraService::parseFault("record"), F::RecordRefused);
  EXPECT_EQ(SimCameraService::parseFault("nofile"), F::NoVideoFile);
  EXPECT_EQ(SimCameraService::parseFault("none"), std::nullopt);

  // The flags stand in the order the operations run. run() returns at the first failure that rules
  // out the rest, which leaves the later flags false.
  struct Outcome {
    bool initialised = false, still = false, recording = false, file = false;
    bool operator==(const Outcome&) const = default;
  };
  auto run = [](std::optional<F> fault) {
    SimCameraService service;
    service.setFrameIntervalMs(0);
    if (fault) service.setFault(*fault);
    Outcome o;
    auto controller = service.createController(kFront, ResolutionPreset::Low, false);
    // These callbacks deliver an error, so an empty optional is the success; hence the negation.
    o.initialised = !waitFor<std::optional<QString>>([&](auto done) { controller->initialize(done); }).has_value();
    if (!o.initialised) return o;
    o.still = waitFor<Result<QString>>([&](auto done) { controller->takePicture(done); }).ok();
    o.recording = !waitFor<std::optional<QString>>([&](auto done) { controller->startVideoRecording(done); }).has_value();
    if (!o.recording) return o;
    const auto path = waitFor<Result<QString>>([&](auto done) { controller->stopVideoRecording(done); });
    // Needs both a successful answer and a file on disk, so either way of losing the video counts
    // as no file.
    o.file = path.ok() && QFileInfo::exists(path.value());
    EXPECT_FALSE(controller->isRecordingVideo());
    return o;
  };
  // The run without a fault is the yardstick: it shows that a false further down comes from the
  // fault. The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(run(std::nullopt), (Outcome{true, true, true, true}));
  EXPECT_EQ(run(F::InitFails), (Outcome{false, false, false, false}));
  // A failed still does not return early, so this also proves that recording works after it.
  EXPECT_EQ(run(F::StillFails), (Outcome{true, false, true, true}));
  EXPECT_EQ(run(F::RecordRefused), (Outcome{true, true, false, false}));
  EXPECT_EQ(run(F::NoVideoFile), (Outcome{true, true, true, false}));

  // Switched off again, the operation works.
  SimCameraService service;
  service.setFault(F::InitFails);
  service.setFault(F::InitFails, false);
  EXPECT_FALSE(service.hasFault(F::InitFails));
  auto controller = service.createController(kBack, ResolutionPreset::Low, false);
  EXPECT_FALSE(waitFor<std::optional<QString>>([&](auto done) { controller->initialize(done); }).has_value());
}

TEST(SimCameraController, TellsItsListenersOfEachChange) {
  if (!VideoWriter::available()) GTEST_SKIP() << "built without FFmpeg";
  SimCameraService service;
  service.setFrameIntervalMs(0);
  auto controller = service.createController(kBack, ResolutionPreset::Low, false);
  int changes = 0;
  // Counts the signals over the whole life of the controller: 1 for initialising, 2 for the still
  // (begun and finished), 2 for the recording (started and stopped) and 1 for dispose(), 6 in all.
  QObject::connect(controller.get(), &CameraController::changed, [&] { ++changes; });
  // There is no valid preview size yet, and the ratio is 0 instead of a division by an invalid
  // height.
  EXPECT_EQ(controller->previewAspectRatio(), 0.0);
  waitFor<std::optional<QString>>([&](auto done) { controller->initialize(done); });
  EXPECT_EQ(changes, 1);
  // 320x240 is the Low size on Android, so this line relies on the platform in force when no
  // PlatformScope is set.
  EXPECT_DOUBLE_EQ(controller->previewAspectRatio(), 320.0 / 240.0);

  bool takingDuringCall = false;
  // The callback notes the state it sees: the controller must be free again before it answers, so
  // that a receiver could take the next picture at once.
  controller->takePicture([&](Result<QString>) { takingDuringCall = controller->isTakingPicture(); });
  EXPECT_TRUE(controller->isTakingPicture());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isTakingPicture(); }));
  EXPECT_FALSE(takingDuringCall);
  EXPECT_EQ(changes, 3);

  waitFor<std::optional<QString>>([&](auto done) { controller->startVideoRecording(done); });
  waitFor<Result<QString>>([&](auto done) { controller->stopVideoRecording(done); });
  EXPECT_EQ(changes, 5);
  controller->dispose();
  EXPECT_EQ(changes, 6);
}

TEST(SimCameraController, FramesMadeAheadAreTheFramesMadeOnDemand) {
  PlatformScope platform(TargetPlatform::Android);
  const QList<QImage> pictures{twoBands(), solid(QColor(0, 200, 0))};
  std::vector<QByteArray> ahead, onDemand;
  // The first round waits until both pictures are prepared, the second delivers at once. Whichever
  // way a frame is made, its bytes must be the same.
  for (bool wait : {true, false}) {
    SimCameraService service;
    service.setFrameIntervalMs(0);
    service.setFramesPerPicture(1);
    service.setPictures(CameraLensDirection::Front, pictures);
    auto controller = openController(service, kFront);
    std::vector<QByteArray>& seen = wait ? ahead : onDemand;
    // Joins the luma plane and the first chroma plane into one array, so a single comparison
    // covers brightness and part of the colour.
    controller->startImageStream([&](const CameraFrame& f) { seen.push_back(f.planes[0].bytes + f.planes[1].bytes); });
    if (wait) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return controller->preparedPictures() == 2; }));
    }
    // With one frame per picture, four frames go through the two pictures twice, so a prepared
    // frame is also checked when it is used again.
    for (int i = 0; i < 4; ++i) controller->deliverFrame();
  }
  ASSERT_EQ(ahead.size(), 4u);
  EXPECT_EQ(ahead, onDemand);
  // Guards the comparison above: two runs that both repeated one and the same frame would be equal
  // too.
  EXPECT_NE(ahead[0], ahead[1]);
}
