/*
 * Paints a small outlined button by hand and passes its clicks to the callback given at
 * construction; with an empty callback a click does nothing.
 */
#include "step_four/components/ekyc_detail_button.h"

#include <QPainter>

#include "helpers/app_config.h"
#include "platform/fonts.h"

EKycDetailButton::EKycDetailButton(const QString& title, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 14));
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
}

void EKycDetailButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor brand = AppConfig::instance().getColor();
  p.setPen(QPen(brand, 1));
  p.setBrush(QColor(255, 255, 255, 200));
  // A 1-pixel pen straddles the path, so the half-pixel inset keeps the whole border inside the
  // widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.setPen(brand);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}
