#include "step_two/progress_indicator.h"

#include <QPainter>

#include "helpers/app_config.h"

StepTwoProgressIndicator::StepTwoProgressIndicator(int size, QWidget* parent)
    : QWidget(parent), size_(size), color_(QColor::fromRgba(AppConfig::instance().getColor())) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 8) % 360;
    update();
  });
}

void StepTwoProgressIndicator::setColor(const QColor& color) {
  color_ = color;
  update();
}

// The timer runs only while the arc can be seen.
void StepTwoProgressIndicator::showEvent(QShowEvent*) { timer_.start(); }
void StepTwoProgressIndicator::hideEvent(QHideEvent*) { timer_.stop(); }

void StepTwoProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, 2.5);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.drawArc(r, -angle_ * 16, 270 * 16);
}
