#pragma once

#include <QAbstractButton>
#include <functional>

class QLabel;
class EKycMediumText;

// A radio icon (18 x 18), a gap of 10 and the label. A tap anywhere on the row runs onTap;
// the row keeps the selection it was given until the screen sets another.
class EKycRadio : public QAbstractButton {
  Q_OBJECT
 public:
  EKycRadio(bool isSelected, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

  void setSelected(bool isSelected);
  void setLabel(const QString& label);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

  bool isSelected() const { return isSelected_; }
  QString iconKey() const;
  EKycMediumText* labelWidget() const { return label_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  static constexpr int kIconSize = 18;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isSelected_;
  std::function<void()> onTap_;
  QLabel* icon_;
  EKycMediumText* label_;
};
