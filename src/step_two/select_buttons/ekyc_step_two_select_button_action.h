#pragma once

#include <QAbstractButton>
#include <functional>

// Button of the picked length group: filled with the host colour, white title.
class EKycStepTwoSelectButtonAction : public QAbstractButton {
  Q_OBJECT
 public:
  EKycStepTwoSelectButtonAction(const QString& title, std::function<void()> onPressed, QWidget* parent = nullptr);

  QString title() const { return text(); }
  QColor fillColor() const;

  QSize sizeHint() const override;

  static constexpr qreal kRadius = 8;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onPressed_;
};
