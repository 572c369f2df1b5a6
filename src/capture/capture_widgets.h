#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Small drawing pieces of the host capture screens.

// A tappable asset picture, fitted into the button with its proportions kept.
class CaptureImageButton : public QAbstractButton {
  Q_OBJECT
 public:
  CaptureImageButton(const QString& objectName, const QString& assetKey, QSize size, QWidget* parent = nullptr);
  void setAsset(const QString& assetKey);
  const QString& assetKey() const { return assetKey_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString assetKey_;
  QPixmap pixmap_;
};

// A plain (possibly translucent) area over what lies behind it.
class CaptureShade : public QWidget {
  Q_OBJECT
 public:
  CaptureShade(QColor colour, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

// A picture stretched to fill the widget (an asset, or a captured picture instead).
class CapturePictureView : public QWidget {
  Q_OBJECT
 public:
  explicit CapturePictureView(const QString& assetKey, QWidget* parent = nullptr);
  // Shows `picture` in place of the asset; a null picture shows the asset again.
  void setPicture(const QImage& picture);
  bool showsPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap asset_;
  QImage picture_;
};

namespace CaptureLook {

// The text face of the capture screens' titles and instructions: the platform's medium face.
QFont titleFont(qreal pixelSize);
// The progress indicator colour of a page without a theme of its own.
inline constexpr QRgb kDefaultIndicator = 0xFF2196F3;

}  // namespace CaptureLook
