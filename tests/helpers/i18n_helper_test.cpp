#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include "helpers/app_config.h"
#include "helpers/i18n_helper.h"

namespace {

class I18NTest : public ::testing::Test {
 protected:
  void TearDown() override { AppConfig::instance().resetForTests(); }
  void setLanguage(std::optional<QString> language) {
    AppConfig::Values v;
    v.language = language;
    AppConfig::instance().setConfig(v);
  }
};

TEST_F(I18NTest, TableHasTheTwentyThreeKeysInOrder) {
  const QStringList keys = I18NHelper::keys();
  ASSERT_EQ(keys.size(), 23);
  EXPECT_EQ(keys.first(), QStringLiteral("capture_liveness_face_center"));
  EXPECT_EQ(keys.last(), QStringLiteral("not_found"));
  for (const QString& k : keys) {
    setLanguage(QStringLiteral("vi"));
    EXPECT_FALSE(I18NHelper::getString(k).isEmpty()) << k.toStdString();
    setLanguage(QStringLiteral("en"));
    EXPECT_FALSE(I18NHelper::getString(k).isEmpty()) << k.toStdString();
  }
}

TEST_F(I18NTest, VietnameseUntilConfiguredThenFollowsTheLanguage) {
  AppConfig::instance().resetForTests();
  EXPECT_EQ(I18NHelper::getString("id_card_front"), QStringLiteral("Mặt trước giấy tờ tùy thân"));
  setLanguage(std::nullopt);
  EXPECT_EQ(I18NHelper::getString("id_card_front_desc"),
            QStringLiteral("Đưa mặt trước CMND/ CCCD của bạn lên trước camera và bấm chụp"));
  setLanguage(QStringLiteral("en"));
  EXPECT_EQ(I18NHelper::getString("not_found"), QStringLiteral("Not found"));
  setLanguage(QStringLiteral("vi"));
  EXPECT_EQ(I18NHelper::getString("not_found"), QStringLiteral("Không tồn tại"));
}

TEST_F(I18NTest, UnknownKeyOrLanguageGivesEmptyText) {
  setLanguage(QString());  // an empty language is not unset
  EXPECT_EQ(I18NHelper::getString("not_found"), QString());
  setLanguage(QStringLiteral("vi"));
  EXPECT_EQ(I18NHelper::getString("no_such_key"), QString());
}

}  // namespace
