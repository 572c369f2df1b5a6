#include "step_three/ekyc_step_three_zoom_in_out_anim.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include "step_three/step_three_widgets.h"

namespace {

// Fast out, slow in: the curve (0.4, 0.0) (0.2, 1.0).
QEasingCurve fastOutSlowIn() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
  return curve;
}

}  // namespace

EKycStepThreeZoomInOutAnim::EKycStepThreeZoomInOutAnim(bool isVisible, QWidget* parent)
    : QWidget(parent), isVisible_(false), picture_(StepThree::picture(QStringLiteral("./assets/images/zoom_in_zoom_out.png"))) {
  setObjectName(QStringLiteral("step_three_zoom_hint"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setVisibleHint(isVisible);
}

EKycStepThreeZoomInOutAnim::~EKycStepThreeZoomInOutAnim() {
  if (_scaleAnimationController) _scaleAnimationController->stop();
}

void EKycStepThreeZoomInOutAnim::setVisibleHint(bool isVisible) {
  isVisible_ = isVisible;
  if (isVisible_ && !_scaleAnimationController) {
    _scaleAnimationController = new QVariantAnimation(this);
    _scaleAnimationController->setStartValue(0.7);
    _scaleAnimationController->setEndValue(1.0);
    _scaleAnimationController->setDuration(700);
    _scaleAnimationController->setEasingCurve(fastOutSlowIn());
    connect(_scaleAnimationController, &QVariantAnimation::valueChanged, this, [this] {
      if (isVisible_) update();
    });
    // Forward, then in reverse, without end.
    connect(_scaleAnimationController, &QVariantAnimation::finished, this, [this] {
      _scaleAnimationController->setDirection(_scaleAnimationController->direction() == QAbstractAnimation::Forward
                                                  ? QAbstractAnimation::Backward
                                                  : QAbstractAnimation::Forward);
      _scaleAnimationController->start();
    });
    _scaleAnimationController->start();
  }
  update();
}

void EKycStepThreeZoomInOutAnim::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_scaleAnimationController && _scaleAnimationController->state() == QAbstractAnimation::Paused)
    _scaleAnimationController->resume();
}

void EKycStepThreeZoomInOutAnim::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A page covered by the next one draws nothing: no frames for it.
  if (_scaleAnimationController && _scaleAnimationController->state() == QAbstractAnimation::Running)
    _scaleAnimationController->pause();
}

double EKycStepThreeZoomInOutAnim::scale() const {
  return _scaleAnimationController ? _scaleAnimationController->currentValue().toDouble() : 1.0;
}

bool EKycStepThreeZoomInOutAnim::isAnimating() const {
  return _scaleAnimationController && _scaleAnimationController->state() == QAbstractAnimation::Running;
}

void EKycStepThreeZoomInOutAnim::paintEvent(QPaintEvent*) {
  if (!isVisible_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF own = picture_.deviceIndependentSize();
  const QPointF centre(width() / 2.0, height() * 0.27 + own.height() / 2);
  const QSizeF shown = own * scale();
  p.drawPixmap(QRectF(centre - QPointF(shown.width() / 2, shown.height() / 2), shown), picture_, QRectF(picture_.rect()));
}
