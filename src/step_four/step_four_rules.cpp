/*
 * Classifies codes and checks typed text for step four; the functions keep no customer data
 * between calls, so they can be called in any order.
 */
#include "step_four/step_four_rules.h"

#include <QRegularExpression>

int StepFourRules::usesIndex(const QString& uses) {
  // The match is exact: "SALARY" gives 1, while "salary" or an empty text gives -1 and so 0, the
  // same as "OTHER".
  const qsizetype index = kUses.indexOf(uses);
  return index < 0 ? 0 : static_cast<int>(index);
}

bool StepFourRules::isEmailValid(const QString& text) {
  // Capitals fail, and so does a four-character name part. One or two endings of 2 to 4 characters
  // may follow the domain.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9_.-]{5,32}@[a-z0-9]{2,}(\\.[a-z0-9]{2,4}){1,2}")));
  return pattern.match(text).hasMatch();
}

bool StepFourRules::isUserNameWellFormed(const QString& text) {
  static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9@_.-]{6,50}")));
  return text.size() >= 6 && pattern.match(text).hasMatch();
}

QString StepFourRules::accountType(const QString& accountNumber) {
  if (accountNumber.isEmpty()) return QStringLiteral("esothuong");
  // Only the length and first character are tested; the other nine need not be digits.
  if (accountNumber.size() == 10 && accountNumber.startsWith(QLatin1Char('0'))) return QStringLiteral("phonenumber");
  return QStringLiteral("esodep");
}

QString StepFourRules::cusType(const QString& isEtb) {
  // The back end writes the flag as text, in whatever letter case.
  return isEtb.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? QStringLiteral("no") : QStringLiteral("yes");
}

bool StepFourRules::isDaoLockedNetwork(const QString& networkName) {
  return networkName == QLatin1String("Accesstrade") || networkName == QLatin1String("RIO") ||
         networkName == QLatin1String("Main_Dinos");
}

bool StepFourRules::isUnrecognisedDaoName(const QString& name) {
  // The empty entry, together with trimmed(), makes a name of spaces alone count as unrecognised.
  static const QStringList texts = {QString(), QStringLiteral("Mã DAO không chính xác"),
                                    QStringLiteral("Mã giới thiệu không được ghi nhận trên kênh eKYC"),
                                    QStringLiteral("Mã giới thiệu không hợp lệ, vui lòng kiểm tra lại.")};
  return texts.contains(name.trimmed());
}
