#include "runtime/standin_models.h"

#include "runtime/model_builder.h"

namespace nnrt::standin {

namespace f = format;

namespace {
// Softness of the card decision: squared distance (in 0..1 colour units) per unit of score.
constexpr float kCardTemperature = 0.01f;
// Score units per 0..255 colour level in the face rules.
constexpr float kFaceScale = 1.0f / 8.0f;
constexpr float kAbsentClassScore = -1000.0f;
}  // namespace

const std::vector<CardPrototype>& cardPrototypes() {
  static const std::vector<CardPrototype> table = {
      {0, 20, 20, 20, "dark: no card, only background"},
      {1, 200, 40, 40, "red: front of the citizen card"},
      {2, 40, 60, 200, "blue: back of the citizen card"},
      {3, 60, 180, 190, "teal: front of the older card"},
      {5, 220, 150, 110, "skin: card covered by a hand"},
      {7, 128, 128, 128, "grey: card with an edge cut off"},
      {9, 230, 220, 60, "yellow: glare on the citizen card front"},
      {10, 245, 245, 245, "white: glare on the citizen card back"},
      {17, 40, 170, 70, "green: front of the chip card"},
      {18, 170, 60, 180, "purple: back of the chip card"},
      {25, 110, 60, 30, "brown: passport page"},
  };
  return table;
}

std::vector<uint8_t> cardModel() {
  ModelBuilder b;
  b.setDescription("stand-in card classifier: nearest reference colour of the mean colour");
  const int image = b.addInput("image", {1, kCardInputSize, kCardInputSize, 3});
  const int axes = b.addIntConstant("axes", {2}, {1, 2});
  OpParams mean;
  mean.keepDims = true;
  const int colour = b.addOperator(f::kMean, {image, axes}, {1, 1, 1, 3}, mean, "mean_colour");

  // Nearest prototype p to the mean colour m is the largest 2 p.m - |p|^2 (|m|^2 is common to all).
  std::vector<float> weights(kCardClasses * 3, 0.0f);
  std::vector<float> bias(kCardClasses, kAbsentClassScore);
  for (const CardPrototype& p : cardPrototypes()) {
    const float c[3] = {p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f};
    float norm = 0.0f;
    for (int k = 0; k < 3; ++k) {
      weights[static_cast<size_t>(p.classIndex * 3 + k)] = 2.0f * c[k] / 255.0f / kCardTemperature;
      norm += c[k] * c[k];
    }
    bias[static_cast<size_t>(p.classIndex)] = -norm / kCardTemperature;
  }
  const int w = b.addConstant("weights", {kCardClasses, 3}, weights);
  const int bi = b.addConstant("bias", {kCardClasses}, bias);
  const int scores = b.addOperator(f::kFullyConnected, {colour, w, bi}, {1, kCardClasses}, {}, "logits");
  OpParams softmax;
  softmax.beta = 1.0f;
  b.markOutput(b.addOperator(f::kSoftmax, {scores}, {1, kCardClasses}, softmax, "scores"));
  return b.bytes();
}

std::vector<uint8_t> faceModel() {
  ModelBuilder b;
  b.setDescription("stand-in face occlusion classifier: colours of four horizontal bands");
  const int image = b.addInput("image", {1, kFaceInputSize, kFaceInputSize, 3});
  OpParams pool;
  pool.padding = f::kPaddingValid;
  pool.filterH = pool.strideH = kFaceInputSize / 4;
  pool.filterW = pool.strideW = kFaceInputSize;
  const int bands = b.addOperator(f::kAveragePool2D, {image}, {1, 4, 1, 3}, pool, "band_colours");

  // Features: band (0 forehead, 1 eyes, 2 nose, 3 mouth and chin) x channel (R, G, B), 0..255.
  std::vector<float> weights(kFaceClasses * 12, 0.0f);
  std::vector<float> bias(kFaceClasses, 0.0f);
  auto w = [&](int cls, int band, int channel) -> float& {
    return weights[static_cast<size_t>(cls * 12 + band * 3 + channel)];
  };
  // "Hue excess" of a channel over the other two in the given bands, averaged over the bands.
  auto addExcess = [&](int cls, std::initializer_list<int> bandList, int channel, float sign) {
    const float share = sign / static_cast<float>(bandList.size());
    for (int band : bandList)
      for (int c = 0; c < 3; ++c) w(cls, band, c) += share * (c == channel ? 1.0f : -0.5f);
  };
  auto addBrightness = [&](int cls, std::initializer_list<int> bandList, float factor) {
    const float share = factor / static_cast<float>(bandList.size()) / 3.0f;
    for (int band : bandList)
      for (int c = 0; c < 3; ++c) w(cls, band, c) += share;
  };
  // HAND: the lower half is green.
  addExcess(1, {2, 3}, 1, 1.0f);
  bias[1] = -80.0f;
  // MASK: the lower half is blue, the upper half is not.
  addExcess(2, {2, 3}, 2, 1.0f);
  addExcess(2, {0, 1}, 2, -1.0f);
  bias[2] = -80.0f;
  // SUNGLASSES: the eye band is much darker than the lower half.
  addBrightness(3, {2, 3}, 3.0f);
  addBrightness(3, {1}, -4.0f);
  bias[3] = -60.0f;
  // COVER: the upper half is blue.
  addExcess(4, {0, 1}, 2, 1.0f);
  bias[4] = -80.0f;
  for (float& v : weights) v *= kFaceScale;
  for (float& v : bias) v *= kFaceScale;

  const int flat = b.addConstant("weights", {kFaceClasses, 12}, weights);
  const int bi = b.addConstant("bias", {kFaceClasses}, bias);
  const int scores = b.addOperator(f::kFullyConnected, {bands, flat, bi}, {1, kFaceClasses}, {}, "logits");
  OpParams softmax;
  softmax.beta = 1.0f;
  b.markOutput(b.addOperator(f::kSoftmax, {scores}, {1, kFaceClasses}, softmax, "scores"));
  return b.bytes();
}

}  // namespace nnrt::standin
