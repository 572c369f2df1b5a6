/*
 * Finds the width that screen-based layouts measure against, and tells a widget when it may have
 * changed. The watcher listens to its widget and to the window currently around it, moving its
 * filter when that window changes.
 */
#include "components/ekyc_screen_width.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/navigator.h"

qreal ekycScreenWidth(const QWidget* widget) {
  const QWidget* window = widget->window();
  // A page still being built has not reached its window: its size is Qt's default for a new
  // widget, not a screen's. It will be shown in the module's window.
  const bool placed = window->isVisible() || window->testAttribute(Qt::WA_Resized);
  if (window != widget && !placed)
    if (const Navigator* navigator = Navigator::root(); navigator && navigator->window()->width() > 0)
      return navigator->window()->width();
  if (window != widget && window->width() > 0) return window->width();
  // Reached when the widget is its own window or the window has no width; with no screen at all
  // the result is 0.
  const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

EKycScreenWidthWatcher::EKycScreenWidthWatcher(QWidget* widget, std::function<void()> onChange)
    : QObject(widget), widget_(widget), onChange_(std::move(onChange)) {
  widget_->installEventFilter(this);
  follow();
}

void EKycScreenWidthWatcher::follow() {
  QWidget* window = widget_->window();
  if (window == window_) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  // A widget that is its own window already has the filter from the constructor.
  if (window_ && window_ != widget_) window_->installEventFilter(this);
}

bool EKycScreenWidthWatcher::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Show is watched too, because moving an ancestor to another window sends this widget no
  // ParentChange.
  if (watched == widget_ && (type == QEvent::ParentChange || type == QEvent::Show)) {
    follow();
    onChange_();
  } else if (watched == window_ && type == QEvent::Resize) {
    onChange_();
  }
  // The watcher only observes, so events go on to their target.
  return false;
}
