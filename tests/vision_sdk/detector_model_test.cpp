#include <gtest/gtest.h>

#include <QPainter>

#include "ai_service/detector.h"
#include "ai_service/model_source.h"

using namespace vision;

// The real face model, packaged as a resource of the SDK.
class DetectorModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QString error;
    interpreter = ModelSource::createInterpreter(Detector::kModelPath, nnrt::InterpreterOptions{}, &error);
    loadError = error;
  }
  void SetUp() override { ASSERT_TRUE(interpreter) << loadError.toStdString(); }

  static QImage fixture(const char* name) {
    QImage img(QStringLiteral(EKYC_FIXTURES_DIR "/") + QLatin1String(name));
    EXPECT_FALSE(img.isNull()) << name;
    return img;
  }
  std::vector<Detection> detect(const QImage& picture) {
    Detector detector(interpreter);
    auto found = detector.predict(picture);
    EXPECT_TRUE(found);
    return found ? *found : std::vector<Detection>{};
  }

  static inline nnrt::Interpreter* interpreter = nullptr;
  static inline QString loadError;
};

TEST_F(DetectorModel, AstronautHasOneFaceWithItsEyesInsideTheBox) {
  const std::vector<Detection> faces = detect(fixture("astronaut.png"));
  ASSERT_EQ(faces.size(), 1u);
  const Detection& f = faces[0];
  EXPECT_GE(f.score, 0.8);
  // The face sits in the upper middle of the 512 x 512 picture (about x 150..260, y 50..200 pixels).
  EXPECT_NEAR(f.xMin + f.width / 2, 0.4, 0.08);
  EXPECT_NEAR(f.yMin + f.height / 2, 0.23, 0.08);
  EXPECT_GT(f.width, 0.12);
  EXPECT_LT(f.width, 0.4);
  ASSERT_EQ(f.landmarks.size(), 6u);
  const Landmark& rightEye = f.landmarks[0];
  const Landmark& leftEye = f.landmarks[1];
  EXPECT_LT(rightEye.x, leftEye.x);  // the model's first eye is the one on the picture's left
  for (const Landmark& eye : {rightEye, leftEye}) {
    EXPECT_GT(eye.x, f.xMin);
    EXPECT_LT(eye.x, f.xMin + f.width);
    EXPECT_GT(eye.y, f.yMin);
    EXPECT_LT(eye.y, f.yMin + f.height / 2);  // eyes in the upper half of the box
  }
  EXPECT_NEAR(rightEye.y, leftEye.y, 0.03);
  EXPECT_GT(f.landmarks[3].y, rightEye.y);  // mouth below the eyes
}

TEST_F(DetectorModel, NoFaceInTheCatOrAUniformPicture) {
  EXPECT_TRUE(detect(fixture("chelsea.png")).empty());
  QImage grey(300, 200, QImage::Format_RGBA8888);
  grey.fill(QColor(128, 128, 128));
  EXPECT_TRUE(detect(grey).empty());
}

TEST_F(DetectorModel, TwoFacesSideBySide) {
  // Two 256-pixel-wide strips around the face, at the original scale: a 512 x 512 picture again.
  const QImage face = fixture("astronaut.png").copy(98, 0, 256, 512);
  QImage pair(512, 512, QImage::Format_RGBA8888);
  QPainter p(&pair);
  p.drawImage(0, 0, face);
  p.drawImage(256, 0, face);
  p.end();
  const std::vector<Detection> faces = detect(pair);
  ASSERT_EQ(faces.size(), 2u);
  const double c0 = faces[0].xMin + faces[0].width / 2;
  const double c1 = faces[1].xMin + faces[1].width / 2;
  EXPECT_LT(std::min(c0, c1), 0.5);
  EXPECT_GT(std::max(c0, c1), 0.5);
}
