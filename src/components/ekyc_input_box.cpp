/*
 * Draws a rounded fill and a thin border behind a line edit stripped of its own frame and
 * background. Focus given to the box passes on to the line edit, and a new border colour only
 * triggers a repaint.
 */
#include "components/ekyc_input_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "components/ekyc_palette.h"
#include "platform/fonts.h"

EKycInputBox::EKycInputBox(QWidget* parent) : QWidget(parent), edit_(new QLineEdit(this)) {
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  edit_->setFrame(false);
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit_->setFont(Fonts::font(QStringLiteral("svn_gilroy"), 16));
  QPalette pal = edit_->palette();
  // An opaque base would cover the fill painted by the box.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, EKycPalette::color(EKycPalette::kDarkText));
  pal.setColor(QPalette::PlaceholderText, EKycPalette::color(EKycPalette::kLightGrey));
  edit_->setPalette(pal);
  edit_->setAutoFillBackground(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 0, 12, 0);
  layout->addWidget(edit_);
  setFocusProxy(edit_);
}

void EKycInputBox::setBorderColor(const QColor& color) {
  if (border_ == color) return;
  border_ = color;
  update();
}

void EKycInputBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The pen is centred on the path, so the half-pixel inset keeps the border inside: at height 48
  // the path runs from 0.5 to 47.5 and the line covers 0 to 48.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  p.fillPath(shape, EKycPalette::color(EKycPalette::kFieldFill));
  p.setPen(QPen(border_, 1));
  p.drawPath(shape);
}
