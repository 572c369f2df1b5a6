#include <gtest/gtest.h>

#include <QTest>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "card_validation/card_validation.h"
#include "face_validation/face_validation.h"
#include "platform/base/target_platform.h"
#include "support/platform_scope.h"
#include "platform/camera_frame_builder.h"
#include "sim_camera/card_pictures.h"
#include "sim_camera/face_pictures.h"
#include "sim_camera/sim_camera_controller.h"
#include "sim_camera/sim_camera_service.h"
#include "step_three/ekyc_step_three_liveness_prompts.h"
#include "support/qt_printers.h"
#include "utils/image_utils.h"

using namespace vision;

namespace {

const CameraDescription kBackCamera{QStringLiteral("0"), CameraLensDirection::Back, 90};
const CameraDescription kFrontCamera{QStringLiteral("1"), CameraLensDirection::Front, 270};

struct Judged {
  QString detection;
  double percent = 0;
  QString liveness;
  std::vector<Detection> windowFaces;
  QImage crop;
};

// The liveness screens' checks, models and workers included, on the frames the simulated front
// camera streams on each platform (iOS and the desktop: upright as shown, mirrored by the camera;
// Android: the sensor's unmirrored picture, turned), with the description of that camera, as the
// screens hand it over, and their window (173 from the top and the bottom of the 390 x 844 window).
class SimFacePicturesTest : public ::testing::TestWithParam<TargetPlatform> {
 protected:
  void SetUp() override {
    config = std::make_shared<SdkConfig>();
    config->screenSize = QSizeF(390, 844);
    config->maskView = {0, 173, 390, 844 - 346};
    config->camera = kFrontCamera;
    validation = std::make_unique<FaceValidation>(
        config,
        [this](const std::vector<Detection>& faces, const QImage& crop, bool, const QString& name, const QString&,
               double percent) {
          last.detection = name;
          last.percent = percent;
          last.windowFaces = faces;
          last.crop = crop.copy();
        },
        [this](bool, const QString& name, const QString&) { last.liveness = name; });
    validation->throttler().setClock([this] { return now; });
    ASSERT_TRUE(QTest::qWaitFor([this] { return validation->isReady(); }, 10000));
    cameras.setFrameIntervalMs(0);
    camera.reset(static_cast<SimCameraController*>(
        cameras.createController(kFrontCamera, ResolutionPreset::High, false).release()));
    bool opened = false;
    camera->initialize([&](std::optional<QString> error) { opened = !error; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }));
    camera->startImageStream([this](const CameraFrame& frame) { validation->runDetect(frame); });
  }

  // What the checks make of the next frame while the camera shows `picture`.
  Judged judge(const QImage& picture) {
    cameras.setPictures(CameraLensDirection::Front, {picture});
    last = Judged{};
    now += 1000;
    camera->deliverFrame();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !last.liveness.isEmpty(); }, 10000));
    return last;
  }
  Judged judge(SimFacePictures::Kind kind) { return judge(SimFacePictures::draw(photo, kind)); }

  PlatformScope platform{GetParam()};
  SimFacePictures::FacePhoto photo = SimFacePictures::FacePhoto::load(QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"));
  SimCameraService cameras;
  std::unique_ptr<SimCameraController> camera;
  std::shared_ptr<SdkConfig> config;
  std::unique_ptr<FaceValidation> validation;
  Judged last;
  qint64 now = 0;
};

TEST_P(SimFacePicturesTest, EachKindIsJudgedAsItsClass) {
  ASSERT_FALSE(photo.isNull());
  using K = SimFacePictures::Kind;
  struct Case {
    K kind;
    const char* detection;
    const char* liveness;
    double minPercent, maxPercent;  // as the liveness screens read it
  } cases[] = {
      {K::Centre, "VALID", "VALID", -45, 45},
      {K::TurnLeft, "VALID", "VALID", -100, -60},
      {K::TurnRight, "VALID", "VALID", 60, 100},
      {K::Small, "VALID", "SMALL_FACE", -100, 100},
      {K::TwoFaces, "TWO_FACE", "TWO_FACE", 0, 0},
      {K::Mask, "VALID", "MASK", -100, 100},
      {K::Hand, "VALID", "HAND", -100, 100},
      {K::Sunglasses, "VALID", "SUNGLASSES", -100, 100},
      {K::Cover, "VALID", "COVER", -100, 100},
      {K::NoFace, "NO_FACE", "NO_FACE", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SimFacePictures::kindName(c.kind).toStdString());
    const QImage picture = SimFacePictures::draw(photo, c.kind);
    ASSERT_EQ(picture.size(), QSize(720, 1280));
    const Judged j = judge(picture);
    EXPECT_EQ(j.detection, QLatin1String(c.detection));
    EXPECT_EQ(j.liveness, QLatin1String(c.liveness));
    EXPECT_GE(j.percent, c.minPercent);
    EXPECT_LE(j.percent, c.maxPercent);
  }
  // What the step-three screen tells the person for two faces.
  EXPECT_EQ(LivenessPrompts::forFaceResult(judge(K::TwoFaces).liveness).prompt, QStringLiteral("Nhiều khuôn mặt trong hình"));
  EXPECT_EQ(LivenessPrompts::forFaceResult(judge(K::NoFace).liveness).prompt, QStringLiteral("Đưa mặt vào khung hình"));
}

// The guided turns as the screens step through them: the turn each prompt asks for moves on,
// the other one does not.
TEST_P(SimFacePicturesTest, EachHeadTurnPassesOnlyTheWayItIsAskedFor) {
  using K = SimFacePictures::Kind;
  auto next = [&](int step, K kind) {
    const Judged j = judge(kind);
    return LivenessPrompts::nextTurnStep(step, j.detection == QLatin1String("VALID"), j.percent);
  };
  struct Case {
    int step;  // -1 centre, 1 "turn left", 2 "turn right"
    K shown;
    int expected;
  } cases[] = {
      {-1, K::Centre, 1},
      {1, K::Centre, 1},
      {1, K::TurnLeft, 2},   // asked to turn left: done
      {1, K::TurnRight, 3},  // the wrong way does not count as the left turn
      {2, K::TurnRight, 3},  // asked to turn right: done
      {2, K::TurnLeft, 2},   // the wrong way leaves the step
      {2, K::TwoFaces, 2},
      {2, K::NoFace, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " " + SimFacePictures::kindName(c.shown).toStdString());
    EXPECT_EQ(next(c.step, c.shown), c.expected);
  }
  // A person who follows the prompts of the guided video ends at "keep still" through both turns.
  int step = -1;
  QList<int> steps{step};
  for (K shown : {K::Centre, K::TurnLeft, K::TurnRight}) steps << (step = next(step, shown));
  EXPECT_EQ(steps, (QList<int>{-1, 1, 2, 3}));
}

// The window crop, which the face capture keeps as the selfie, stands upright: the face in it
// has its eyes above its nose and mouth, and it is the window of the scene (as shown, or the
// unmirrored scene on Android), not turned.
TEST_P(SimFacePicturesTest, TheWindowCropIsUpright) {
  const QImage picture = SimFacePictures::draw(photo, SimFacePictures::Kind::Centre);
  const Judged j = judge(picture);
  ASSERT_EQ(j.windowFaces.size(), 1u);
  const auto& l = j.windowFaces[0].landmarks;
  ASSERT_EQ(l.size(), 6u);
  EXPECT_LT(std::max(l[0].y, l[1].y), l[2].y) << "eyes above the nose";
  EXPECT_LT(l[2].y, l[3].y) << "nose above the mouth";

  const bool android = GetParam() == TargetPlatform::Android;
  const QImage scene = android ? picture.mirrored(true, false) : picture;
  const QImage expected = ImageUtils::cropImage(scene.convertToFormat(QImage::Format_RGBA8888), *config);
  ASSERT_EQ(j.crop.size(), expected.size());
  auto difference = [](const QImage& a, const QImage& b) {
    const QImage sa = a.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage sb = b.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) sum += std::abs(qGray(sa.pixel(x, y)) - qGray(sb.pixel(x, y)));
    return sum / (24 * 24);
  };
  const double same = difference(j.crop, expected);
  EXPECT_LT(same, 6) << "the crop is the window of the scene";
  EXPECT_GT(difference(j.crop, expected.transformed(QTransform().rotate(180))), 4 * same + 10) << "not upside down";
}

INSTANTIATE_TEST_SUITE_P(Platforms, SimFacePicturesTest,
                         ::testing::Values(TargetPlatform::Other, TargetPlatform::iOS, TargetPlatform::Android),
                         [](const ::testing::TestParamInfo<TargetPlatform>& info) {
                           return std::string(info.param == TargetPlatform::iOS       ? "ios"
                                              : info.param == TargetPlatform::Android ? "android"
                                                                                       : "other");
                         });

TEST(SimFacePictures, TheLivenessSequenceIsCentreLeftRight) {
  PlatformScope platform(TargetPlatform::Other);
  const auto photo = SimFacePictures::FacePhoto::load(QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"));
  const QList<QImage> sequence = SimFacePictures::livenessSequence(photo);
  using K = SimFacePictures::Kind;
  ASSERT_EQ(sequence.size(), 6);
  const K kinds[] = {K::Centre, K::Centre, K::TurnLeft, K::TurnLeft, K::TurnRight, K::TurnRight};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sequence[i], SimFacePictures::draw(photo, kinds[i])) << i;
  EXPECT_TRUE(SimFacePictures::livenessSequence(SimFacePictures::FacePhoto{}).isEmpty());
}

// The card screens' check on the drawn card pictures: the capture window of the card screens
// over the simulated back camera's 720 x 1280 preview.
class CardCheck : public CardValidationCallBack {
 public:
  explicit CardCheck(ValidationStep step) {
    auto config = std::make_shared<SdkConfig>();
    config->screenSize = QSizeF(390, 844);
    config->maskView = {16, 210, 390 - 32, 228};
    config->step = step;
    config->camera = kFrontCamera;
    validation = std::make_unique<CardValidation>(config, this);
  }
  void takePicture(std::optional<QImage> image, std::optional<CardValidationClass> result, bool isValid) override {
    seen = result;
    valid = isValid;
    hadPicture = image.has_value();
  }
  std::unique_ptr<CardValidation> validation;
  std::optional<CardValidationClass> seen;
  bool valid = false;
  bool hadPicture = false;
};

TEST(SimCardPicturesTest, TheRealCheckJudgesEachDrawnCard) {
  PlatformScope platform(TargetPlatform::Other);
  using K = SimCardPictures::Kind;
  using C = CardValidationClass;
  struct Case {
    K kind;
    ValidationStep step;
    C expected;
    bool valid;
  } cases[] = {
      {K::Front, ValidationStep::CARDFRONT, C::valid_front_CCCD, true},
      {K::ChipFront, ValidationStep::CARDFRONT, C::valid_front_chip, true},
      {K::OldFront, ValidationStep::CARDFRONT, C::valid_front_CMND, true},
      {K::Back, ValidationStep::CARDBACK, C::valid_back_CCCD, true},
      {K::ChipBack, ValidationStep::CARDBACK, C::valid_back_chip, true},
      {K::Passport, ValidationStep::CARDBACK, C::valid_PASSPORT, true},
      {K::Back, ValidationStep::CARDFRONT, C::invalid_SIDE, false},
      {K::Front, ValidationStep::CARDBACK, C::invalid_SIDE, false},
      {K::HandCover, ValidationStep::CARDFRONT, C::invalid_hand_cover_CCCD_front, false},
      {K::CutEdge, ValidationStep::CARDFRONT, C::invalid_cut_edge_CCCD_front, false},
      {K::Glare, ValidationStep::CARDFRONT, C::invalid_spotlight_CCCD_front, false},
      {K::GlareBack, ValidationStep::CARDBACK, C::invalid_spotlight_CCCD_back, false},
      {K::NoCard, ValidationStep::CARDFRONT, C::invalid_background, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SimCardPictures::kindName(c.kind).toStdString() +
                 (c.step == ValidationStep::CARDFRONT ? " on the front screen" : " on the back screen"));
    CardCheck check(c.step);
    QCoreApplication::processEvents();  // the card model loads on the event loop
    check.validation->detect(
        CameraFrameBuilder::fromImage(SimCardPictures::draw(c.kind), ImageFormatGroup::Yuv420));
    EXPECT_TRUE(check.hadPicture);
    ASSERT_TRUE(check.seen.has_value());
    EXPECT_EQ(*check.seen, c.expected) << CardValidationClassExt::name(*check.seen).toStdString();
    EXPECT_EQ(check.valid, c.valid);
  }
}

}  // namespace
