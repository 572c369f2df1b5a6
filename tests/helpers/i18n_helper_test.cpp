/*
 * Checks the table of screen texts and the lookup that picks a text by key and configured
 * language. The tests set the language through AppConfig and then call getString, which follows
 * the configuration of that moment. Some walk the table itself to hold its rows to common rules or
 * to compare them with the lookup; others spell out the expected texts. The configuration is
 * shared, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "support/qt_printers.h"

#include "helpers/app_config.h"
#include "helpers/i18n_helper.h"
#include "helpers/i18n_table.h"

namespace {

class I18NTest : public ::testing::Test {
 protected:
  void TearDown() override { AppConfig::instance().resetForTests(); }
  // Stores a fresh Values, so every other field becomes unset. With nullopt the configuration
  // exists but names no language, which is a different state from one never set.
  void setLanguage(std::optional<QString> language) {
    AppConfig::Values v;
    v.language = language;
    AppConfig::instance().setConfig(v);
  }
};

// Pins the count and the two ends of the order: index 22 is the last but one of the 24 keys. A row
// added to the table needs this number changed too.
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

// The texts are written once, in the table the lookup reads; here the table's own rules.
TEST_F(I18NTest, EveryRowHasAKeyOfItsOwnAndBothTextsWithTheSamePlaceholders) {
  QSet<QString> seen;
  for (const I18NEntry& row : kI18NTable) {
    const QString key = QString::fromUtf8(row.key);
    SCOPED_TRACE(row.key);
    EXPECT_FALSE(key.isEmpty());
    EXPECT_FALSE(seen.contains(key)) << "twice in the table";
    seen.insert(key);
    const QString vi = QString::fromUtf8(row.vi);
    const QString en = QString::fromUtf8(row.en);
    EXPECT_FALSE(vi.trimmed().isEmpty());
    EXPECT_FALSE(en.trimmed().isEmpty());
    // Equal to its trimmed form means that a text has no blank or line break at either end.
    EXPECT_EQ(vi, vi.trimmed());
    EXPECT_EQ(en, en.trimmed());
    // Whatever a text fills in (%1, {name}) the other language fills in too.
    static const QRegularExpression placeholder(QStringLiteral(R"(%\d+|\{\w*\})"));
    // Sorted, because the word order may differ between the languages: "%1 of %2" and "%2: %1"
    // both give %1, %2. Repeats are kept, so a text using %1 twice does not match one using it
    // once.
    auto placeholders = [](const QString& text) {
      QStringList found;
      for (auto it = placeholder.globalMatch(text); it.hasNext();) found.append(it.next().captured());
      found.sort();
      return found;
    };
    EXPECT_EQ(placeholders(vi), placeholders(en));
  }
}

// The expected texts come from the table itself, so this finds a lookup that mixes up rows,
// languages or key order, but not a changed wording.
TEST_F(I18NTest, EveryRowIsWhatTheLookupGivesInItsLanguage) {
  QStringList keys;
  for (const I18NEntry& row : kI18NTable) keys.append(QString::fromUtf8(row.key));
  EXPECT_EQ(I18NHelper::keys(), keys);
  for (const I18NEntry& row : kI18NTable) {
    setLanguage(QStringLiteral("vi"));
    EXPECT_EQ(I18NHelper::getString(QString::fromUtf8(row.key)), QString::fromUtf8(row.vi)) << row.key;
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(I18NHelper::getString(QString::fromUtf8(row.key)), QString::fromUtf8(row.en)) << row.key;
  }
}

// Texts the screens and the host scripts wait for, pinned by name so that an edit of the table
// that changes one shows here.
TEST_F(I18NTest, PinnedTextsOfTheCaptureScreens) {
  // Here the expected texts are written out, so a changed wording fails even though the table and
  // the lookup still agree with each other.
  const struct {
    const char* key;
    const char* vi;
    const char* en;
  } pinned[] = {
      {"processing_video", "Đang xử lý video", "Processing video"},
      {"id_card_front", "Mặt trước giấy tờ tùy thân", "ID Card front"},
      // One blank after "CMND/", none before it.
      {"id_card_front_desc", "Đưa mặt trước CMND/ CCCD của bạn lên trước camera và bấm chụp",
       "Please bring your ID card front side up to the camera and press capture"},
      {"please_bring_id_card_into_frame", "Vui lòng đưa CMND/ CCCD vào khung", "Please bring your ID card into the frame"},
      {"not_found", "Không tồn tại", "Not found"},
      {"capture_upload_failed", "Đã có lỗi xảy ra, vui lòng thử lại", "Something went wrong, please try again"},
  };
  for (const auto& p : pinned) {
    setLanguage(QStringLiteral("vi"));
    EXPECT_EQ(I18NHelper::getString(QString::fromUtf8(p.key)), QString::fromUtf8(p.vi)) << p.key;
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(I18NHelper::getString(QString::fromUtf8(p.key)), QString::fromUtf8(p.en)) << p.key;
  }
}

// Goes through the states in turn: no configuration, one without a language, English, then
// Vietnamese again. The last step shows that a switch also works backwards, so a text looked up
// earlier must not be kept for the next call.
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
  // The whole word has to match: "english" begins with "en" and still gives Vietnamese.
  const struct {
    std::optional<QString> language;
    const char* text;
  } cases[] = {
      {std::nullopt, "Không tồn tại"},   {QString(), "Không tồn tại"},    {QStringLiteral("vi"), "Không tồn tại"},
      {QStringLiteral("VI"), "Không tồn tại"}, {QStringLiteral("fr"), "Không tồn tại"}, {QStringLiteral("english"), "Không tồn tại"},
      {QStringLiteral("en"), "Not found"}, {QStringLiteral("EN"), "Not found"},  {QStringLiteral("En"), "Not found"},
  };
  for (const auto& c : cases) {
    // Quotes around a given language tell an empty one from an unset one in the failure message.
    SCOPED_TRACE(c.language ? "\"" + c.language->toStdString() + "\"" : std::string("unset"));
    setLanguage(c.language);
    EXPECT_EQ(I18NHelper::getString("not_found"), QString::fromUtf8(c.text));
  }
}

// An unknown key gives neither the key itself nor a text of another row, also for a language that
// falls back to Vietnamese. In Qt a null string equals an empty one, so the comparison accepts
// both.
TEST_F(I18NTest, UnknownKeyGivesEmptyText) {
  setLanguage(QStringLiteral("vi"));
  EXPECT_EQ(I18NHelper::getString("no_such_key"), QString());
  setLanguage(QStringLiteral("fr"));
  EXPECT_EQ(I18NHelper::getString("no_such_key"), QString());
}

}  // namespace
