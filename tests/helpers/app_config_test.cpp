/*
 * Covers what the configuration store keeps from a message and what it writes to the log. A test
 * fills a Values, passes it to setConfig, then reads either a getter or the single log entry that
 * the call produced. The store is one shared instance, so the fixture resets it after each test; a
 * LogCapture has to be alive before setConfig is called to see its block. The last test does the
 * same kind of check on AppData, a separate shared store of values by key.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include "helpers/app_config.h"
#include "helpers/app_data.h"
#include "platform/base/settings.h"
#include "support/log_capture.h"

namespace {

class AppConfigStore : public ::testing::Test {
 protected:
  void TearDown() override { AppConfig::instance().resetForTests(); }
};

TEST_F(AppConfigStore, LogoRule) {
  const QString fallback = ModuleSettings::current().defaultLogoUrl;
  const std::pair<std::optional<QString>, QString> cases[] = {
      {QStringLiteral("https://cdn.example/logo.png"), QStringLiteral("https://cdn.example/logo.png")},
      {QStringLiteral("http://x/l.png"), QStringLiteral("http://x/l.png")},
      {QStringLiteral("HTTP://x/l.png"), fallback},
      {QStringLiteral("logo.png"), fallback},
      {QString(), fallback},
      {std::nullopt, fallback}};
  for (const auto& [given, stored] : cases) {
    AppConfig::Values v;
    v.logo = given;
    AppConfig::instance().setConfig(v);
    EXPECT_EQ(AppConfig::instance().logo(), stored) << given.value_or("<unset>").toStdString();
  }
}

// A field left unset is still listed, as null, and the ratio is written as a real number, so 3
// becomes 3.0. The block closes with a line break and four blanks after its last field.
TEST_F(AppConfigStore, SetConfigBlockListsFieldsButNeverTheDravikCredentials) {
  AppConfig::Values v;
  v.partnerCode = QStringLiteral("P1");
  v.logoRatio = 3;
  v.dravikUrl = QStringLiteral("https://dravik.example/");
  v.dravikTokenKey = QStringLiteral("secret-token-key");
  v.dravikXCsrfToken = QStringLiteral("secret-csrf");
  LogCapture log;
  AppConfig::instance().setConfig(v);
  ASSERT_EQ(log.entries().size(), 1);
  const QString block = log.entries().first();
  EXPECT_TRUE(block.startsWith(QStringLiteral("SET-CONFIG\n    _logo = ")));
  EXPECT_TRUE(block.contains(QStringLiteral("\n    _partnerCode = P1;\n")));
  EXPECT_TRUE(block.contains(QStringLiteral("\n    _logoRatio = 3.0;\n")));
  EXPECT_TRUE(block.contains(QStringLiteral("\n    _color = null;\n")));
  EXPECT_TRUE(block.endsWith(QStringLiteral("_adjustCreativeName = null;\n    ")));
  // Both credential values contain this word, so one search covers the two of them; the name of
  // the token key must be absent as well.
  EXPECT_FALSE(block.contains(QStringLiteral("secret")));
  EXPECT_FALSE(block.contains(QStringLiteral("_dravikTokenKey")));

  // Drops the setConfig block, so that the comparison below sees only the entry of
  // setConfigDravik, which lists the address alone.
  log.clear();
  AppConfig::instance().setConfigDravik(QStringLiteral("https://d2/"), QStringLiteral("secret-a"), QStringLiteral("secret-b"));
  EXPECT_EQ(log.entries(), QStringList{"SET-CONFIG\n    _dravikUrl = https://d2/;\n    "});
  // The token key is missing from the log but is stored all the same.
  EXPECT_EQ(AppConfig::instance().dravikTokenKey(), QStringLiteral("secret-a"));
}

// Compares the whole text, so a field that is added, moved or renamed in the block shows here. The
// order is that of the block, not of the assignments: _env comes after _language. The two
// credentials are set as well and must leave no line.
TEST_F(AppConfigStore, SetConfigBlockHasEveryLineInItsOrder) {
  AppConfig::Values v;
  v.logo = QStringLiteral("https://l/x.png");
  v.color = QStringLiteral("#0A7E3D");
  v.deviceType = QStringLiteral("ios");
  v.partnerCode = QStringLiteral("P");
  v.referralCode = QStringLiteral("R");
  v.campaignId = QStringLiteral("C");
  v.logoRatio = 3.9;
  v.env = QStringLiteral("dev");
  v.dravikUrl = QStringLiteral("https://d/");
  v.dravikTokenKey = QStringLiteral("tk");
  v.dravikXCsrfToken = QStringLiteral("cs");
  v.faceIdType = QStringLiteral("F");
  v.liveness_type = QStringLiteral("OPEN_CARD");
  v.language = QStringLiteral("en");
  v.adjustAdid = QStringLiteral("a1");
  v.adjustNetworkName = QStringLiteral("a2");
  v.adjustCampaignName = QStringLiteral("a3");
  v.adjustTrackerName = QStringLiteral("a4");
  v.adjustAdgroupName = QStringLiteral("a5");
  v.adjustCreativeName = QStringLiteral("a6");
  LogCapture log;
  AppConfig::instance().setConfig(v);
  EXPECT_EQ(log.entries(), QStringList{QStringLiteral(
                               "SET-CONFIG\n"
                               "    _logo = https://l/x.png;\n"
                               "    _color = #0A7E3D;\n"
                               "    _deviceType = ios;\n"
                               "    _partnerCode = P;\n"
                               "    _referralCode = R;\n"
                               "    _campaignId = C;\n"
                               "    _logoRatio = 3.9;\n"
                               "    _dravikUrl = https://d/;\n"
                               "    _faceIdType = F;\n"
                               "    _liveness_type = OPEN_CARD;\n"
                               "    _language = en;\n"
                               "    _env = dev;\n"
                               "    _adjustAdid = a1;\n"
                               "    _adjustNetworkName = a2;\n"
                               "    _adjustCampaignName = a3;\n"
                               "    _adjustTrackerName = a4;\n"
                               "    _adjustAdgroupName = a5;\n"
                               "    _adjustCreativeName = a6;\n"
                               "    ")});
}

// A value holding a NUL or a line break stays on its own line, escaped; no line after it is lost.
TEST_F(AppConfigStore, SetConfigBlockKeepsEveryLineWhateverTheValues) {
  AppConfig::Values v;
  v.color = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
  // This value imitates a line of the block. Written raw, it would add a second _env line and push
  // every later field down by one.
  v.referralCode = QStringLiteral("R\n    _env = prod;");
  v.adjustCreativeName = QStringLiteral("last");
  LogCapture log;
  AppConfig::instance().setConfig(v);
  ASSERT_EQ(log.entries().size(), 1);
  const QStringList lines = log.entries().first().split(QLatin1Char('\n'));
  // One heading, 18 fields and the closing line of four blanks make 20. A field's index is
  // therefore its place in the block counted from 1: the colour is 2, the referral code 5 and the
  // last field 18.
  ASSERT_EQ(lines.size(), 20);
  EXPECT_EQ(lines[2], QStringLiteral("    _color = a\\u0000b;"));
  // The line break shows as a backslash and an n. Of the two semicolons the first belongs to the
  // value and the second ends the field.
  EXPECT_EQ(lines[5], QStringLiteral("    _referralCode = R\\n    _env = prod;;"));
  EXPECT_EQ(lines[18], QStringLiteral("    _adjustCreativeName = last;"));
}

TEST_F(AppConfigStore, LogoRatioIsLoggedAsItsShortestRealText) {
  // A whole number keeps one decimal, so 100 gives 100.0. Others get the fewest digits that read
  // back as the same double: 0.1 stays 0.1, while a third needs sixteen digits.
  const std::pair<double, const char*> cases[] = {{3, "3.0"},   {2.5, "2.5"},     {3.9, "3.9"},   {0.1, "0.1"},
                                                  {-2, "-2.0"}, {100, "100.0"}, {1.0 / 3, "0.3333333333333333"}};
  for (const auto& [ratio, text] : cases) {
    AppConfig::Values v;
    v.logoRatio = ratio;
    LogCapture log;
    AppConfig::instance().setConfig(v);
    ASSERT_EQ(log.entries().size(), 1);
    EXPECT_TRUE(log.entries().first().contains(QStringLiteral("\n    _logoRatio = ") + QLatin1String(text) +
                                               QStringLiteral(";\n")))
        << text << " in " << log.entries().first().toStdString();
  }
}

// setConfig replaces the whole configuration instead of merging into it, so values stored earlier
// by setConfigDravik are gone after a message without them.
TEST_F(AppConfigStore, NewMessageClearsWhatItDoesNotCarry) {
  AppConfig::instance().setConfigDravik(QStringLiteral("https://d/"), QStringLiteral("k"), QStringLiteral("c"));
  AppConfig::instance().setConfig(AppConfig::Values{});
  EXPECT_FALSE(AppConfig::instance().dravikUrl().has_value());
  EXPECT_FALSE(AppConfig::instance().dravikTokenKey().has_value());
}

// A second setValue under the same key overwrites the first. The store is cleared at both ends
// because it is shared with whatever test runs before or after in the same process.
TEST(AppDataStore, JwtAbsentUntilStored) {
  AppData::instance().clearForTests();
  EXPECT_FALSE(AppData::instance().getValue<QString>("JWT").has_value());
  AppData::instance().setValue("JWT", QStringLiteral("t1"));
  AppData::instance().setValue("JWT", QStringLiteral("t2"));
  EXPECT_EQ(AppData::instance().getValue<QString>("JWT"), QStringLiteral("t2"));
  AppData::instance().clearForTests();
}

}  // namespace
