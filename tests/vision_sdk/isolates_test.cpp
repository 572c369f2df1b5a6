#include <gtest/gtest.h>

#include <QObject>
#include <algorithm>
#include <QTest>

#include "ai_service/classifier_input.h"
#include "frame_helpers.h"
#include "model_fixture.h"
#include "platform/base/target_platform.h"
#include "utils/detect_isolate.h"
#include "utils/face_liveness_isolate.h"
#include "utils/image_utils.h"
#include "utils/sdk_process.h"

using namespace vision;
using namespace vision::testing;

namespace {

const ScriptedFace kFace{0.3, 0.2, 0.4, 0.5, {}};
const ScriptedFace kOther{0.0, 0.0, 0.1, 0.1, {}};

class PlatformGuard {
 public:
  explicit PlatformGuard(TargetPlatform p) : previous_(PlatformQuery::current()) { PlatformQuery::setCurrent(p); }
  ~PlatformGuard() { PlatformQuery::setCurrent(previous_); }

 private:
  TargetPlatform previous_;
};

SdkConfig windowConfig(int sensorOrientation) {
  SdkConfig c;
  c.screenSize = QSizeF(300, 400);
  c.maskView = {50, 100, 150, 200};
  c.camera.sensorOrientation = sensorOrientation;
  return c;
}

}  // namespace

using Workers = ScriptedModels;

TEST_F(Workers, DetectionReplyHoldsFrameFacesFramePictureWindowFacesAndWindowCrop) {
  struct Row {
    TargetPlatform platform;
    int orientation;
    QSize picture;
  };
  ForwardingInterpreter handle(detectorFake);
  const CameraFrame frame = makeYuvFrame(128, 96, 2);
  for (const Row& r : {Row{TargetPlatform::iOS, 90, {128, 96}}, Row{TargetPlatform::Android, 90, {96, 128}},
                       Row{TargetPlatform::Android, 0, {128, 96}}}) {
    SCOPED_TRACE(::testing::Message() << PlatformQuery::name(r.platform).toStdString() << " " << r.orientation);
    PlatformGuard guard(r.platform);
    IsolateData request{frame, handle.nativeHandle(), nullptr, windowConfig(r.orientation)};
    faces->push({kFace, kOther});
    faces->push({kFace});
    const int runsBefore = detectorFake->invocations();
    const DetectReply reply = DetectIsolate::analyse(request);
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(DetectReply::tag, 1);
    EXPECT_EQ(detectorFake->invocations(), runsBefore + 2);
    EXPECT_EQ(reply.frameFaces.size(), 2u);
    EXPECT_EQ(reply.windowFaces.size(), 1u);
    const QImage expected =
        ImageUtils::orientForPlatform(*ImageUtils::convertCameraImage(frame), request.sdkConfig.camera);
    EXPECT_EQ(reply.frameImage.size(), r.picture);
    EXPECT_EQ(reply.frameImage, expected);
    EXPECT_EQ(reply.windowImage, ImageUtils::cropImage(expected, request.sdkConfig));
    // The second run was on the window crop.
    Detector reference(&handle);
    EXPECT_EQ(detectorFake->lastInput(), reference.getProcessedImage(reply.windowImage, 256, 256));
  }
}

TEST_F(Workers, ClassificationRunsOnTheWholeWindowCropAndRepliesWithScoresOrNone) {
  ForwardingInterpreter handle(faceFake);
  const std::vector<float> scores{0.5f, 0.1f, 0.1f, 0.2f, 0.1f};
  faceScores->set(scores);
  Detection face;
  face.xMin = face.yMin = 0.4;
  face.width = face.height = 0.1;
  FaceLivenessIsolateData request{gradient(60, 80), handle.nativeHandle(), nullptr, {face}};

  const FaceLivenessReply reply = FaceLivenessIsolate::classify(request);
  EXPECT_EQ(FaceLivenessReply::tag, 2);
  ASSERT_TRUE(reply.scores);
  EXPECT_EQ(*reply.scores, scores);
  EXPECT_EQ(reply.image, request.image);
  // Not the face box: the whole crop, stretched to the model input.
  EXPECT_EQ(faceFake->lastInput(), classifierInput(request.image, 224, 224));

  const int runs = faceFake->invocations();
  request.faces.clear();
  const FaceLivenessReply empty = FaceLivenessIsolate::classify(request);
  EXPECT_FALSE(empty.scores);
  EXPECT_EQ(empty.image, request.image);
  EXPECT_EQ(faceFake->invocations(), runs);
}

TEST_F(Workers, RequestPortArrivesOnTheEventLoopAndRepliesComeBackToTheReplyPort) {
  QObject owner;
  DetectIsolate detection(&owner);
  FaceLivenessIsolate classification(&owner);
  detection.start();
  classification.start();
  EXPECT_FALSE(detection.sendPort());  // only after the handshake message has been handled
  EXPECT_FALSE(classification.sendPort());
  ASSERT_TRUE(QTest::qWaitFor([&] { return detection.sendPort() && classification.sendPort(); }, 5000));

  std::vector<WorkerReply> replies;
  const ReplyPort replyPort = UiPort<WorkerReply>::create(&owner, [&](WorkerReply r) { replies.push_back(std::move(r)); });
  ForwardingInterpreter detector(detectorFake);
  ForwardingInterpreter classifier(faceFake);
  faceScores->setOneHot(3);
  faces->push({kFace});
  faces->push({kFace});
  ASSERT_TRUE(detection.sendPort()->push(
      IsolateData{makeYuvFrame(64, 48, 1), detector.nativeHandle(), replyPort, windowConfig(0)}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 1; }, 5000));
  ASSERT_TRUE(std::holds_alternative<DetectReply>(replies[0]));
  const DetectReply detected = std::get<DetectReply>(replies[0]);
  EXPECT_EQ(detected.frameFaces.size(), 1u);
  EXPECT_EQ(detected.frameImage.size(), QSize(64, 48));
  EXPECT_FALSE(detected.windowImage.isNull());

  ASSERT_TRUE(classification.sendPort()->push(
      FaceLivenessIsolateData{detected.windowImage, classifier.nativeHandle(), replyPort, detected.windowFaces}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, 5000));
  const auto* classified = std::get_if<FaceLivenessReply>(&replies[1]);
  ASSERT_TRUE(classified);
  ASSERT_TRUE(classified->scores);
  EXPECT_EQ(std::max_element(classified->scores->begin(), classified->scores->end()) - classified->scores->begin(), 3);
  EXPECT_EQ(classified->image, detected.windowImage);
}

// Stopped, a worker ends and its port takes nothing more; a worker stopped before its
// handshake has been handled leaves nothing that the late handshake could touch.
TEST_F(Workers, StoppedWorkersEndAndTheirPortsTakeNothingMore) {
  const int running = SdkProcess::instance().runningWorkers();
  QObject owner;
  DetectIsolate detection(&owner);
  detection.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return bool(detection.sendPort()); }, 5000));
  EXPECT_EQ(SdkProcess::instance().runningWorkers(), running + 1);
  detection.stop();
  detection.stop();
  EXPECT_EQ(SdkProcess::instance().runningWorkers(), running);
  ForwardingInterpreter detector(detectorFake);
  EXPECT_FALSE(detection.sendPort()->push(IsolateData{makeYuvFrame(16, 16, 1), detector.nativeHandle(), nullptr, windowConfig(0)}));

  {
    auto early = std::make_unique<FaceLivenessIsolate>(&owner);
    early->start();
  }  // stopped and gone before its request port could arrive
  EXPECT_EQ(SdkProcess::instance().runningWorkers(), running);
  QTest::qWait(20);  // the handshake it sent is handled now
  EXPECT_EQ(detectorFake->invocations(), 0);
}
