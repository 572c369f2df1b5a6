#pragma once

#include <QString>
#include <optional>

namespace vision {

// Card check results; positions 0..25 are the card classifier's outputs in order.
enum class CardValidationClass {
  invalid_background,
  valid_front_CCCD,
  valid_back_CCCD,
  valid_front_CMND,
  valid_back_CMND,
  invalid_hand_cover_CCCD_front,
  invalid_hand_cover_CCCD_back,
  invalid_cut_edge_CCCD_front,
  invalid_cut_edge_CCCD_back,
  invalid_spotlight_CCCD_front,
  invalid_spotlight_CCCD_back,
  invalid_hand_cover_CMND_front,
  invalid_hand_cover_CMND_back,
  invalid_cut_edge_CMND_front,
  invalid_cut_edge_CMND_back,
  invalid_spotlight_CMND_front,
  invalid_spotlight_CMND_back,
  valid_front_chip,
  valid_back_chip,
  invalid_spotlight_CHIP_front,
  invalid_spotlight_CHIP_back,
  invalid_hand_cover_CHIP_front,
  invalid_hand_cover_CHIP_back,
  invalid_cut_edge_CHIP_front,
  invalid_cut_edge_CHIP_back,
  valid_PASSPORT,
  invalid_SIDE,
};

inline constexpr int kCardClassifierOutputs = 26;

// Face check results; positions 0..4 are the face classifier's outputs in order.
enum class FaceValidationClass {
  VALID,
  HAND,
  MASK,
  SUNGLASSES,
  COVER,
  NO_FACE,
  SMALL_FACE,
  BIG_FACE,
  TWO_FACE,
  NO_FACE_FRONT,
  NO_FACE_RIGHT,
  NO_FACE_LEFT,
  MISS_TRACKING_FACE,
  DEEPFAKE,
  CLOSE_EYES,
};

inline constexpr int kFaceClassifierOutputs = 5;

namespace CardValidationClassExt {
QString message(CardValidationClass value);
QString name(CardValidationClass value);
// "CardValidationClass." followed by the value's name.
QString toString(CardValidationClass value);
// The value for a classifier output index; none outside 0..25.
std::optional<CardValidationClass> fromModelIndex(int index);
}  // namespace CardValidationClassExt

namespace FaceValidationClassExt {
QString name(FaceValidationClass value);
QString enMessage(FaceValidationClass value);
QString vnMessage(FaceValidationClass value);
QString toString(FaceValidationClass value);
}  // namespace FaceValidationClassExt

}  // namespace vision
