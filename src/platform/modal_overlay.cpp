#include "platform/modal_overlay.h"

#include <QMouseEvent>
#include <QPainter>


namespace {
constexpr QRgb kBarrier = 0x8A000000;  // black at 54 %
}

ModalOverlay::ModalOverlay(QWidget* content, Placement placement, QWidget* parent)
    : QWidget(parent), content_(content), placement_(placement) {
  content_->setParent(this);
  setAttribute(Qt::WA_NoSystemBackground);
}

Navigator::RouteId ModalOverlay::open(Navigator* navigator, std::function<void()> onClosed) {
  if (!navigator) {
    deleteLater();
    return 0;
  }
  navigator_ = navigator;
  routeId_ = navigator->pushModal(this);
  if (onClosed) navigator->addRemovalListener(routeId_, std::move(onClosed));
  return routeId_;
}

bool ModalOverlay::close() { return navigator_ && routeId_ && navigator_->removeRoute(routeId_); }

bool ModalOverlay::isOpen() const { return navigator_ && routeId_ && navigator_->containsRoute(routeId_); }

void ModalOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(kBarrier));
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
  if (!content_->geometry().contains(event->position().toPoint()) && dismissible_) {
    close();
    return;
  }
  event->accept();  // the barrier keeps presses from the page below
}

void ModalOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeContent();
}

void ModalOverlay::placeContent() {
  if (placement_ == Placement::Bottom) {
    const int w = width();
    int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
    h = std::min(h, height());
    content_->setGeometry(0, height() - h, w, h);
  } else {
    const int w = std::max(0, width() - 2 * inset_);
    int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
    h = std::min(h, height() - 48);
    content_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  }
}
