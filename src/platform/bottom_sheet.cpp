/*
 * Wraps a content widget in a white sheet and places it in a ModalOverlay at the bottom. The
 * caller of make() gets the overlay, not the sheet. The sheet takes its height from the content
 * and watches the mouse from press to release, where a long enough downward travel closes the
 * overlay.
 */
#include "platform/bottom_sheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/modal_overlay.h"

ModalOverlay* BottomSheet::make(QWidget* content, bool enableDrag) {
  auto* sheet = new BottomSheet(content, enableDrag);
  auto* overlay = new ModalOverlay(sheet, ModalOverlay::Placement::Bottom);
  overlay->setObjectName(QStringLiteral("bottom_sheet_route"));
  return overlay;
}

BottomSheet::BottomSheet(QWidget* content, bool enableDrag) : content_(content), enableDrag_(enableDrag) {
  setObjectName(QStringLiteral("bottom_sheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content_);
}

// The upper limit is raised to the minimum when it lies below it, because std::clamp needs its
// bounds in order.
int BottomSheet::heightForWidth(int width) const {
  const int h = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
  // Content of a fixed height (the toast's area) keeps it, whatever its text would need.
  return std::clamp(h, content_->minimumHeight(), std::max(content_->minimumHeight(), content_->maximumHeight()));
}

QSize BottomSheet::sizeHint() const { return content_->sizeHint(); }

void BottomSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
  dragging_ = enableDrag_;
  dragStartY_ = static_cast<int>(event->globalPosition().y());
  // Accepted so that a press on the sheet does not pass on to the overlay behind it.
  event->accept();
}

void BottomSheet::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void BottomSheet::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!dragging_) return;
  dragging_ = false;
  // Pressed at 300, a release at 340 closes and one at 339 does not. Only the end points count, so
  // dragging down and back up leaves the sheet open.
  if (static_cast<int>(event->globalPosition().y()) - dragStartY_ >= kDragCloseDistance) {
    if (auto* overlay = qobject_cast<ModalOverlay*>(parentWidget())) overlay->close();
  }
}
