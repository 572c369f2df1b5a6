#include <gtest/gtest.h>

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
