#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Several components size themselves from the width of the screen they are shown on. On the
// desktop the "screen" is the top-level window holding the widget (the module's window while
// its page is still being built); a widget that is its own window uses the width of the display.
qreal ekycScreenWidth(const QWidget* widget);

// Calls `onChange` whenever the screen width of `widget` may have changed: the widget moved
// to another window, was shown, or its window was resized.
class EKycScreenWidthWatcher : public QObject {
 public:
  EKycScreenWidthWatcher(QWidget* widget, std::function<void()> onChange);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();

  QWidget* widget_;
  QPointer<QWidget> window_;
  std::function<void()> onChange_;
};
