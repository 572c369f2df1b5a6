/*
 * Checks that a family name and an optional weight lead to the expected font weight, at the asked
 * size and in the packaged face.
 */
#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/fonts.h"

namespace {

struct FontCase {
  const char* family;
  std::optional<QFont::Weight> asked;
  QFont::Weight expected;
};

class FontFamilies : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontFamilies, FamilyDecidesTheFaceAWeightOnlyMakesItHeavier) {
  const FontCase c = GetParam();
  const QFont f = Fonts::font(QString::fromLatin1(c.family), 14, c.asked);
  EXPECT_EQ(f.weight(), c.expected);
  EXPECT_EQ(f.pixelSize(), 14);
  // QFontInfo describes the font actually matched, whereas QFont only repeats the request and
  // would hide a fallback.
  EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Roboto")) << "the packaged face, not a system fallback";
}

// The heavier of family and asked weight wins: medium asked for Normal stays Medium, but asked for
// Bold becomes Bold. An unknown family gives Normal.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontFamilies,
    ::testing::Values(FontCase{"svn_gilroy", std::nullopt, QFont::Normal},
                      FontCase{"svn_gilroy_medium", std::nullopt, QFont::Medium},
                      FontCase{"svn_gilroy_medium", QFont::Normal, QFont::Medium},
                      FontCase{"svn_gilroy_medium", QFont::Bold, QFont::Bold},
                      FontCase{"svn_gilroy_semibold", std::nullopt, QFont::Bold},
                      FontCase{"svn_gilroy_bold", QFont::Light, QFont::Bold},
                      FontCase{"unknown_family", std::nullopt, QFont::Normal}));

}  // namespace
