#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <cmath>
#include <limits>
#include <thread>

#include "face_validation/face_validation.h"
#include "frame_helpers.h"
#include "model_fixture.h"
#include "platform/base/target_platform.h"
#include "support/process_usage.h"
#include "utils/sdk_process.h"

using namespace vision;
using namespace vision::testing;

namespace {

struct DetectionCall {
  size_t windowFaces;
  QSize crop;
  bool valid;
  QString name, message;
  double percent;
};
struct LivenessCall {
  bool valid;
  QString name, message;
};

// Landmarks whose triangles give A / (A + B) = `share` (see the head-turn tests of the face utilities).
std::vector<Landmark> turnedLandmarks(double share) {
  const double a = 0.01 * share, b = 0.01 * (1 - share);
  const double sa = std::sqrt(2 * a), sb = std::sqrt(2 * b);
  std::vector<Landmark> l(6);
  l[3] = {0.5, 0.5};
  l[4] = {0.5, 0.5 + sa};
  l[0] = {0.5 + sa, 0.5};
  l[5] = {0.5, 0.5 + sb};
  l[1] = {0.5 + sb, 0.5};
  l[2] = {0.5, 0.4};
  return l;
}

const ScriptedFace kBigFace{0.2, 0.2, 0.5, 0.6, {}};
const ScriptedFace kOtherFace{0.75, 0.1, 0.2, 0.2, {}};

class FaceValidationTest : public ScriptedModels {
 protected:
  void SetUp() override {
    ScriptedModels::SetUp();
    previousPlatform = PlatformQuery::current();
    PlatformQuery::setCurrent(TargetPlatform::iOS);
    config = std::make_shared<SdkConfig>();
    config->screenSize = QSizeF(390, 844);
    config->maskView = {45, 200, 300, 400};
    config->camera.lensDirection = CameraLensDirection::Front;
    validation = std::make_unique<FaceValidation>(
        config,
        [this](const std::vector<Detection>& m, const QImage& crop, bool valid, const QString& name,
               const QString& message, double percent) {
          detections.push_back({m.size(), crop.size(), valid, name, message, percent});
        },
        [this](bool valid, const QString& name, const QString& message) {
          liveness.push_back({valid, name, message});
        });
    validation->throttler().setClock([this] { return now; });
    ASSERT_TRUE(QTest::qWaitFor([this] { return validation->isReady(); }, 5000));
    faceScores->setOneHot(0);
  }
  void TearDown() override {
    validation.reset();
    PlatformQuery::setCurrent(previousPlatform);
    ScriptedModels::TearDown();
  }

  // Offers one frame a throttle interval after the last and waits until it has been fully handled.
  void analyse(std::vector<ScriptedFace> frameFaces, std::vector<ScriptedFace> windowFaces) {
    faces->push(std::move(frameFaces));
    faces->push(std::move(windowFaces));
    const size_t before = liveness.size();
    now += 1000;
    validation->runDetect(frame);
    ASSERT_TRUE(validation->isDetecting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !validation->isDetecting() && !validation->isRecognising(); }, 5000));
    ASSERT_EQ(liveness.size(), before + 1);
  }

  CameraFrame frame = makeYuvFrame(128, 96, 2);
  std::shared_ptr<SdkConfig> config;
  std::unique_ptr<FaceValidation> validation;
  std::vector<DetectionCall> detections;
  std::vector<LivenessCall> liveness;
  qint64 now = 0;
  TargetPlatform previousPlatform = TargetPlatform::Other;
};

}  // namespace

TEST_F(FaceValidationTest, OneFaceInTheWindowIsValidAndClassified) {
  analyse({kBigFace}, {kBigFace});
  ASSERT_EQ(detections.size(), 1u);
  EXPECT_TRUE(detections[0].valid);
  EXPECT_EQ(detections[0].name, QStringLiteral("VALID"));
  EXPECT_EQ(detections[0].message, QStringLiteral("Valid Face"));
  EXPECT_EQ(detections[0].windowFaces, 1u);
  EXPECT_FALSE(detections[0].crop.isEmpty());
  EXPECT_TRUE(liveness[0].valid);
  EXPECT_EQ(liveness[0].name, QStringLiteral("VALID"));
  EXPECT_EQ(liveness[0].message, QStringLiteral("Khuôn mặt hợp lệ"));
  EXPECT_EQ(faceFake->invocations(), 1);
}

TEST_F(FaceValidationTest, TwoFacesInTheFrameAndOneInTheWindowIsStillClassified) {
  analyse({kBigFace, kOtherFace}, {kBigFace});
  EXPECT_EQ(detections[0].name, QStringLiteral("TWO_FACE"));
  EXPECT_FALSE(detections[0].valid);
  EXPECT_EQ(detections[0].percent, 0.0);
  EXPECT_EQ(liveness[0].name, QStringLiteral("VALID"));
  EXPECT_EQ(faceFake->invocations(), 1);
}

TEST_F(FaceValidationTest, WindowWithoutExactlyOneFaceIsReportedAtOnceWithoutClassifier) {
  struct Row {
    const char* name;
    std::vector<ScriptedFace> frame, window;
    const char* detection;
    const char* result;
  };
  const Row rows[] = {
      {"two in frame, none in window", {kBigFace, kOtherFace}, {}, "TWO_FACE", "TWO_FACE"},
      {"two in frame, two in window", {kBigFace, kOtherFace}, {kBigFace, kOtherFace}, "TWO_FACE", "TWO_FACE"},
      {"no face anywhere", {}, {}, "NO_FACE", "NO_FACE"},
      {"one in frame, two in window", {kBigFace}, {kBigFace, kOtherFace}, "VALID", "NO_FACE"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    detections.clear();
    liveness.clear();
    analyse(r.frame, r.window);
    ASSERT_EQ(detections.size(), 1u);
    EXPECT_EQ(detections[0].name, QLatin1String(r.detection));
    EXPECT_EQ(liveness[0].name, QLatin1String(r.result));
    EXPECT_FALSE(liveness[0].valid);
    if (detections[0].name != QLatin1String("VALID")) {
      EXPECT_EQ(detections[0].percent, 0.0);
    }
  }
  EXPECT_EQ(faceFake->invocations(), 0);
}

TEST_F(FaceValidationTest, OcclusionAndSmallFaceResults) {
  struct Row {
    const char* name;
    ScriptedFace face;
    std::vector<float> scores;
    const char* result;
    bool valid;
  };
  const Row rows[] = {
      {"mask", kBigFace, {0.1f, 0.1f, 0.7f, 0.05f, 0.05f}, "MASK", false},
      {"first maximum wins", kBigFace, {0.4f, 0.4f, 0.1f, 0.05f, 0.05f}, "VALID", true},
      {"hand", kBigFace, {0.1f, 0.8f, 0.0f, 0.0f, 0.1f}, "HAND", false},
      {"cover", kBigFace, {0.1f, 0.1f, 0.1f, 0.1f, 0.6f}, "COVER", false},
      {"area 0.2 is small", {0.1, 0.1, 0.4, 0.5, {}}, {0.9f, 0, 0, 0, 0}, "SMALL_FACE", false},
      {"small wins over an occlusion", {0.1, 0.1, 0.4, 0.5, {}}, {0, 0, 0, 0.9f, 0}, "SMALL_FACE", false},
      {"area 0.25 is enough", {0.25, 0.25, 0.5, 0.5, {}}, {0.9f, 0, 0, 0, 0}, "VALID", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    liveness.clear();
    faceScores->set(r.scores);
    analyse({r.face}, {r.face});
    EXPECT_EQ(liveness[0].name, QLatin1String(r.result));
    EXPECT_EQ(liveness[0].valid, r.valid);
  }
  EXPECT_EQ(FaceValidationClassExt::vnMessage(FaceValidationClass::SMALL_FACE), QStringLiteral("Đưa mặt lại gần khung chụp"));
}

TEST(FaceClassification, ScoresThatCannotBeReadGiveNoFaceOrTwoFace) {
  Detection d;
  d.width = d.height = 0.6;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(FaceValidation::classificationResult({d}, {d}, std::nullopt, 0.25), FaceValidationClass::NO_FACE);
  EXPECT_EQ(FaceValidation::classificationResult({d, d}, {d}, std::nullopt, 0.25), FaceValidationClass::TWO_FACE);
  EXPECT_EQ(FaceValidation::classificationResult({d}, {d}, std::vector<float>{nan, 0.9f, 0, 0, 0}, 0.25),
            FaceValidationClass::VALID);
  EXPECT_EQ(FaceValidation::classificationResult({d}, {d}, std::vector<float>{0, 0, 0, 0, 0, 0.9f}, 0.25),
            FaceValidationClass::NO_FACE);
}

TEST_F(FaceValidationTest, HeadTurnPercentAndItsSignFollowTheCamera) {
  const ScriptedFace turned{0.2, 0.2, 0.5, 0.6, turnedLandmarks(0.65)};
  analyse({turned}, {turned});
  EXPECT_NEAR(detections[0].percent, 50.0, 1e-3);
  CameraDescription back;
  back.lensDirection = CameraLensDirection::Back;
  validation->changeCamera(back);
  EXPECT_EQ(config->camera.lensDirection, CameraLensDirection::Back);
  analyse({turned}, {turned});
  EXPECT_NEAR(detections[1].percent, -50.0, 1e-3);
  validation->changeCamera(CameraDescription{QString(), CameraLensDirection::Front, 0});
  PlatformQuery::setCurrent(TargetPlatform::Android);
  analyse({turned}, {turned});
  EXPECT_NEAR(detections[2].percent, -50.0, 1e-3);
  const ScriptedFace far{0.2, 0.2, 0.5, 0.6, turnedLandmarks(0.9)};
  PlatformQuery::setCurrent(TargetPlatform::iOS);
  analyse({far}, {far});
  EXPECT_NEAR(detections[3].percent, 100.0, 1e-9);
}

TEST_F(FaceValidationTest, ThrottleAndInFlightRequestDropFrames) {
  faces->push({kBigFace});
  faces->push({kBigFace});
  now = 10'000;
  validation->runDetect(frame);  // analysed
  for (int t = 30; t < 300; t += 30) {
    now = 10'000 + t;
    validation->runDetect(frame);  // inside the 300 ms interval
  }
  now = 10'300;
  validation->runDetect(frame);  // past the interval, but the first detection is outstanding
  ASSERT_TRUE(QTest::qWaitFor([&] { return !validation->isDetecting() && !validation->isRecognising(); }, 5000));
  EXPECT_EQ(detections.size(), 1u);
  EXPECT_EQ(detectorFake->invocations(), 2);  // whole frame and window, once

  // The dropped frame at 10'300 opened a new interval.
  now = 10'500;
  validation->runDetect(frame);
  EXPECT_FALSE(validation->isDetecting());
  now = 10'600;
  validation->runDetect(frame);
  EXPECT_TRUE(validation->isDetecting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return detections.size() == 2; }, 5000));
}

TEST_F(FaceValidationTest, AFrameAnalysedWhileClassifyingIsReportedButNeitherStoredNorClassified) {
  struct Release {
    FakeInterpreter& fake;
    ~Release() { fake.release(); }  // never leave a worker blocked
  } release{*faceFake};
  faceFake->hold();
  faces->push({kBigFace});
  faces->push({kBigFace});
  now += 1000;
  validation->runDetect(frame);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !validation->isDetecting() && faceFake->waitingRuns() == 1; }, 5000));
  ASSERT_TRUE(validation->isRecognising());

  // Two faces in the frame and none in the window, while the first frame is still being classified.
  faces->push({kBigFace, kOtherFace});
  faces->push({});
  now += 1000;
  validation->runDetect(frame);
  ASSERT_TRUE(validation->isDetecting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !validation->isDetecting(); }, 5000));
  ASSERT_EQ(detections.size(), 2u);
  EXPECT_EQ(detections[1].name, QStringLiteral("TWO_FACE"));
  EXPECT_TRUE(liveness.empty());  // nothing reported at once while a classification is outstanding

  faceFake->release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !validation->isRecognising(); }, 5000));
  ASSERT_EQ(liveness.size(), 1u);
  // Judged with the first frame's faces: the second frame's would give TWO_FACE.
  EXPECT_EQ(liveness[0].name, QStringLiteral("VALID"));
  EXPECT_TRUE(liveness[0].valid);
  EXPECT_EQ(faceFake->invocations(), 1);
}

TEST_F(FaceValidationTest, AFrameThatCannotBeAnalysedStillFreesTheNextOne) {
  CameraFrame bad = frame;
  bad.format = ImageFormatGroup::Jpeg;
  now += 1000;
  validation->runDetect(bad);
  ASSERT_TRUE(validation->isDetecting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !validation->isDetecting(); }, 5000));
  EXPECT_TRUE(detections.empty());

  detectorFake->setFailRuns(true);
  now += 1000;
  validation->runDetect(frame);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !validation->isDetecting(); }, 5000));
  EXPECT_TRUE(detections.empty());
  detectorFake->setFailRuns(false);

  analyse({kBigFace}, {kBigFace});
  EXPECT_EQ(detections.size(), 1u);
}

TEST_F(FaceValidationTest, AClassifierErrorIsReportedAndFreesTheNextClassification) {
  faceFake->setFailRuns(true);
  analyse({kBigFace}, {kBigFace});
  EXPECT_EQ(liveness[0].name, QStringLiteral("NO_FACE"));
  faceFake->setFailRuns(false);
  analyse({kBigFace}, {kBigFace});
  EXPECT_EQ(liveness[1].name, QStringLiteral("VALID"));
}

// The validator goes while both workers are inside a run of their model: the runs end, both
// workers end, only then do the models go, and the replies on their way reach nobody.
TEST_F(FaceValidationTest, GoingWhileBothWorkersRunEndsThemBeforeTheModelsAndDropsTheirReplies) {
  const int threadsBefore = ProcessUsage::threads();
  const int workersBefore = SdkProcess::instance().runningWorkers();
  faceFake->hold();
  faces->push({kBigFace});
  faces->push({kBigFace});
  now += 1000;
  validation->runDetect(frame);
  ASSERT_TRUE(QTest::qWaitFor([&] { return faceFake->waitingRuns() == 1; }, 5000)) << "classifying the first frame";
  detectorFake->hold();
  faces->push({kBigFace});
  faces->push({kBigFace});
  now += 1000;
  validation->runDetect(frame);
  ASSERT_TRUE(QTest::qWaitFor([&] { return detectorFake->waitingRuns() == 1; }, 5000)) << "detecting in the second";
  const size_t detectionsBefore = detections.size();
  std::thread releaser([this] {
    QThread::msleep(50);
    faceFake->release();
    detectorFake->release();
  });
  validation.reset();
  releaser.join();
  EXPECT_EQ(releases->whileRunning, 0) << "a model was released while its worker still ran it";
  EXPECT_EQ(releases->models, 2) << "the detector and the classifier";
  EXPECT_EQ(faceFake->invocations(), 1);
  EXPECT_EQ(detectorFake->invocations(), 4) << "the second frame's two runs were finished";
  EXPECT_EQ(SdkProcess::instance().runningWorkers(), workersBefore - 2);
  EXPECT_EQ(ProcessUsage::threads(), threadsBefore - 2);
  QTest::qWait(20);
  EXPECT_EQ(detections.size(), detectionsBefore);
  EXPECT_TRUE(liveness.empty());
}

TEST(FaceValidationStart, FramesBeforeTheModelsAndWorkersAreReadyAreDropped) {
  auto config = std::make_shared<SdkConfig>();
  int calls = 0;
  FaceValidation validation(config, [&](auto&&...) { ++calls; }, [&](auto&&...) { ++calls; });
  validation.runDetect(makeYuvFrame(16, 16, 1));
  EXPECT_FALSE(validation.isDetecting());
  EXPECT_EQ(calls, 0);
}

using FaceValidationStartup = ScriptedModels;

TEST_F(FaceValidationStartup, AFrameDroppedBeforeTheModelsAreReadyStillOpensAThrottleInterval) {
  auto config = std::make_shared<SdkConfig>();
  config->screenSize = QSizeF(390, 844);
  config->maskView = {45, 200, 300, 400};
  int detectionCalls = 0;
  // No liveness callback: it is skipped.
  FaceValidation validation(config, [&](auto&&...) { ++detectionCalls; }, {});
  qint64 now = 0;
  validation.throttler().setClock([&] { return now; });
  const CameraFrame frame = makeYuvFrame(64, 48, 1);
  validation.runDetect(frame);  // no model and no request port yet
  EXPECT_FALSE(validation.isDetecting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return validation.isReady(); }, 5000));
  now = 299;
  validation.runDetect(frame);
  EXPECT_FALSE(validation.isDetecting());
  faces->push({});
  faces->push({});
  now = 300;
  validation.runDetect(frame);
  EXPECT_TRUE(validation.isDetecting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !validation.isDetecting(); }, 5000));
  EXPECT_EQ(detectionCalls, 1);
}
