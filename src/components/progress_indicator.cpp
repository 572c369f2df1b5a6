#include "components/progress_indicator.h"

#include <QPainter>

#include "helpers/app_config.h"

ProgressIndicator::ProgressIndicator(int size, QWidget* parent)
    : QWidget(parent), size_(size), color_(QColor::fromRgba(AppConfig::instance().getColor())) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(16);
  connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 8) % 360;
    update();
  });
}

void ProgressIndicator::setColor(const QColor& color) {
  color_ = color;
  update();
}

// The timer runs only while the arc can be seen.
void ProgressIndicator::showEvent(QShowEvent*) { timer_.start(); }
void ProgressIndicator::hideEvent(QHideEvent*) { timer_.stop(); }

void ProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(color_, 2.5);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.drawArc(r, -angle_ * 16, 270 * 16);
}
