#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// A label in light grey over its value, 8 apart; as wide as the wider line.
class EKycLabelInfo : public QWidget {
  Q_OBJECT
 public:
  EKycLabelInfo(const QString& label, const QString& value, const QColor& valueColor, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setValue(const QString& value);
  void setValueColor(const QColor& color);

  QLabel* labelWidget() const { return label_; }
  QLabel* valueWidget() const { return value_; }

 private:
  QLabel* label_;
  QLabel* value_;
};
