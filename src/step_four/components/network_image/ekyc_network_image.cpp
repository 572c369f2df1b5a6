#include "step_four/components/network_image/ekyc_network_image.h"

#include <QHash>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

#include "apis/api_network.h"

namespace {

// Before the picture is known: the shape of a bank card.
constexpr qreal kDefaultRatio = 0.63;

// Screens rebuild their card blocks often; a picture fetched once is not fetched again.
QHash<QString, QPixmap>& cache() {
  static QHash<QString, QPixmap> pictures;
  return pictures;
}
constexpr int kCacheSize = 32;

}  // namespace

EKycNetworkImage::EKycNetworkImage(const QString& url, int width, int height, qreal radius, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), radius_(radius) {
  resizeToPicture();
  setUrl(url);
}

EKycNetworkImage::~EKycNetworkImage() {
  if (reply_) reply_->abort();
}

void EKycNetworkImage::setUrl(const QString& url) {
  if (url == url_) return;
  url_ = url;
  pixmap_ = QPixmap();
  if (reply_) reply_->abort();
  resizeToPicture();
  update();
  fetch();
}

void EKycNetworkImage::fetch() {
  const QUrl address(url_);
  if (url_.isEmpty() || !address.isValid() || address.host().isEmpty()) return;
  if (auto it = cache().constFind(url_); it != cache().constEnd()) {
    pixmap_ = *it;
    resizeToPicture();
    return;
  }
  const Result<QNetworkRequest> request = ApiNetwork::makeRequest(address, {});
  if (!request.ok()) return;
  QNetworkReply* reply = ApiNetwork::manager().get(request.value());
  reply_ = reply;
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    reply->deleteLater();
    if (reply != reply_) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) return;
    QPixmap pixmap;
    if (!pixmap.loadFromData(reply->readAll())) return;
    if (cache().size() >= kCacheSize) cache().clear();
    cache().insert(url_, pixmap);
    pixmap_ = pixmap;
    resizeToPicture();
    update();
  });
}

void EKycNetworkImage::resizeToPicture() {
  int h = height_;
  if (h <= 0) {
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
