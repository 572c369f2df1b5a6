#include "platform/loading_overlay.h"

#include <QPainter>
#include <QTimer>

namespace {
QPointer<LoadingOverlay>& currentSlot() {
  static QPointer<LoadingOverlay> overlay;
  return overlay;
}
constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kIndicator = 0xFF4CAF50;
}  // namespace

LoadingOverlay::LoadingOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loading_overlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  spin_ = new QTimer(this);
  spin_->setInterval(16);
  connect(spin_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 6) % 360;
    update();
  });
  QWidget::hide();
  currentSlot() = this;
}

LoadingOverlay* LoadingOverlay::current() { return currentSlot().data(); }

void LoadingOverlay::show() {
  if (auto* o = current()) o->showOverlay();
}

void LoadingOverlay::hide() {
  if (auto* o = current()) o->hideOverlay();
}

bool LoadingOverlay::isShown() {
  auto* o = current();
  return o && o->isOverlayShown();
}

void LoadingOverlay::showOverlay() {
  shown_ = true;
  if (parentWidget()) setGeometry(parentWidget()->rect());
  QWidget::show();
  raise();
  spin_->start();
}

void LoadingOverlay::hideOverlay() {
  shown_ = false;
  spin_->stop();
  QWidget::hide();
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor veil = QColor::fromRgba(kGrey);
  veil.setAlphaF(0.4);
  p.fillRect(rect(), veil);
  const int size = 36;
  const QRectF ring(width() / 2.0 - size / 2.0, height() / 2.0 - size / 2.0, size, size);
  QPen pen(QColor::fromRgba(kIndicator), 4);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawArc(ring, -angle_ * 16, 270 * 16);
}
