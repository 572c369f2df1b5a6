#include "components/bounded_text.h"

#include <QLabel>
#include <QScroller>

BoundedText::BoundedText(QLabel* label, QWidget* parent) : QScrollArea(parent), label_(label) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Like a phone's scroll view: no bar that narrows the text; dragging or the wheel scrolls.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  viewport()->setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setWidget(label_);
  label_->setAutoFillBackground(false);
  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
}

void BoundedText::setMaximumTextHeight(int height) {
  if (height == maximumTextHeight_) return;
  maximumTextHeight_ = height;
  updateGeometry();
}

int BoundedText::textHeight(int width) const {
  const int h = label_->heightForWidth(width);
  // A label without text has no height for a width: one line still shows its box.
  return qMax(h, label_->minimumSizeHint().height());
}

int BoundedText::heightForWidth(int width) const { return qMin(textHeight(width), maximumTextHeight_); }

QSize BoundedText::sizeHint() const {
  const int width = label_->sizeHint().width();
  return QSize(width, heightForWidth(width));
}

QSize BoundedText::minimumSizeHint() const { return QSize(0, qMin(label_->minimumSizeHint().height(), maximumTextHeight_)); }

bool BoundedText::scrolls() const { return label_->height() > viewport()->height(); }

void BoundedText::refit() {
  updateGeometry();
  fitLabel();
}

void BoundedText::fitLabel() {
  const int width = viewport()->width();
  label_->resize(width, qMax(textHeight(width), viewport()->height()));
}

void BoundedText::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitLabel();
}
