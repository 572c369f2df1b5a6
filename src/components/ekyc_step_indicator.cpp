#include "components/ekyc_step_indicator.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "components/ekyc_palette.h"
#include "helpers/app_config.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"

namespace {

class BackIcon : public QAbstractButton {
 public:
  explicit BackIcon(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("ekycStepIndicatorBack"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(EKycStepIndicator::kIconSize, EKycStepIndicator::kIconSize);
    icon_ = QPixmap(Assets::resourcePath(QStringLiteral("./assets/images/ic_back.png")));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), icon_);
  }

 private:
  QPixmap icon_;
};

// Each circle takes its own width and the gap after it; from the second on, a connector and
// a gap come before it.
constexpr qreal rowWidth() {
  return EKycStepIndicator::kCount * (EKycStepIndicator::kCircle + EKycStepIndicator::kGap) +
         (EKycStepIndicator::kCount - 1) * (EKycStepIndicator::kConnector + EKycStepIndicator::kGap);
}

}  // namespace

EKycStepIndicator::EKycStepIndicator(int step, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), step_(step), onBack_(std::move(onBack)), back_(new BackIcon(this)) {
  setObjectName(QStringLiteral("ekycStepIndicator"));
  brand_ = QColor::fromRgba(AppConfig::instance().getColor());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(sizeHint().height());
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (onBack_) onBack_();
  });
  placeBackButton();
}

QString EKycStepIndicator::titleFor(int step) {
  switch (step) {
    case 1: return QStringLiteral("Bước 1: Thông tin cơ bản");
    case 2: return QStringLiteral("Bước 2: Chọn số tài khoản mong muốn");
    case 3: return QStringLiteral("Bước 3: Chụp CMND/ CCCD và quay video");
    case 4: return QStringLiteral("Bước 4: Thông tin bổ sung và dịch vụ");
    case 5: return QStringLiteral("Thành công");
    default: return QString();
  }
}

void EKycStepIndicator::setStep(int step) {
  step_ = step;
  brand_ = QColor::fromRgba(AppConfig::instance().getColor());
  update();
}

QColor EKycStepIndicator::circleColor(int circle) const {
  return isActive(circle, step_) ? brand_ : EKycPalette::color(EKycPalette::kPaleGrey);
}

QColor EKycStepIndicator::connectorColor(int circle) const {
  return isActive(circle, step_) ? brand_ : EKycPalette::color(EKycPalette::kLightGrey);
}

// Whole pixels keep the one-pixel connectors crisp.
qreal EKycStepIndicator::rowLeft() const { return std::floor((width() - rowWidth()) / 2.0); }

QRectF EKycStepIndicator::circleRect(int circle) const {
  const int i = circle - 1;
  const qreal x = rowLeft() + i * (kCircle + kGap) + i * (kConnector + kGap);
  return QRectF(x, 0, kCircle, kCircle);
}

QRectF EKycStepIndicator::connectorRect(int circle) const {
  const QRectF c = circleRect(circle);
  return QRectF(c.left() - kGap - kConnector, kCircle / 2 - 1, kConnector, 1);
}

QRectF EKycStepIndicator::titleRect() const { return QRectF(0, kCircle + kBelowRow, width(), kBandHeight); }

QSize EKycStepIndicator::sizeHint() const {
  return QSize(qRound(rowWidth()) + 2 * 16, int(kCircle + kBelowRow) + kBandHeight);
}

void EKycStepIndicator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBackButton();
}

void EKycStepIndicator::placeBackButton() {
  const QRectF band = titleRect();
  back_->move(16, qRound(band.top() + (band.height() - kIconSize) / 2 - 2));
}

void EKycStepIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(Fonts::font(QStringLiteral("svn_gilroy"), 14));
  for (int circle = 1; circle <= kCount; ++circle) {
    if (circle > 1) p.fillRect(connectorRect(circle), connectorColor(circle));
    const QRectF c = circleRect(circle);
    p.setPen(QPen(circleColor(circle), 1));
    p.setBrush(circleColor(circle));
    p.drawEllipse(c.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::white);
    p.drawText(c, Qt::AlignCenter, QString::number(circle));
  }
  p.setPen(brand_);
  p.setFont(Fonts::font(QStringLiteral("svn_gilroy_semibold"), 16, QFont::DemiBold));
  p.drawText(titleRect(), Qt::AlignCenter | Qt::TextSingleLine, title());
}
