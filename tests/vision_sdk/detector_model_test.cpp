/*
 * Runs the packaged face model through Detector and compares the result with a direct call of the
 * core's detectFaces. The interpreter is created once for the suite and shared by its tests, each
 * detection wrapping it in a new Detector.
 */
#include <gtest/gtest.h>


#include "ai_service/detector.h"
#include "ai_service/model_source.h"
#include "core/face_detection.h"

using namespace vision;

// The real face model, packaged as a resource of the SDK.
class DetectorModel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QString error;
    interpreter = ModelSource::createInterpreter(Detector::kModelPath, nnrt::InterpreterOptions{}, &error);
    loadError = error;
  }
  // A failed load is reported here, with its stored message, before a test can use the null
  // pointer.
  void SetUp() override { ASSERT_TRUE(interpreter) << loadError.toStdString(); }

  static QImage fixture(const char* name) {
    QImage img(QStringLiteral(EKYC_FIXTURES_DIR "/") + QLatin1String(name));
    EXPECT_FALSE(img.isNull()) << name;
    return img;
  }
  std::vector<Detection> detect(const QImage& picture) {
    Detector detector(interpreter);
    auto found = detector.predict(picture);
    // A failed run is flagged here, so an empty list from this helper is not mistaken for "no
    // face".
    EXPECT_TRUE(found);
    return found ? *found : std::vector<Detection>{};
  }

  static inline nnrt::Interpreter* interpreter = nullptr;
  static inline QString loadError;
};

// The pictures' own checks are in the core's tests; here the picture reaches the core unchanged,
// whatever its format.
TEST_F(DetectorModel, GivesTheCoresFacesForPicturesOfAnyFormat) {
  for (const char* name : {"astronaut.png", "chelsea.png"}) {
    SCOPED_TRACE(name);
    const QImage picture = fixture(name);
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    std::string error;
    // Both sides use the same model, anchors and options, so the results must be equal exactly,
    // not nearly. The row stride is passed in pixels, hence the division by 4 bytes.
    const auto expected = detectFaces(*interpreter,
                                      {reinterpret_cast<const uint32_t*>(rgba.constBits()), rgba.width(), rgba.height(),
                                       rgba.bytesPerLine() / 4},
                                      getAnchors(Detector::anchors()), Detector::options(), &error);
    ASSERT_TRUE(expected) << error;
    EXPECT_EQ(detect(picture), *expected);
    // RGB32 orders its bytes differently from RGBA8888, so passing them on unconverted would swap
    // colours.
    EXPECT_EQ(detect(picture.convertToFormat(QImage::Format_RGB32)), *expected);
  }
  EXPECT_EQ(detect(fixture("astronaut.png")).size(), 1u);
}

TEST_F(DetectorModel, NoFaceInAUniformPicture) {
  QImage grey(300, 200, QImage::Format_RGBA8888);
  grey.fill(QColor(128, 128, 128));
  EXPECT_TRUE(detect(grey).empty());
}
