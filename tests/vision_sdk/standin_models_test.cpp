#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>

#include "runtime/standin_models.h"
#include "vision_runtime/runtime_test_support.h"

// The stand-in classifiers classify drawn pictures by the documented colour rules.
namespace nnrt {
namespace {

enum FaceClass { kValid = 0, kHand = 1, kMask = 2, kSunglasses = 3, kCover = 4 };

// Stretches the picture to size x size by nearest-neighbour sampling; 0..255 RGB floats.
std::vector<float> toInput(const QImage& picture, int size) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  std::vector<float> input;
  input.reserve(static_cast<size_t>(size * size * 3));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const QRgb p = rgb.pixel(x * rgb.width() / size, y * rgb.height() / size);
      input.push_back(static_cast<float>(qRed(p)));
      input.push_back(static_cast<float>(qGreen(p)));
      input.push_back(static_cast<float>(qBlue(p)));
    }
  return input;
}

std::vector<float> classify(const std::vector<uint8_t>& model, const QImage& picture, int size) {
  const RuntimeRun r = runRuntime(model, {toInput(picture, size)});
  EXPECT_TRUE(r.ok) << r.error;
  return r.ok ? r.outputs[0] : std::vector<float>{};
}

int best(const std::vector<float>& scores) {
  return static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
}

// A card of `colour` filling most of a dark picture, as a capture-window crop shows it.
QImage cardPicture(QColor colour, int width = 320, int height = 200) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(15, 15, 18));
  QPainter painter(&picture);
  painter.fillRect(QRect(width / 20, height / 20, width * 9 / 10, height * 9 / 10), colour);
  painter.setPen(QColor(250, 250, 250));
  painter.drawText(QRect(width / 8, height / 3, width / 2, height / 6), Qt::AlignLeft, "CAN CUOC");
  return picture;
}

QImage astronautFace() {
  QImage full(QString(EKYC_FIXTURES_DIR) + "/astronaut.png");
  return full.copy(QRect(140, 10, 170, 190));
}

QImage withRect(QImage picture, QRectF fractions, QColor colour) {
  QPainter painter(&picture);
  painter.fillRect(QRectF(fractions.x() * picture.width(), fractions.y() * picture.height(),
                          fractions.width() * picture.width(), fractions.height() * picture.height()),
                   colour);
  return picture;
}

TEST(StandinModels, HaveTheShapesTheClassifiersExpect) {
  const std::pair<std::vector<uint8_t>, std::pair<int, int>> models[] = {
      {standin::faceModel(), {standin::kFaceInputSize, standin::kFaceClasses}},
      {standin::cardModel(), {standin::kCardInputSize, standin::kCardClasses}}};
  for (const auto& [bytes, sizes] : models) {
    std::string error;
    auto interpreter = Interpreter::create(bytes, {}, &error);
    ASSERT_TRUE(interpreter) << error;
    ASSERT_EQ(interpreter->inputCount(), 1);
    ASSERT_EQ(interpreter->outputCount(), 1);
    EXPECT_EQ(interpreter->input(0).dims, (std::vector<int>{1, sizes.first, sizes.first, 3}));
    EXPECT_EQ(interpreter->output(0).dims, (std::vector<int>{1, sizes.second}));
  }
}

TEST(StandinModels, GeneratedFilesAreTheBuiltModels) {
  const std::filesystem::path dir = std::filesystem::path(EKYC_BINARY_DIR) / "generated" / "models";
  if (!std::filesystem::exists(dir / standin::kCardModelFile)) GTEST_SKIP() << "stand-in models not generated yet";
  EXPECT_EQ(readFile((dir / standin::kCardModelFile).string()), standin::cardModel());
  EXPECT_EQ(readFile((dir / standin::kFaceModelFile).string()), standin::faceModel());
}

TEST(StandinModels, CardClassFollowsTheNearestReferenceColour) {
  const std::vector<uint8_t> model = standin::cardModel();
  for (const standin::CardPrototype& p : standin::cardPrototypes()) {
    const std::vector<float> scores = classify(model, cardPicture(QColor(p.red, p.green, p.blue)), 224);
    ASSERT_EQ(scores.size(), 26u);
    EXPECT_EQ(best(scores), p.classIndex) << p.meaning;
  }
  const std::tuple<const char*, QImage, int> pictures[] = {
      {"black picture", [] { QImage i(640, 480, QImage::Format_RGB32); i.fill(Qt::black); return i; }(), 0},
      {"pure red card, small picture", cardPicture(QColor(230, 20, 30), 40, 25), 1},
      {"navy blue card", cardPicture(QColor(30, 40, 160)), 2},
      {"bright green card", cardPicture(QColor(20, 200, 40)), 17},
      {"yellow glare", cardPicture(QColor(255, 240, 0)), 9},
      {"1x1 dark picture", [] { QImage i(1, 1, QImage::Format_RGB32); i.fill(QColor(5, 5, 5)); return i; }(), 0},
  };
  for (const auto& [name, picture, expected] : pictures) EXPECT_EQ(best(classify(model, picture, 224)), expected) << name;
}

TEST(StandinModels, CardScoresAreProbabilities) {
  const std::vector<float> scores = classify(standin::cardModel(), cardPicture(QColor(200, 40, 40)), 224);
  double sum = 0.0;
  for (float s : scores) {
    EXPECT_GE(s, 0.0f);
    sum += s;
  }
  EXPECT_NEAR(sum, 1.0, 1e-5);
  EXPECT_GT(scores[1], 0.9f);
}

TEST(StandinModels, FaceOcclusionFollowsTheBandRules) {
  const std::vector<uint8_t> model = standin::faceModel();
  const QImage face = astronautFace();
  ASSERT_FALSE(face.isNull());
  QImage skin(200, 240, QImage::Format_RGB32);
  skin.fill(QColor(224, 172, 140));
  const std::tuple<const char*, QImage, int> pictures[] = {
      {"astronaut face", face, kValid},
      {"plain skin", skin, kValid},
      {"blue mask over the lower half", withRect(face, {0.05, 0.55, 0.9, 0.45}, QColor(0, 0, 255)), kMask},
      {"black glasses over the eyes", withRect(face, {0.0, 0.25, 1.0, 0.25}, Qt::black), kSunglasses},
      {"black glasses on half the eye band", withRect(skin, {0.1, 0.3, 0.8, 0.13}, Qt::black), kSunglasses},
      {"green hand over the lower half", withRect(face, {0.0, 0.5, 1.0, 0.5}, QColor(0, 255, 0)), kHand},
      {"blue sheet over the upper half", withRect(face, {0.0, 0.0, 1.0, 0.5}, QColor(0, 0, 255)), kCover},
      {"blue sheet over everything", withRect(face, {0.0, 0.0, 1.0, 1.0}, QColor(0, 0, 255)), kCover},
  };
  for (const auto& [name, picture, expected] : pictures) {
    const std::vector<float> scores = classify(model, picture, standin::kFaceInputSize);
    ASSERT_EQ(scores.size(), 5u);
    EXPECT_EQ(best(scores), expected) << name << ": " << scores[0] << " " << scores[1] << " " << scores[2] << " "
                                      << scores[3] << " " << scores[4];
  }
}

}  // namespace
}  // namespace nnrt
