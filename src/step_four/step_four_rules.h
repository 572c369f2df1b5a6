#pragma once

#include <QString>
#include <QStringList>

// Step four's plain rules and the texts its checks show: tables the screens, the success events
// and the tests share. The step's state object takes them as its own names.
class StepFourRules {
 public:
  // Account purposes of screen 4.1, by index.
  static inline const QStringList kUses = {QStringLiteral("OTHER"), QStringLiteral("SALARY"),
                                           QStringLiteral("NATIONAL_PAYMENT"), QStringLiteral("INTERNATIONAL_PAYMENT"),
                                           QStringLiteral("CASH_FLOW")};
  static inline const QString kPremiumCardType = QStringLiteral("GMC");
  static inline const QString kTeenCustomerType = QStringLiteral("15-18");
  static inline const QString kDaoIntroducerCode = QStringLiteral("19655");

  static inline const QString kIncompleteFourPointOne = QStringLiteral("Vui lòng nhập đầy đủ thông tin");
  static inline const QString kFourPointTwoErrors = QStringLiteral("Vui lòng kiểm tra lại thông tin đã nhập");
  static inline const QString kUserNameEmpty = QStringLiteral("Vui lòng nhập tên đăng nhập");
  static inline const QString kUserNameMalformed = QStringLiteral("Vui lòng nhập đúng định dạng và từ 6 đến 50 ký tự");
  static inline const QString kEmailEmpty = QStringLiteral("Vui lòng nhập địa chỉ email");
  static inline const QString kEmailMalformed = QStringLiteral("Địa chỉ email không hợp lệ");
  static inline const QString kCardQuestionUnanswered = QStringLiteral("Quý khách vui lòng lựa chọn mở thẻ hoặc không");
  static inline const QString kVirtualCardUnanswered =
      QStringLiteral("Quý khách vui lòng lựa chọn mở thẻ phi vật lý (Thẻ ảo) hoặc không");
  static inline const QString kAnswerEmpty = QStringLiteral("Vui lòng nhập câu trả lời");
  static inline const QString kDaoNotFound = QStringLiteral("Mã DAO Không chính xác");
  static inline const QString kLoadFailed = QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau");

  // 0..4 for the exact purpose codes of kUses, 0 for anything else.
  static int usesIndex(const QString& uses);
  static bool isEmailValid(const QString& text);
  static bool isUserNameWellFormed(const QString& text);
  // "esothuong" (no number), "phonenumber" (10 characters starting with "0"), else "esodep".
  static QString accountType(const QString& accountNumber);
  // "no" for an existing-to-bank customer ("true" in any letter case), else "yes".
  static QString cusType(const QString& isEtb);
  // Attribution networks whose referrer code the customer may not change.
  static bool isDaoLockedNetwork(const QString& networkName);
  // Referrer names that stand for "no referrer recognised" in the success events.
  static bool isUnrecognisedDaoName(const QString& name);
};
