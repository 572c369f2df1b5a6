#include "capture/capture_widgets.h"

#include <QPainter>

#include "platform/base/assets.h"
#include "platform/base/target_platform.h"
#include "platform/fonts.h"

CaptureImageButton::CaptureImageButton(const QString& objectName, const QString& assetKey, QSize size, QWidget* parent)
    : QAbstractButton(parent) {
  setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(size);
  setAsset(assetKey);
}

void CaptureImageButton::setAsset(const QString& assetKey) {
  if (assetKey == assetKey_) return;
  assetKey_ = assetKey;
  pixmap_ = QPixmap(Assets::resourcePath(assetKey));
  update();
}

void CaptureImageButton::paintEvent(QPaintEvent*) {
  if (pixmap_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSize shown = pixmap_.size().scaled(size(), Qt::KeepAspectRatio);
  p.drawPixmap(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), pixmap_);
}

CaptureShade::CaptureShade(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

void CaptureShade::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), colour_); }

CapturePictureView::CapturePictureView(const QString& assetKey, QWidget* parent)
    : QWidget(parent), asset_(Assets::resourcePath(assetKey)) {}

void CapturePictureView::setPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void CapturePictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!picture_.isNull()) p.drawImage(rect(), picture_);
  else if (!asset_.isNull()) p.drawPixmap(rect(), asset_);
}

namespace CaptureLook {

QFont titleFont(qreal pixelSize) {
  const QString family = PlatformQuery::isIOS() ? QStringLiteral("sf_pro_medium") : QStringLiteral("roboto_medium");
  return Fonts::font(family, pixelSize, QFont::Medium);
}

}  // namespace CaptureLook
