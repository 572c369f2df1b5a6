#pragma once

#include <QWidget>

class QVBoxLayout;
class EKycStepTwoNotifier;
struct EKycAccountListModel;

// The table of special numbers of the picked length group, each with its fee, its fee before
// reduction and a "Chọn" button. Draws nothing at all while the search found nothing.
class EKycAccountList : public QWidget {
  Q_OBJECT
 public:
  explicit EKycAccountList(QWidget* parent = nullptr);

  // "#,##0" in en_US with blanks for the separators; a text that is not a number stays as is.
  static QString amountText(const QString& amount);
  static QString feeLine(const QString& fee);
  static QString originalFeeLine(const QString& feeOrigional);

  static constexpr int kHeaderHeight = 46;
  static constexpr int kRowHeight = 73;
  static constexpr int kChoiceWidth = 97;
  static constexpr qreal kRadius = 16;
  static constexpr int kSideMargin = 18;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  QWidget* makeHeader();
  QWidget* makeRow(const EKycAccountListModel& model, bool roundBottom);

  EKycStepTwoNotifier& state_;
  QVBoxLayout* column_;
};
