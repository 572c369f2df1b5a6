#include <gtest/gtest.h>

#include "utils/sdk_config.h"
#include "utils/validation_classes.h"

using namespace vision;

TEST(CardMessages, SharedTextsAndModelOrder) {
  using C = CardValidationClass;
  const QString place = QStringLiteral("Hãy đặt thẻ bên trong khung chụp");
  const QString glare = QStringLiteral("Tránh để thẻ bị chói sáng hoặc che khuất thông tin");
  for (C c : {C::invalid_cut_edge_CCCD_front, C::invalid_cut_edge_CCCD_back, C::invalid_cut_edge_CMND_front,
              C::invalid_cut_edge_CMND_back, C::invalid_cut_edge_CHIP_front, C::invalid_cut_edge_CHIP_back})
    EXPECT_EQ(CardValidationClassExt::message(c), place);
  for (C c : {C::invalid_hand_cover_CCCD_front, C::invalid_hand_cover_CCCD_back, C::invalid_hand_cover_CMND_front,
              C::invalid_hand_cover_CMND_back, C::invalid_hand_cover_CHIP_front, C::invalid_hand_cover_CHIP_back,
              C::invalid_spotlight_CCCD_front, C::invalid_spotlight_CCCD_back, C::invalid_spotlight_CMND_front,
              C::invalid_spotlight_CMND_back, C::invalid_spotlight_CHIP_front, C::invalid_spotlight_CHIP_back})
    EXPECT_EQ(CardValidationClassExt::message(c), glare);
  EXPECT_EQ(CardValidationClassExt::message(C::invalid_background), place);
  EXPECT_EQ(CardValidationClassExt::fromModelIndex(25), C::valid_PASSPORT);
  EXPECT_EQ(CardValidationClassExt::message(C::valid_PASSPORT), QStringLiteral("Hộ chiếu hợp lệ"));
  EXPECT_EQ(CardValidationClassExt::message(C::invalid_SIDE), QStringLiteral("Hãy sử dụng đúng mặt thẻ"));
  EXPECT_EQ(CardValidationClassExt::message(C::valid_front_chip), QStringLiteral("Mặt trước CCCD găn chíp hợp lệ"));
  for (int i = 0; i < 26; ++i) EXPECT_NE(CardValidationClassExt::fromModelIndex(i), C::invalid_SIDE);
  EXPECT_FALSE(CardValidationClassExt::fromModelIndex(26));
  EXPECT_FALSE(CardValidationClassExt::fromModelIndex(-1));
  EXPECT_EQ(CardValidationClassExt::toString(C::valid_back_CMND), QStringLiteral("CardValidationClass.valid_back_CMND"));
}

TEST(FaceMessages, SharedTextsAndNames) {
  using F = FaceValidationClass;
  for (F f : {F::MASK, F::SUNGLASSES, F::COVER}) {
    EXPECT_EQ(FaceValidationClassExt::enMessage(f), FaceValidationClassExt::enMessage(F::HAND));
    EXPECT_EQ(FaceValidationClassExt::vnMessage(f), FaceValidationClassExt::vnMessage(F::HAND));
  }
  EXPECT_EQ(FaceValidationClassExt::vnMessage(F::HAND), QStringLiteral("Đảm bảo khuôn mặt không bị che khuất "));
  EXPECT_EQ(FaceValidationClassExt::enMessage(F::DEEPFAKE), FaceValidationClassExt::enMessage(F::CLOSE_EYES));
  EXPECT_EQ(FaceValidationClassExt::vnMessage(F::DEEPFAKE), QStringLiteral("Khuôn mặt không hợp lệ"));
  EXPECT_EQ(FaceValidationClassExt::enMessage(F::NO_FACE_FRONT), QStringLiteral("Keep your face traight"));
  EXPECT_EQ(FaceValidationClassExt::vnMessage(F::TWO_FACE), QStringLiteral("Đảm bảo chỉ có 1 khuôn mặt trong khung hình"));
  const char* names[] = {"VALID",   "HAND",          "MASK",          "SUNGLASSES",   "COVER",
                         "NO_FACE", "SMALL_FACE",    "BIG_FACE",      "TWO_FACE",     "NO_FACE_FRONT",
                         "NO_FACE_RIGHT", "NO_FACE_LEFT", "MISS_TRACKING_FACE", "DEEPFAKE", "CLOSE_EYES"};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(FaceValidationClassExt::name(F(i)), QLatin1String(names[i]));
  EXPECT_EQ(FaceValidationClassExt::toString(F::SMALL_FACE), QStringLiteral("FaceValidationClass.SMALL_FACE"));
}

TEST(FaceMessages, EveryValueHasItsThreeTexts) {
  using F = FaceValidationClass;
  struct Row {
    F value;
    const char* name;
    QString en, vn;
  };
  const QString obstructedEn = QStringLiteral("Make sure your face is unobstructed");
  const QString obstructedVn = QStringLiteral("Đảm bảo khuôn mặt không bị che khuất ");
  const Row rows[] = {
      {F::VALID, "VALID", QStringLiteral("Valid Face"), QStringLiteral("Khuôn mặt hợp lệ")},
      {F::HAND, "HAND", obstructedEn, obstructedVn},
      {F::MASK, "MASK", obstructedEn, obstructedVn},
      {F::SUNGLASSES, "SUNGLASSES", obstructedEn, obstructedVn},
      {F::COVER, "COVER", obstructedEn, obstructedVn},
      {F::NO_FACE, "NO_FACE", QStringLiteral("No face detected"), QStringLiteral("Không xác định được khuôn mặt")},
      {F::SMALL_FACE, "SMALL_FACE", QStringLiteral("Please move your face closer to the oval"),
       QStringLiteral("Đưa mặt lại gần khung chụp")},
      {F::BIG_FACE, "BIG_FACE", QStringLiteral("Please move your face further from the oval"),
       QStringLiteral("Đưa mặt ra xa khung chụp")},
      {F::TWO_FACE, "TWO_FACE", QStringLiteral("Make sure there is only 1 face in the frame"),
       QStringLiteral("Đảm bảo chỉ có 1 khuôn mặt trong khung hình")},
      {F::NO_FACE_FRONT, "NO_FACE_FRONT", QStringLiteral("Keep your face traight"), QStringLiteral("Giữ thẳng khuôn mặt")},
      {F::NO_FACE_RIGHT, "NO_FACE_RIGHT", QStringLiteral("Turn right"), QStringLiteral("Quay phải")},
      {F::NO_FACE_LEFT, "NO_FACE_LEFT", QStringLiteral("Turn left"), QStringLiteral("Quay trái")},
      {F::MISS_TRACKING_FACE, "MISS_TRACKING_FACE", QStringLiteral("Please keep your face within the oval"),
       QStringLiteral("Giữ khuôn mặt trong khung chụp")},
      {F::DEEPFAKE, "DEEPFAKE", QStringLiteral("Invalid Face"), QStringLiteral("Khuôn mặt không hợp lệ")},
      {F::CLOSE_EYES, "CLOSE_EYES", QStringLiteral("Invalid Face"), QStringLiteral("Khuôn mặt không hợp lệ")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FaceValidationClassExt::name(r.value), QLatin1String(r.name));
    EXPECT_EQ(FaceValidationClassExt::enMessage(r.value), r.en);
    EXPECT_EQ(FaceValidationClassExt::vnMessage(r.value), r.vn);
    EXPECT_EQ(FaceValidationClassExt::toString(r.value), QStringLiteral("FaceValidationClass.") + QLatin1String(r.name));
  }
}

TEST(EnumerationTexts, EnumerationNameAPointAndTheValueName) {
  EXPECT_EQ(toString(ValidationStep::CARDFRONT), QStringLiteral("ValidationStep.CARDFRONT"));
  EXPECT_EQ(toString(ValidationStep::CARDBACK), QStringLiteral("ValidationStep.CARDBACK"));
  EXPECT_EQ(CardValidationClassExt::toString(CardValidationClass::valid_PASSPORT),
            QStringLiteral("CardValidationClass.valid_PASSPORT"));
  EXPECT_EQ(CardValidationClassExt::toString(CardValidationClass::invalid_SIDE),
            QStringLiteral("CardValidationClass.invalid_SIDE"));
}
