#include "components/ekyc_banner.h"

#include <QPainter>

#include "components/ekyc_screen_width.h"
#include "helpers/app_config.h"

namespace {

EKycBanner::LogoFetch& logoFetch() {
  static EKycBanner::LogoFetch fetch;
  return fetch;
}

}  // namespace

void EKycBanner::setLogoFetch(LogoFetch fetch) { logoFetch() = std::move(fetch); }

EKycBanner::EKycBanner(qreal height, QWidget* parent) : QWidget(parent), height_(height) {
  setObjectName(QStringLiteral("ekycBanner"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  new EKycScreenWidthWatcher(this, [this] { relayout(); });
  relayout();
  loadLogo();
}

EKycBanner::~EKycBanner() = default;

bool EKycBanner::hasLogo() const {
  const auto& logo = AppConfig::instance().logo();
  return logo && !logo->isEmpty();
}

qreal EKycBanner::computeHeight(qreal height, qreal screenWidth, bool hasLogo, std::optional<double> logoRatio) {
  if (height != 0 || !hasLogo) return height;
  const double ratio = logoRatio && *logoRatio > 0 ? *logoRatio : 3.0;
  return screenWidth / ratio + kBottomSpace;
}

void EKycBanner::setHeight(qreal height) {
  height_ = height;
  relayout();
}

void EKycBanner::relayout() {
  bandHeight_ = computeHeight(height_, ekycScreenWidth(this), hasLogo(), AppConfig::instance().logoRatio());
  setFixedHeight(qMax(0, qRound(bandHeight_)));
  update();
}

void EKycBanner::loadLogo() {
  if (!hasLogo() || !logoFetch()) return;
  const QString url = *AppConfig::instance().logo();
  // Fetched once: each later step screen shows it at once.
  logoFetch()(url, this, [this](const QPixmap& pixmap) {
    logo_ = pixmap;
    update();
  });
}

void EKycBanner::paintEvent(QPaintEvent*) {
  if (logo_.isNull() || !hasLogo()) return;
  const QRectF area(0, 0, width(), qMax<qreal>(0, QWidget::height() - kBottomSpace));
  if (area.isEmpty()) return;
  QSizeF size = QSizeF(logo_.size()) / logo_.devicePixelRatio();
  size.scale(area.size(), Qt::KeepAspectRatio);
  const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                      size.height());
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(target, logo_, QRectF(logo_.rect()));
}
