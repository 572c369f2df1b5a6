#pragma once

#include <QWidget>
#include <functional>

class ModalOverlay;

// The modal sheet at the bottom of the page stack. A press outside it, a downward drag on
// it or the back action closes it early; `onClosed` runs once, however it closed.
class BottomSheet : public QWidget {
  Q_OBJECT
 public:
  // The sheet route, or nullptr when `context` has no navigator or the person has left its
  // page (`onClosed` then never runs).
  static ModalOverlay* show(QWidget* context, QWidget* content, std::function<void()> onClosed = {},
                            bool enableDrag = true);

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
