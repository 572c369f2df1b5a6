#pragma once

#include <QAbstractButton>
#include <functional>

// The secondary button: 80 % white with a light grey border and title; every press acts.
class EKycButtonActionNoBg : public QAbstractButton {
  Q_OBJECT
 public:
  // `flag` is carried for the callers that pass one; it changes nothing.
  EKycButtonActionNoBg(const QString& title, std::function<void()> onPressed, QWidget* parent = nullptr);
  EKycButtonActionNoBg(const QString& title, bool flag, std::function<void()> onPressed, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setOnPressed(std::function<void()> onPressed) { onPressed_ = std::move(onPressed); }
  QString title() const { return text(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onPressed_;
};
