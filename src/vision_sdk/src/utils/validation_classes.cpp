#include "utils/validation_classes.h"

#include <array>

namespace vision {

namespace {

const QString kPlaceCard = QStringLiteral("Hãy đặt thẻ bên trong khung chụp");
const QString kGlareOrCover = QStringLiteral("Tránh để thẻ bị chói sáng hoặc che khuất thông tin");

struct CardRow {
  const char* name;
  QString message;
};

const std::array<CardRow, 27>& cardTable() {
  static const std::array<CardRow, 27> table{{
      {"invalid_background", kPlaceCard},
      {"valid_front_CCCD", QStringLiteral("Mặt trước CCCD hợp lệ")},
      {"valid_back_CCCD", QStringLiteral("Mặt sau CCCD hợp lệ")},
      {"valid_front_CMND", QStringLiteral("Mặt trước CMND hợp lệ")},
      {"valid_back_CMND", QStringLiteral("Mặt sau CMND hợp lệ")},
      {"invalid_hand_cover_CCCD_front", kGlareOrCover},
      {"invalid_hand_cover_CCCD_back", kGlareOrCover},
      {"invalid_cut_edge_CCCD_front", kPlaceCard},
      {"invalid_cut_edge_CCCD_back", kPlaceCard},
      {"invalid_spotlight_CCCD_front", kGlareOrCover},
      {"invalid_spotlight_CCCD_back", kGlareOrCover},
      {"invalid_hand_cover_CMND_front", kGlareOrCover},
      {"invalid_hand_cover_CMND_back", kGlareOrCover},
      {"invalid_cut_edge_CMND_front", kPlaceCard},
      {"invalid_cut_edge_CMND_back", kPlaceCard},
      {"invalid_spotlight_CMND_front", kGlareOrCover},
      {"invalid_spotlight_CMND_back", kGlareOrCover},
      {"valid_front_chip", QStringLiteral("Mặt trước CCCD găn chíp hợp lệ")},
      {"valid_back_chip", QStringLiteral("Mặt sau CCCD găn chíp hợp lệ")},
      {"invalid_spotlight_CHIP_front", kGlareOrCover},
      {"invalid_spotlight_CHIP_back", kGlareOrCover},
      {"invalid_hand_cover_CHIP_front", kGlareOrCover},
      {"invalid_hand_cover_CHIP_back", kGlareOrCover},
      {"invalid_cut_edge_CHIP_front", kPlaceCard},
      {"invalid_cut_edge_CHIP_back", kPlaceCard},
      {"valid_PASSPORT", QStringLiteral("Hộ chiếu hợp lệ")},
      {"invalid_SIDE", QStringLiteral("Hãy sử dụng đúng mặt thẻ")},
  }};
  return table;
}

struct FaceRow {
  const char* name;
  QString en;
  QString vn;
};

const std::array<FaceRow, 15>& faceTable() {
  static const QString obstructedEn = QStringLiteral("Make sure your face is unobstructed");
  // The trailing blank is part of the product text.
  static const QString obstructedVn = QStringLiteral("Đảm bảo khuôn mặt không bị che khuất ");
  static const QString invalidEn = QStringLiteral("Invalid Face");
  static const QString invalidVn = QStringLiteral("Khuôn mặt không hợp lệ");
  static const std::array<FaceRow, 15> table{{
      {"VALID", QStringLiteral("Valid Face"), QStringLiteral("Khuôn mặt hợp lệ")},
      {"HAND", obstructedEn, obstructedVn},
      {"MASK", obstructedEn, obstructedVn},
      {"SUNGLASSES", obstructedEn, obstructedVn},
      {"COVER", obstructedEn, obstructedVn},
      {"NO_FACE", QStringLiteral("No face detected"), QStringLiteral("Không xác định được khuôn mặt")},
      {"SMALL_FACE", QStringLiteral("Please move your face closer to the oval"), QStringLiteral("Đưa mặt lại gần khung chụp")},
      {"BIG_FACE", QStringLiteral("Please move your face further from the oval"), QStringLiteral("Đưa mặt ra xa khung chụp")},
      {"TWO_FACE", QStringLiteral("Make sure there is only 1 face in the frame"),
       QStringLiteral("Đảm bảo chỉ có 1 khuôn mặt trong khung hình")},
      {"NO_FACE_FRONT", QStringLiteral("Keep your face traight"), QStringLiteral("Giữ thẳng khuôn mặt")},
      {"NO_FACE_RIGHT", QStringLiteral("Turn right"), QStringLiteral("Quay phải")},
      {"NO_FACE_LEFT", QStringLiteral("Turn left"), QStringLiteral("Quay trái")},
      {"MISS_TRACKING_FACE", QStringLiteral("Please keep your face within the oval"),
       QStringLiteral("Giữ khuôn mặt trong khung chụp")},
      {"DEEPFAKE", invalidEn, invalidVn},
      {"CLOSE_EYES", invalidEn, invalidVn},
  }};
  return table;
}

}  // namespace

namespace CardValidationClassExt {
QString message(CardValidationClass value) { return cardTable()[static_cast<size_t>(value)].message; }
QString name(CardValidationClass value) {
  return QString::fromLatin1(cardTable()[static_cast<size_t>(value)].name);
}
QString toString(CardValidationClass value) { return QStringLiteral("CardValidationClass.") + name(value); }
std::optional<CardValidationClass> fromModelIndex(int index) {
  if (index < 0 || index >= kCardClassifierOutputs) return std::nullopt;
  return static_cast<CardValidationClass>(index);
}
}  // namespace CardValidationClassExt

namespace FaceValidationClassExt {
QString name(FaceValidationClass value) {
  return QString::fromLatin1(faceTable()[static_cast<size_t>(value)].name);
}
QString enMessage(FaceValidationClass value) { return faceTable()[static_cast<size_t>(value)].en; }
QString vnMessage(FaceValidationClass value) { return faceTable()[static_cast<size_t>(value)].vn; }
QString toString(FaceValidationClass value) { return QStringLiteral("FaceValidationClass.") + name(value); }
}  // namespace FaceValidationClassExt

}  // namespace vision
