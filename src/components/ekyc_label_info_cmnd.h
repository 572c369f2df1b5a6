#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// The place-of-issue block of the card back: always "Nơi cấp" over the value in dark text,
// in a block as wide as the screen less 96 so that a long place name wraps.
class EKycLabelInfoCMND : public QWidget {
  Q_OBJECT
 public:
  // `label` and `valueColor` are taken like EKycLabelInfo's but not shown.
  EKycLabelInfoCMND(const QString& label, const QString& value, const QColor& valueColor = QColor(),
                    QWidget* parent = nullptr);
  explicit EKycLabelInfoCMND(const QString& value, QWidget* parent = nullptr);

  void setValue(const QString& value);

  QLabel* labelWidget() const { return label_; }
  QLabel* valueWidget() const { return value_; }

  static constexpr int kScreenMargin = 96;

 private:
  void relayout();

  QLabel* label_;
  QLabel* value_;
};
