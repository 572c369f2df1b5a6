#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/navigator.h"

// The full-navigator layer of a modal route: a dimming barrier and one content widget.
// A press on the barrier (outside the content) closes the route when it is dismissible.
class ModalOverlay : public QWidget {
  Q_OBJECT
 public:
  enum class Placement { Centre, Bottom };

  ModalOverlay(QWidget* content, Placement placement, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  void setBarrierDismissible(bool dismissible) { dismissible_ = dismissible; }
  // Horizontal room the centred content leaves on each side.
  void setHorizontalInset(int inset) { inset_ = inset; }

  // Pushes this layer as a modal route of `navigator` now: whether and when it opens for a page
  // is its caller's decision (DialogHelper asks the answer guard). `onClosed` runs once when the
  // route leaves the stack. Without a navigator the layer deletes itself and 0 is returned.
  Navigator::RouteId open(Navigator* navigator, std::function<void()> onClosed);
  // Closes this layer's route if it is still open.
  bool close();
  bool isOpen() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeContent();

  QWidget* content_;
  Placement placement_;
  bool dismissible_ = true;
  int inset_ = 40;
  QPointer<Navigator> navigator_;
  Navigator::RouteId routeId_ = 0;
};
