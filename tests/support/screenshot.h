#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>

#include "platform/web_view.h"

// A loaded web page draws its surface a little later and may draw it again at its final size:
// waits (at most 5 s) until each page inside `widget` shows ink and two pictures 100 ms apart
// agree.
inline void waitForWebPages(QWidget* widget) {
  for (WebView* web : widget->findChildren<WebView*>()) {
    if (!web->isVisible() || web->isLoading()) continue;
    QDeadlineTimer cap(5000);
    auto inked = [](const QImage& shot) {
      for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
          if (qGray(shot.pixel(x, y)) < 128) return true;
      return false;
    };
    QImage last;
    while (!cap.hasExpired()) {
      const QImage now = WebView::grabWithPages(web).toImage();
      if (inked(now) && now == last) break;
      last = now;
      QDeadlineTimer pause(100);
      while (!pause.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
  }
}

// Renders a widget to <build dir>/screenshots/<name>.png for a person to look at.
// Shows the widget first (offscreen in tests) so that its layout is done.
inline QString saveScreenshot(QWidget* widget, const QString& name) {
  const QString dir = QStringLiteral(EKYC_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  if (!widget->isVisible()) {
    widget->show();
    (void)QTest::qWaitForWindowExposed(widget->window());
  }
  QApplication::processEvents();
  waitForWebPages(widget);
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  WebView::grabWithPages(widget).save(path);
  return path;
}
