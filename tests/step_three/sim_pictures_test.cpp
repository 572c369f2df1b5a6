#include <gtest/gtest.h>

#include <QTest>

#include "card_validation/card_validation.h"
#include "face_validation/face_validation.h"
#include "platform/base/target_platform.h"
#include "support/platform_scope.h"
#include "platform/camera_frame_builder.h"
#include "sim_camera/card_pictures.h"
#include "sim_camera/face_pictures.h"

using namespace vision;

namespace {

const CameraDescription kBackCamera{QStringLiteral("0"), CameraLensDirection::Back, 90};

struct Judged {
  QString detection;
  double percent = 0;
  QString liveness;
};

// The liveness screen's checks, models and workers included, on upright pictures: its window
// (173 from the top and the bottom of the 390 x 844 window) and, as its camera description,
// the first camera of the simulated list (the back one).
class SimFacePicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config = std::make_shared<SdkConfig>();
    config->screenSize = QSizeF(390, 844);
    config->maskView = {0, 173, 390, 844 - 346};
    config->camera = kBackCamera;
    validation = std::make_unique<FaceValidation>(
        config,
        [this](const std::vector<Detection>&, const QImage&, bool, const QString& name, const QString&, double percent) {
          last.detection = name;
          last.percent = percent;
        },
        [this](bool, const QString& name, const QString&) { last.liveness = name; });
    validation->throttler().setClock([this] { return now; });
    ASSERT_TRUE(QTest::qWaitFor([this] { return validation->isReady(); }, 10000));
  }

  Judged judge(const QImage& picture, ImageFormatGroup format) {
    last = Judged{};
    now += 1000;
    validation->runDetect(CameraFrameBuilder::fromImage(picture, format));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !last.liveness.isEmpty(); }, 10000));
    return last;
  }

  PlatformScope platform{TargetPlatform::Other};  // frames come upright, as the simulated camera sends them here
  SimFacePictures::FacePhoto photo = SimFacePictures::FacePhoto::load(QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"));
  std::shared_ptr<SdkConfig> config;
  std::unique_ptr<FaceValidation> validation;
  Judged last;
  qint64 now = 0;
};

TEST_F(SimFacePicturesTest, EachKindIsJudgedAsItsClass) {
  ASSERT_FALSE(photo.isNull());
  using K = SimFacePictures::Kind;
  struct Case {
    K kind;
    const char* detection;
    const char* liveness;
    double minPercent, maxPercent;  // as the liveness screen reads it
  } cases[] = {
      {K::Centre, "VALID", "VALID", -50, 50},
      {K::TurnLeft, "VALID", "VALID", -100, -55},
      {K::TurnRight, "VALID", "VALID", 55, 100},
      {K::Small, "VALID", "SMALL_FACE", -100, 100},
      {K::TwoFaces, "TWO_FACE", "TWO_FACE", 0, 0},
      {K::Mask, "VALID", "MASK", -100, 100},
      {K::Hand, "VALID", "HAND", -100, 100},
      {K::Sunglasses, "VALID", "SUNGLASSES", -100, 100},
      {K::Cover, "VALID", "COVER", -100, 100},
      {K::NoFace, "NO_FACE", "NO_FACE", 0, 0},
  };
  for (const Case& c : cases) {
    const QImage picture = SimFacePictures::draw(photo, c.kind);
    ASSERT_EQ(picture.size(), QSize(720, 1280));
    for (ImageFormatGroup format : {ImageFormatGroup::Bgra8888, ImageFormatGroup::Yuv420}) {
      SCOPED_TRACE(SimFacePictures::kindName(c.kind).toStdString() + (format == ImageFormatGroup::Yuv420 ? " yuv" : " bgra"));
      const Judged j = judge(picture, format);
      EXPECT_EQ(j.detection, QLatin1String(c.detection));
      EXPECT_EQ(j.liveness, QLatin1String(c.liveness));
      EXPECT_GE(j.percent, c.minPercent);
      EXPECT_LE(j.percent, c.maxPercent);
    }
  }
}

TEST_F(SimFacePicturesTest, TheLivenessSequenceTurnsLeftThenRight) {
  const QList<QImage> sequence = SimFacePictures::livenessSequence(photo);
  ASSERT_EQ(sequence.size(), 6);
  QList<int> signs;
  for (const QImage& picture : sequence) {
    const Judged j = judge(picture, ImageFormatGroup::Yuv420);
    EXPECT_EQ(j.liveness, QStringLiteral("VALID"));
    signs << (j.percent < -50 ? -1 : j.percent > 50 ? 1 : 0);
  }
  EXPECT_EQ(signs, (QList<int>{0, 0, -1, -1, 1, 1}));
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
    config->camera = kBackCamera;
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
