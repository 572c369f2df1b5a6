#pragma once

#include <QWidget>
#include <functional>

class ModalOverlay;

// The modal sheet at the bottom of the page stack. A press outside it, a downward drag on
// it or the back action closes it early; `onClosed` runs once, however it closed.
class BottomSheet : public QWidget {
  Q_OBJECT
 public:
  // The sheet with `content` as a layer not opened yet (ModalOverlay::open; DialogHelper opens
  // it for a page).
  static ModalOverlay* make(QWidget* content, bool enableDrag = true);

  explicit BottomSheet(QWidget* content, bool enableDrag);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  // Downward travel that closes the sheet on release.
  static constexpr int kDragCloseDistance = 40;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* content_;
  bool enableDrag_;
  bool dragging_ = false;
  int dragStartY_ = 0;
};
