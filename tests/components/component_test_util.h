#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>
#include <memory>

#include "helpers/app_config.h"
#include "support/log_capture.h"

namespace component_test {

inline constexpr QRgb kBrand = 0xFF0066B3;

// Configures the host values the components read. A configuration always carries a logo
// address (the default one when none is given); only the unconfigured state has no logo.
inline void configure(std::optional<QString> color, std::optional<QString> logo = {},
                      std::optional<double> logoRatio = {}) {
  AppConfig::instance().resetForTests();
  AppConfig::Values v;
  v.color = color;
  v.logo = logo;
  v.logoRatio = logoRatio;
  const LogCapture quiet;
  AppConfig::instance().setConfig(v);
}

inline void unconfigure() { AppConfig::instance().resetForTests(); }

// A phone-sized window holding the widget under test, shown offscreen.
struct Screen {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QVBoxLayout* layout = new QVBoxLayout(window.get());

  explicit Screen(int width = 375, int height = 300) {
    layout->setContentsMargins(0, 0, 0, 0);
    window->resize(width, height);
  }
  template <typename W>
  W* add(W* widget) {
    layout->addWidget(widget);
    return widget;
  }
  void show() {
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
  }
  void finishLayout() {
    layout->addStretch(1);
    show();
  }
};

inline QImage grabImage(QWidget* widget) { return widget->grab().toImage(); }

inline QColor pixel(QWidget* widget, QPoint at) { return grabImage(widget).pixelColor(at); }

// Colours equal within a small rounding allowance (antialiasing, premultiplication).
inline bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

inline std::string describe(const QColor& c) { return c.name(QColor::HexArgb).toStdString(); }

}  // namespace component_test
