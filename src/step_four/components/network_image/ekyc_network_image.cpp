/*
 * Fetches a picture by address and paints it clipped to rounded corners. setUrl() drops the old
 * picture, goes back to the placeholder size and starts a fetch; the reply ends in showPicture(),
 * which resizes and repaints. The widget's size is fixed at each of these steps, so the
 * surrounding layout moves when a picture of other proportions arrives.
 */
#include "step_four/components/network_image/ekyc_network_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include "apis/network_picture.h"

namespace {

// Before the picture is known: the shape of a bank card.
constexpr qreal kDefaultRatio = 0.63;

// An address that answers with a redirect is not followed, so it yields no picture.
constexpr NetworkPicture::Redirects kCardRedirects = NetworkPicture::Redirects::Refused;

}  // namespace

EKycNetworkImage::EKycNetworkImage(const QString& url, int width, int height, qreal radius, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), radius_(radius) {
  // Needed although setUrl() resizes too: for an empty address setUrl() returns at once, as url_
  // is already empty.
  resizeToPicture();
  setUrl(url);
}

EKycNetworkImage::~EKycNetworkImage() = default;

void EKycNetworkImage::setUrl(const QString& url) {
  if (url == url_) return;
  url_ = url;
  pixmap_ = QPixmap();
  resizeToPicture();
  update();
  fetch();
}

void EKycNetworkImage::fetch() {
  const QUrl address(url_);
  // An address without a host, such as a bare file name, starts no request and leaves the widget
  // blank.
  if (url_.isEmpty() || !address.isValid() || address.host().isEmpty()) return;
  // The lambda keeps its own copy of the address. If setUrl() has moved on before the reply comes,
  // the two differ and the late picture is ignored.
  NetworkPicture::fetch(url_, kCardRedirects, this, [this, url = url_](const QPixmap& pixmap) {
    if (url_ == url) showPicture(pixmap);
  });
}

void EKycNetworkImage::showPicture(const QPixmap& pixmap) {
  pixmap_ = pixmap;
  resizeToPicture();
  update();
}

void EKycNetworkImage::resizeToPicture() {
  int h = height_;
  if (h <= 0) {
    // At width 200 the height is 126 before a picture is there (200 x 0.63); a picture of 400 x
    // 300 then makes it 150. The zero-width test avoids a division by zero.
    const qreal ratio = pixmap_.isNull() || pixmap_.width() == 0 ? kDefaultRatio
                                                                 : qreal(pixmap_.height()) / pixmap_.width();
    h = qRound(width_ * ratio);
  }
  setFixedSize(width_, h);
}

QSize EKycNetworkImage::sizeHint() const { return size(); }

void EKycNetworkImage::paintEvent(QPaintEvent*) {
  if (pixmap_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.setClipPath(clip);
  p.drawPixmap(rect(), pixmap_);
}
