#include "components/ekyc_button_action.h"

#include <QPainter>
#include <QPainterPath>

#include "components/ekyc_palette.h"
#include "helpers/app_config.h"
#include "platform/fonts.h"

EKycButtonAction::EKycButtonAction(const QString& title, bool isEnabled, bool isLoading,
                                   std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), isEnabled_(isEnabled), isLoading_(isLoading), onPressed_(std::move(onPressed)) {
  setObjectName(QStringLiteral("ekycButtonAction"));
  brand_ = QColor::fromRgba(AppConfig::instance().getColor());
  setText(title);
  setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 16));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  spinnerTimer_.setInterval(16);
  connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
    spinnerAngle_ = (spinnerAngle_ + 8) % 360;
    update();
  });
  connect(this, &QAbstractButton::clicked, this, &EKycButtonAction::onClicked);
}

void EKycButtonAction::setTitle(const QString& title) {
  brand_ = QColor::fromRgba(AppConfig::instance().getColor());
  setText(title);
  update();
}

void EKycButtonAction::setEnabledFlag(bool isEnabled) {
  brand_ = QColor::fromRgba(AppConfig::instance().getColor());
  isEnabled_ = isEnabled;
  update();
}

void EKycButtonAction::setLoading(bool isLoading) {
  brand_ = QColor::fromRgba(AppConfig::instance().getColor());
  isLoading_ = isLoading;
  updateSpinnerTimer();
  update();
}

QColor EKycButtonAction::fillColor() const {
  return isEnabled_ ? brand_ : EKycPalette::color(EKycPalette::kDisabledFill);
}

QSize EKycButtonAction::sizeHint() const {
  const int textWidth = fontMetrics().horizontalAdvance(text());
  return QSize(qMax(textWidth + 32, 120), 48);
}

QSize EKycButtonAction::minimumSizeHint() const { return QSize(kSpinnerSize + 16, 40); }

void EKycButtonAction::onClicked() {
  if (isEnabled_ && !isLoading_ && onPressed_) onPressed_();
}

void EKycButtonAction::updateSpinnerTimer() {
  if (isLoading_ && isVisible())
    spinnerTimer_.start();
  else
    spinnerTimer_.stop();
}

void EKycButtonAction::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  updateSpinnerTimer();
}

void EKycButtonAction::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  updateSpinnerTimer();
}

void EKycButtonAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(shape, fillColor());
  if (isDown()) p.fillPath(shape, QColor(0, 0, 0, 24));

  if (isLoading_) {
    const QRectF box((width() - kSpinnerSize) / 2.0, (height() - kSpinnerSize) / 2.0, kSpinnerSize, kSpinnerSize);
    QPen pen(Qt::white, 3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(box.adjusted(1.5, 1.5, -1.5, -1.5), -spinnerAngle_ * 16, 270 * 16);
    return;
  }
  p.setPen(Qt::white);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
