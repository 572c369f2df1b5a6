// Accent folding, as the pick lists search with it.
#include <gtest/gtest.h>

#include "support/qt_printers.h"
#include "utils/vietnamese_text.h"

namespace {

TEST(VietnameseText, AccentFoldingCoversEveryVietnameseVowelAndTone) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("Hà Nội"), QStringLiteral("Ha Noi")},
      {QStringLiteral("HÀ NỘI"), QStringLiteral("HA NOI")},
      {QStringLiteral("Đà Nẵng"), QStringLiteral("Da Nang")},
      {QStringLiteral("đường Điện Biên Phủ"), QStringLiteral("duong Dien Bien Phu")},
      {QStringLiteral("aàáảãạăằắẳẵặâầấẩẫậ"), QString(18, QLatin1Char('a'))},
      {QStringLiteral("AÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬ"), QString(18, QLatin1Char('A'))},
      {QStringLiteral("eèéẻẽẹêềếểễệ"), QString(12, QLatin1Char('e'))},
      {QStringLiteral("EÈÉẺẼẸÊỀẾỂỄỆ"), QString(12, QLatin1Char('E'))},
      {QStringLiteral("iìíỉĩị"), QString(6, QLatin1Char('i'))},
      {QStringLiteral("IÌÍỈĨỊ"), QString(6, QLatin1Char('I'))},
      {QStringLiteral("oòóỏõọôồốổỗộơờớởỡợ"), QString(18, QLatin1Char('o'))},
      {QStringLiteral("OÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢ"), QString(18, QLatin1Char('O'))},
      {QStringLiteral("uùúủũụưừứửữự"), QString(12, QLatin1Char('u'))},
      {QStringLiteral("UÙÚỦŨỤƯỪỨỬỮỰ"), QString(12, QLatin1Char('U'))},
      {QStringLiteral("yỳýỷỹỵ"), QString(6, QLatin1Char('y'))},
      {QStringLiteral("YỲÝỶỸỴ"), QString(6, QLatin1Char('Y'))},
      // Not Vietnamese, or not precomposed: unchanged.
      {QStringLiteral("ç ü ñ ß 5% – 12"), QStringLiteral("ç ü ñ ß 5% – 12")},
      {QStringLiteral("Ha\u0300 No\u0323i"), QStringLiteral("Ha\u0300 No\u0323i")},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(VietnameseText::foldAccents(in), out) << in.toStdString();
}

}  // namespace
