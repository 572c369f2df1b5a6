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
  QSize minimumSizeHint() const override;

  static constexpr qreal kRadius = 8;

  // Shared by both group buttons. The title with its padding on either side; when the row is
  // short of room the buttons give up padding first, and only when none is left is the title
  // shortened with "…", so that the row never becomes wider than the screen.
  static QSize titleSize(const QAbstractButton& button);
  static QSize smallestSize(const QAbstractButton& button);
  static QString shownTitle(const QAbstractButton& button);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onPressed_;
};
