#pragma once

#include <QAbstractButton>
#include <functional>

// A small flat button: translucent white, thin brand-coloured border, brand-coloured title.
class EKycDetailButton : public QAbstractButton {
  Q_OBJECT
 public:
  EKycDetailButton(const QString& title, std::function<void()> onPressed, QWidget* parent = nullptr);

  QSize sizeHint() const override { return QSize(63, 29); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onPressed_;
};
