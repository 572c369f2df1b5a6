#pragma once

#include <QAbstractButton>
#include <functional>

// Button of a length group that is not picked: 80 % white, grey outline and title.
class EKycStepTwoSelectButtonActionNoBg : public QAbstractButton {
  Q_OBJECT
 public:
  EKycStepTwoSelectButtonActionNoBg(const QString& title, std::function<void()> onPressed, QWidget* parent = nullptr);

  QString title() const { return text(); }
  QColor fillColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onPressed_;
};
