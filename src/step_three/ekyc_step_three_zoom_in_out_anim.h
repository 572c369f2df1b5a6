#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

// The hint that pulses slowly in and out over the face frame (between 0.7 and 1.0 of its
// size, 700 ms each way); draws nothing while not visible. Its animation starts at the first
// visible build and runs until the component goes; it rests while the page is not shown.
class EKycStepThreeZoomInOutAnim : public QWidget {
  Q_OBJECT
 public:
  explicit EKycStepThreeZoomInOutAnim(bool isVisible, QWidget* parent = nullptr);
  ~EKycStepThreeZoomInOutAnim() override;

  void setVisibleHint(bool isVisible);
  bool isVisibleHint() const { return isVisible_; }
  // The scale drawn now (1 before the animation was made).
  double scale() const;
  bool isAnimating() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool isVisible_;
  QPixmap picture_;
  QVariantAnimation* _scaleAnimationController = nullptr;
};
