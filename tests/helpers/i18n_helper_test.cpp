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

TEST_F(I18NTest, TableHasTheTwentyFourKeysInOrder) {
  const QStringList keys = I18NHelper::keys();
  ASSERT_EQ(keys.size(), 24);
  EXPECT_EQ(keys.first(), QStringLiteral("capture_liveness_face_center"));
  EXPECT_EQ(keys[22], QStringLiteral("not_found"));
  EXPECT_EQ(keys.last(), QStringLiteral("capture_upload_failed"));
  for (const QString& k : keys) {
    setLanguage(QStringLiteral("vi"));
    EXPECT_FALSE(I18NHelper::getString(k).isEmpty()) << k.toStdString();
    setLanguage(QStringLiteral("en"));
    EXPECT_FALSE(I18NHelper::getString(k).isEmpty()) << k.toStdString();
  }
}

struct TextRow {
  const char* key;
  const char* vi;
  const char* en;
};

// Every text exactly, blanks included ("CMND/ CCCD").
const TextRow kTexts[] = {
    {"capture_liveness_face_center", "Vui lòng để chính giữa khuôn mặt", "Please keep your face inside the frame"},
    {"capture_liveness_turn_face_left", "Vui lòng quay mặt sang trái", "Please turn your face to the left"},
    {"capture_liveness_turn_face_right", "Vui lòng quay mặt sang phải", "Please turn your face to the right"},
    {"capture_liveness_keep_face_still", "Vui lòng giữ nguyên khuôn mặt", "Please keep your face still"},
    {"please_move_your_face_to_the_center", "Vui lòng đưa mặt vào khung hình", "Please move your face into the frame"},
    {"preparing_to_record", "Đang chuẩn bị quay", "Preparing to record"},
    {"capture_liveness_take_off_mask", "Vui lòng bỏ khẩu trang", "Please take off your mask"},
    {"capture_liveness_face_covered", "Khuôn mặt đang bị che", "Your face is covered"},
    {"capture_liveness_take_off_sunglasses", "Vui lòng bỏ kính", "Please take off your sunglasses"},
    {"capture_liveness_low_quality", "Môi trường không đủ chất lượng quay video", "The environment is not enough to record video"},
    {"capture_liveness_two_face", "Xuất hiện nhiều khuôn mặt trong hình", "There are more than two faces in the frame"},
    {"capture_liveness_move_face_closer", "Vui lòng tiến sát mặt vào khung hình", "Please move your face closer to the frame"},
    {"capture_liveness_click_button_record", "Vui lòng ấn nút quay", "Please click the button to record"},
    {"capture_liveness_put_face_into_frame", "Vui lòng đưa khuôn mặt vào khung hình", "Please put your face into the frame"},
    {"processing_video", "Đang xử lý video", "Processing video"},
    {"id_card_front", "Mặt trước giấy tờ tùy thân", "ID Card front"},
    {"id_card_back", "Mặt sau giấy tờ tùy thân", "ID Card back"},
    {"id_card_front_desc", "Đưa mặt trước CMND/ CCCD của bạn lên trước camera và bấm chụp", "Please bring your ID card front side up to the camera and press capture"},
    {"id_card_back_desc", "Đưa mặt sau CMND/ CCCD của bạn lên trước camera và bấm chụp", "Please bring your ID card back side up to the camera and press capture"},
    {"please_bring_id_card_into_frame", "Vui lòng đưa CMND/ CCCD vào khung", "Please bring your ID card into the frame"},
    {"avoid_to_cover_id_card", "Tránh để giấy tờ bị chói sáng hoặc che khuất thông tin", "Avoid to cover your ID card"},
    {"please_use_correct_side_of_id_card", "Vui lòng sử dụng mặt giấy tờ tùy thân", "Please use the correct side of your ID card"},
    {"not_found", "Không tồn tại", "Not found"},
    {"capture_upload_failed", "Đã có lỗi xảy ra, vui lòng thử lại", "Something went wrong, please try again"},
};

TEST_F(I18NTest, EveryKeyGivesItsExactTextInBothLanguages) {
  QStringList keys;
  for (const TextRow& row : kTexts) keys.append(QString::fromUtf8(row.key));
  EXPECT_EQ(I18NHelper::keys(), keys);
  for (const TextRow& row : kTexts) {
    setLanguage(QStringLiteral("vi"));
    EXPECT_EQ(I18NHelper::getString(QString::fromUtf8(row.key)), QString::fromUtf8(row.vi)) << row.key;
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(I18NHelper::getString(QString::fromUtf8(row.key)), QString::fromUtf8(row.en)) << row.key;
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

// Whatever the host sends as the language, every key has a text: "en" in any letter case is
// English, anything else (empty, another language) Vietnamese.
TEST_F(I18NTest, EnglishInAnyLetterCaseAndVietnameseForEveryOtherLanguage) {
  const struct {
    std::optional<QString> language;
    const char* text;
  } cases[] = {
      {std::nullopt, "Không tồn tại"},   {QString(), "Không tồn tại"},    {QStringLiteral("vi"), "Không tồn tại"},
      {QStringLiteral("VI"), "Không tồn tại"}, {QStringLiteral("fr"), "Không tồn tại"}, {QStringLiteral("english"), "Không tồn tại"},
      {QStringLiteral("en"), "Not found"}, {QStringLiteral("EN"), "Not found"},  {QStringLiteral("En"), "Not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language ? "\"" + c.language->toStdString() + "\"" : std::string("unset"));
    setLanguage(c.language);
    EXPECT_EQ(I18NHelper::getString("not_found"), QString::fromUtf8(c.text));
  }
}

TEST_F(I18NTest, UnknownKeyGivesEmptyText) {
  setLanguage(QStringLiteral("vi"));
  EXPECT_EQ(I18NHelper::getString("no_such_key"), QString());
  setLanguage(QStringLiteral("fr"));
  EXPECT_EQ(I18NHelper::getString("no_such_key"), QString());
}

}  // namespace
