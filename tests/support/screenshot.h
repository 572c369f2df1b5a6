#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>

#include "platform/web_view.h"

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
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  WebView::grabWithPages(widget).save(path);
  return path;
}
