// Rules of step four that are plain functions: the tables the screens and events rely on.
#include <gtest/gtest.h>

#include "step_four/components/ekyc_step_four_account_info.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "support/qt_printers.h"

namespace {

using N = EKycStepFourNotifier;

// The rows mark the limits of the rule: a local part of 5 to 32 characters in lower case, then a
// domain with one or two dot groups. A last group of 2 or 3 letters passes, while 1 or 5 is
// refused.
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

// The length must be from 6 to 50. Upper case, digits and the signs "@", "_", "-" and "." pass,
// while a blank, an accented letter or a line break is refused. Upper case is thus allowed here
// but not in an e-mail address.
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

// Texts must match exactly. An unknown, empty, lower-case or blank-padded text falls back to 0,
// the index of "OTHER", so 0 alone does not prove that a purpose is on file.
TEST(StepFourRules, AccountPurposeIndex) {
  const std::pair<const char*, int> cases[] = {{"OTHER", 0}, {"SALARY", 1}, {"NATIONAL_PAYMENT", 2},
                                               {"INTERNATIONAL_PAYMENT", 3}, {"CASH_FLOW", 4}, {"salary", 0},
                                               {"", 0}, {"SALARY ", 0}};
  for (const auto& [uses, index] : cases) EXPECT_EQ(N::usesIndex(QString::fromLatin1(uses)), index) << uses;
}

TEST(StepFourRules, SuccessEventValues) {
  // An empty number is "esothuong". Ten digits starting with 0 count as a phone number, and the
  // other numbers here give "esodep", among them nine digits starting with 0 and ten starting with
  // 9.
  const std::pair<const char*, const char*> accounts[] = {{"", "esothuong"},
                                                          {"0912345678", "phonenumber"},
                                                          {"9912345678", "esodep"},
                                                          {"091234567", "esodep"},
                                                          {"686868686868", "esodep"}};
  for (const auto& [number, type] : accounts) EXPECT_EQ(N::accountType(QLatin1String(number)), QLatin1String(type));
  // "true" in any letter case is a customer of the bank already; nothing else is.
  for (const char* known : {"true", "TRUE", "True", "tRuE"})
    EXPECT_EQ(N::cusType(QLatin1String(known)), QStringLiteral("no")) << known;
  // The polarity is turned round: the event value says whether the customer is new, so "true"
  // gives "no". Blanks are not trimmed, and " true" therefore counts as new.
  for (const char* other : {"false", "", "1", " true", "truee", "yes"})
    EXPECT_EQ(N::cusType(QLatin1String(other)), QStringLiteral("yes")) << other;
}

// Letter case and trailing blanks count, so "rio" and "RIO " leave the referrer open. The
// notifier's isDaoEditable() follows these names when the lead of 4.2 is loaded.
TEST(StepFourRules, LockedReferrerNetworksAreExact) {
  for (const char* locked : {"Accesstrade", "RIO", "Main_Dinos"}) EXPECT_TRUE(N::isDaoLockedNetwork(QLatin1String(locked)));
  for (const char* open : {"rio", "accesstrade", "RIO ", "", "Facebook"})
    EXPECT_FALSE(N::isDaoLockedNetwork(QLatin1String(open))) << open;
}

// Zero and an empty amount both read as free. Other amounts are rounded to whole units, with a
// half going up (2.5 gives 3), and grouped in threes by blanks before the currency is added.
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
