#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/face_detection.h"
#include "core_test_support.h"
#include "support/simd_targets.h"
#include "runtime/cpu_features.h"

// The face model on the fixture pictures, through the same decoding as the SDK's detector.
namespace vision {
namespace {

using testing::Picture;
using testing::readPng;

std::unique_ptr<nnrt::Interpreter> faceModel() {
  std::ifstream in(std::string(EKYC_MODELS_DIR) + "/face_detection_back.tflite", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto interpreter = nnrt::Interpreter::create(std::move(bytes), {}, &error);
  EXPECT_TRUE(interpreter) << error;
  if (interpreter) {
    EXPECT_TRUE(interpreter->allocateTensors(&error)) << error;
  }
  return interpreter;
}

std::vector<Detection> detect(nnrt::Interpreter& model, const Picture& picture) {
  std::string error;
  const auto faces = detectFaces(model, picture.view(), getAnchors(AnchorOption{}), OptionsFace{}, &error);
  EXPECT_TRUE(faces) << error;
  return faces ? *faces : std::vector<Detection>{};
}

class FaceDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = faceModel();
    ASSERT_TRUE(model_);
    astronaut_ = readPng(testing::fixturePath("astronaut.png"));
    ASSERT_EQ(astronaut_.width, 512);
  }
  std::unique_ptr<nnrt::Interpreter> model_;
  Picture astronaut_;
};

TEST_F(FaceDetection, AstronautHasOneFaceWithItsEyesInsideTheBox) {
  const std::vector<Detection> faces = detect(*model_, astronaut_);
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

TEST_F(FaceDetection, NoFaceInTheCatOrAUniformPicture) {
  const Picture cat = readPng(testing::fixturePath("chelsea.png"));
  ASSERT_GT(cat.width, 0);
  EXPECT_TRUE(detect(*model_, cat).empty());
  const Picture grey{300, 200, std::vector<uint32_t>(300 * 200, packRgba(128, 128, 128, 255))};
  EXPECT_TRUE(detect(*model_, grey).empty());
  EXPECT_TRUE(detect(*model_, Picture{}).empty());
}

TEST_F(FaceDetection, TwoFacesSideBySide) {
  // Two 256-pixel-wide strips around the face, at the original scale: a 512 x 512 picture again.
  Picture pair{512, 512, std::vector<uint32_t>(512 * 512)};
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint32_t p = astronaut_.pixels[static_cast<size_t>(y) * 512 + 98 + x];
      pair.pixels[static_cast<size_t>(y) * 512 + x] = p;
      pair.pixels[static_cast<size_t>(y) * 512 + 256 + x] = p;
    }
  const std::vector<Detection> faces = detect(*model_, pair);
  ASSERT_EQ(faces.size(), 2u);
  const double c0 = faces[0].xMin + faces[0].width / 2;
  const double c1 = faces[1].xMin + faces[1].width / 2;
  EXPECT_LT(std::min(c0, c1), 0.5);
  EXPECT_GT(std::max(c0, c1), 0.5);
}

// The fast kernels of every target and their portable twins find the same faces, to the
// rounding of the sums.
TEST_F(FaceDetection, FastAndPortablePathsFindTheSameFaces) {
  std::unique_ptr<nnrt::Interpreter> portableModel;
  {
    const nnrt::PortableScope portable(true);
    portableModel = faceModel();
  }
  ASSERT_TRUE(portableModel);
  const std::vector<Detection> portable = detect(*portableModel, astronaut_);
  ASSERT_EQ(portable.size(), 1u);
  nnrt::testing::forEachTarget([&] {
    const std::unique_ptr<nnrt::Interpreter> model = faceModel();
    ASSERT_TRUE(model);
    const std::vector<Detection> chosen = detect(*model, astronaut_);
    ASSERT_EQ(chosen.size(), portable.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
      EXPECT_NEAR(chosen[i].score, portable[i].score, 1e-4);
      EXPECT_NEAR(chosen[i].xMin, portable[i].xMin, 1e-4);
      EXPECT_NEAR(chosen[i].yMin, portable[i].yMin, 1e-4);
      EXPECT_NEAR(chosen[i].width, portable[i].width, 1e-4);
      for (size_t k = 0; k < chosen[i].landmarks.size(); ++k)
        EXPECT_NEAR(chosen[i].landmarks[k].x, portable[i].landmarks[k].x, 1e-4);
    }
  });
}

}  // namespace
}  // namespace vision
