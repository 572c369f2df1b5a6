#include "components/ekyc_button_action_no_bg.h"

#include <QPainter>
#include <QPainterPath>

#include "components/ekyc_palette.h"
#include "platform/fonts.h"

EKycButtonActionNoBg::EKycButtonActionNoBg(const QString& title, std::function<void()> onPressed, QWidget* parent)
    : EKycButtonActionNoBg(title, false, std::move(onPressed), parent) {}

EKycButtonActionNoBg::EKycButtonActionNoBg(const QString& title, bool, std::function<void()> onPressed,
                                           QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)) {
  setObjectName(QStringLiteral("ekycButtonActionNoBg"));
  setText(title);
  setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 16));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
}

void EKycButtonActionNoBg::setTitle(const QString& title) {
  setText(title);
  update();
}

QSize EKycButtonActionNoBg::sizeHint() const {
  return QSize(qMax(fontMetrics().horizontalAdvance(text()) + 32, 120), 48);
}

void EKycButtonActionNoBg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor grey = EKycPalette::color(EKycPalette::kLightGrey);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.fillPath(shape, EKycPalette::color(EKycPalette::kWhite80));
  if (isDown()) p.fillPath(shape, QColor(0, 0, 0, 16));
  p.setPen(QPen(grey, 1));
  p.drawPath(shape);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
