#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-ins for the bank's trained classifiers, until the trained models are supplied: tiny
// models with fixed weights that decide by colour, so that drawn test pictures get known classes.
// The rules are described in docs/vision_runtime.md.
namespace nnrt::standin {

inline constexpr char kFaceModelFile[] = "Faceliveness_mobilenetv2_0.25_mymodel_3_train_01042022_export_01042022.tflite";
inline constexpr char kCardModelFile[] = "cardliveness_mymodel_12_mobilenetv2_26classes_finger_spotlight_04042022_1553.tflite";

inline constexpr int kFaceInputSize = 128;
inline constexpr int kCardInputSize = 224;
inline constexpr int kFaceClasses = 5;
inline constexpr int kCardClasses = 26;

struct CardPrototype {
  int classIndex;
  uint8_t red, green, blue;
  const char* meaning;
};

// Card classes that have a reference colour; the picture's mean colour picks the nearest.
const std::vector<CardPrototype>& cardPrototypes();

// Input [1,224,224,3] of 0..255 RGB; MEAN over the picture, FULLY_CONNECTED, SOFTMAX: 26 scores.
std::vector<uint8_t> cardModel();
// Input [1,128,128,3] of 0..255 RGB; AVERAGE_POOL into four horizontal bands, FULLY_CONNECTED,
// SOFTMAX: 5 scores (valid, hand, mask, sunglasses, cover).
std::vector<uint8_t> faceModel();

}  // namespace nnrt::standin
