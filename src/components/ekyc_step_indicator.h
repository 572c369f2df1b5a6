#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QWidget>
#include <functional>

// Header of the step screens: five numbered circles (active up to the current step), the
// step title in the brand colour and the back icon at its left.
class EKycStepIndicator : public QWidget {
  Q_OBJECT
 public:
  EKycStepIndicator(int step, std::function<void()> onBack, QWidget* parent = nullptr);

  void setStep(int step);
  void setOnBack(std::function<void()> onBack) { onBack_ = std::move(onBack); }

  int step() const { return step_; }
  QString title() const { return titleFor(step_); }
  static QString titleFor(int step);
  static bool isActive(int circle, int step) { return step >= circle; }

  // Colours and places of circle i (1 to 5) and of the connector before it (2 to 5).
  QColor circleColor(int circle) const;
  QColor connectorColor(int circle) const;
  QRectF circleRect(int circle) const;
  QRectF connectorRect(int circle) const;
  QRectF titleRect() const;
  QAbstractButton* backButton() const { return back_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static constexpr int kCount = 5;
  static constexpr qreal kCircle = 22;
  static constexpr qreal kConnector = 28;
  static constexpr qreal kGap = 9;
  static constexpr qreal kBelowRow = 25;
  static constexpr int kBandHeight = 28;
  static constexpr int kIconSize = 24;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  qreal rowLeft() const;
  void placeBackButton();

  int step_;
  QColor brand_;  // read when built or rebuilt, not at every paint
  std::function<void()> onBack_;
  QAbstractButton* back_;
};
