#include "step_four/components/network_image/ekyc_network_image.h"

#include <QHash>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "apis/api_network.h"
#include "apis/api_timeouts.h"

namespace {

// Before the picture is known: the shape of a bank card.
constexpr qreal kDefaultRatio = 0.63;

// Screens rebuild their card blocks often; a picture fetched once is not fetched again.
QHash<QString, QPixmap>& cache() {
  static QHash<QString, QPixmap> pictures;
  return pictures;
}
constexpr int kCacheSize = 32;

// Card pictures and icons are a few hundred kilobytes at most.
constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;

// Transfers under way, by address, with the images waiting for each.
QHash<QString, QList<QPointer<EKycNetworkImage>>>& pending() {
  static QHash<QString, QList<QPointer<EKycNetworkImage>>> transfers;
  return transfers;
}

}  // namespace

EKycNetworkImage::EKycNetworkImage(const QString& url, int width, int height, qreal radius, QWidget* parent)
    : QWidget(parent), width_(width), height_(height), radius_(radius) {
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
  if (url_.isEmpty() || !address.isValid() || address.host().isEmpty()) return;
  if (auto it = cache().constFind(url_); it != cache().constEnd()) {
    pixmap_ = *it;
    resizeToPicture();
    return;
  }
  // One transfer an address, shared by every image waiting for it; it ends by its own limits,
  // whether or not anyone still waits.
  auto found = pending().find(url_);
  if (found != pending().end()) {
    found->append(this);
    return;
  }
  const std::optional<QUrl> wire = ApiNetwork::wireUrl(url_);
  if (!wire) return;
  const Result<QNetworkReply*> sent = ApiNetwork::sendGet(*wire, {});
  if (!sent.ok()) return;
  pending().insert(url_, {QPointer<EKycNetworkImage>(this)});
  ApiNetwork::Limits limits;
  limits.wholeMs = ApiTimeouts::current().requestMs;
  limits.maxAnswerBytes = kMaxPictureBytes;
  ApiNetwork::watch(sent.value(), limits, [url = url_](ApiNetwork::Outcome outcome) {
    const QList<QPointer<EKycNetworkImage>> waiting = pending().take(url);
    if (outcome.end != ApiNetwork::End::Answer || outcome.answer.statusCode != 200) return;
    QPixmap pixmap;
    if (!pixmap.loadFromData(outcome.answer.body)) return;
    if (cache().size() >= kCacheSize) cache().clear();
    cache().insert(url, pixmap);
    for (const QPointer<EKycNetworkImage>& image : waiting)
      if (image && image->url_ == url) image->showPicture(pixmap);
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
