// Rules of step four that are plain functions: the tables the screens and events rely on.
#include <gtest/gtest.h>

#include "step_four/components/ekyc_step_four_account_info.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "support/qt_printers.h"
#include "utils/amount_format.h"
#include "utils/vietnamese_text.h"

namespace {

using N = EKycStepFourNotifier;

TEST(StepFourRules, EmailAddresses) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"huong.nguyen@example.com", true},
      {"ab_c-d@mail.vn", true},
      {"abcde@xy.com.vn", true},           // two dot groups
      {"abcd@example.com", false},         // local part of 4
      {"Huong@example.com", false},        // upper case anywhere
      {"huong@Example.com", false},
      {"huong@example.co.uk.vn", false},   // three dot groups
      {"huong@e.com", false},              // one-letter label
      {"huong@example.c", false},          // suffix of 1
      {"huong@example.comvn", false},      // suffix of 5
      {"huong nguyen@example.com", false},
      {"huong@example.com\n", false},      // a line break after the end is not the end
      {"", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@example.com", true},   // 32
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@example.com", false}, // 33
  };
  for (const Case& c : cases) EXPECT_EQ(N::isEmailValid(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(StepFourRules, UserNames) {
  struct Case {
    QString text;
    bool wellFormed;
  } cases[] = {
      {QStringLiteral("huong.nguyen92"), true}, {QStringLiteral("ABC@d_e-f.g"), true},
      {QStringLiteral("abcde"), false},         {QStringLiteral("abcdef"), true},
      {QString(50, QLatin1Char('a')), true},    {QString(51, QLatin1Char('a')), false},
      {QStringLiteral("huong nguyen"), false},  {QStringLiteral("nguyễn123"), false},
      {QStringLiteral("abcdef\n"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(N::isUserNameWellFormed(c.text), c.wellFormed) << c.text.toStdString();
}

TEST(StepFourRules, AccountPurposeIndex) {
  const std::pair<const char*, int> cases[] = {{"OTHER", 0}, {"SALARY", 1}, {"NATIONAL_PAYMENT", 2},
                                               {"INTERNATIONAL_PAYMENT", 3}, {"CASH_FLOW", 4}, {"salary", 0},
                                               {"", 0}, {"SALARY ", 0}};
  for (const auto& [uses, index] : cases) EXPECT_EQ(N::usesIndex(QString::fromLatin1(uses)), index) << uses;
}

TEST(StepFourRules, SuccessEventValues) {
  const std::pair<const char*, const char*> accounts[] = {{"", "esothuong"},
                                                          {"0912345678", "phonenumber"},
                                                          {"9912345678", "esodep"},
                                                          {"091234567", "esodep"},
                                                          {"686868686868", "esodep"}};
  for (const auto& [number, type] : accounts) EXPECT_EQ(N::accountType(QLatin1String(number)), QLatin1String(type));
  // "true" in any letter case is a customer of the bank already; nothing else is.
  for (const char* known : {"true", "TRUE", "True", "tRuE"})
    EXPECT_EQ(N::cusType(QLatin1String(known)), QStringLiteral("no")) << known;
  for (const char* other : {"false", "", "1", " true", "truee", "yes"})
    EXPECT_EQ(N::cusType(QLatin1String(other)), QStringLiteral("yes")) << other;
}

TEST(StepFourRules, LockedReferrerNetworksAreExact) {
  for (const char* locked : {"Accesstrade", "RIO", "Main_Dinos"}) EXPECT_TRUE(N::isDaoLockedNetwork(QLatin1String(locked)));
  for (const char* open : {"rio", "accesstrade", "RIO ", "", "Facebook"})
    EXPECT_FALSE(N::isDaoLockedNetwork(QLatin1String(open))) << open;
}

TEST(StepFourRules, AccentFoldingCoversEveryVietnameseVowelAndTone) {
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

TEST(StepFourRules, AmountsInGroupsOfThreeWithBlanks) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "0"},           {"999", "999"},           {"1000", "1 000"},          {"1100000", "1 100 000"},
      {"1234567.5", "1 234 568"}, {" 50000 ", "50 000"}, {"-1500", "-1 500"},     {"abc", "abc"},
      {"", ""},             {"1e3", "1 000"},
      // A half rounds away from zero, as the pattern does.
      {"2.5", "3"},         {"3.5", "4"},             {"0.5", "1"},               {"-2.5", "-3"},
      {"1000.5", "1 001"},  {"2.4999", "2"},          {"-0.4", "0"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(AmountFormat::withBlanks(QLatin1String(in)), QLatin1String(out)) << in;
}

TEST(StepFourRules, SpecialNumberFeeLine) {
  EXPECT_EQ(EKycStepFourAccountInfo::feeText(QStringLiteral("0"), QStringLiteral("VND")), QStringLiteral("Miễn phí"));
  EXPECT_EQ(EKycStepFourAccountInfo::feeText(QString(), QStringLiteral("VND")), QStringLiteral("Miễn phí"));
  EXPECT_EQ(EKycStepFourAccountInfo::feeText(QStringLiteral("1100000"), QStringLiteral("VND")),
            QStringLiteral("1 100 000 VND"));
  EXPECT_EQ(EKycStepFourAccountInfo::feeText(QStringLiteral("2500000.6"), QStringLiteral("USD")),
            QStringLiteral("2 500 001 USD"));
  EXPECT_EQ(EKycStepFourAccountInfo::feeText(QStringLiteral("2.5"), QStringLiteral("VND")), QStringLiteral("3 VND"));
}

}  // namespace
