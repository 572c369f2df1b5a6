#pragma once

#include <QString>
#include <QWidget>

class EKycStepFourNotifier;
class QLabel;
class QVBoxLayout;

// The payment-account block of screen 4.2: account number, the special number's fee and the
// maintenance fee; in its premium form (premium card offered and chosen) the premium account
// code, perks and a link to the premium fee schedule. Redraws on every change of step four.
class EKycStepFourAccountInfo : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepFourAccountInfo(const QString& accountNumber, QWidget* parent = nullptr);

  void setAccountNumber(const QString& accountNumber);
  bool isPremiumForm() const;

  // "Miễn phí" for "0" or "", else the amount in groups of three with blanks, a blank and the
  // currency.
  static QString feeText(const QString& onlineFeeAmount, const QString& feeCurrency);

  // The "tại đây" link: the premium fee schedule (through the document viewer on Android).
  void openSupportLink();

 private:
  void rebuild();

  EKycStepFourNotifier& state_;
  QString accountNumber_;
  QVBoxLayout* column_;
};
