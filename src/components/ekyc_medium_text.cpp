/*
 * Keeps the full text and style in fields_ and has apply push them to the label, so each setter
 * changes its field first. The label itself receives only what ShownText::cut returns.
 */
#include "components/ekyc_medium_text.h"

#include "components/ekyc_palette.h"
#include "platform/base/shown_text.h"
#include "platform/fonts.h"

EKycMediumText::EKycMediumText(const Fields& fields, QWidget* parent) : WrappingLabel(parent), fields_(fields) {
  setWordWrap(true);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, EKycPalette::color(EKycPalette::kMediumGrey));
  setPalette(pal);
  // Inside a button a label would paint with the button's text role (black) instead.
  setForegroundRole(QPalette::WindowText);
  apply();
}

EKycMediumText::EKycMediumText(const QString& text, QWidget* parent) : EKycMediumText(Fields{text}, parent) {}

void EKycMediumText::setFields(const Fields& fields) {
  fields_ = fields;
  apply();
}

// Hides QLabel::setText, which is not virtual: a call through a QLabel pointer would bypass
// fields_, and the next apply would bring the old text back.
void EKycMediumText::setText(const QString& text) {
  fields_.text = text;
  QLabel::setText(ShownText::cut(text));
}

void EKycMediumText::setFontSize(qreal size) {
  fields_.fontSize = size;
  apply();
}

void EKycMediumText::apply() {
  QFont f = Fonts::font(QStringLiteral("svn_gilroy_medium"), fields_.fontSize, fields_.fontWeight);
  f.setStyle(fields_.fontStyle);
  setFont(f);
  // textAlign gives the horizontal side only; vertical centring is added here.
  setAlignment(fields_.textAlign | Qt::AlignVCenter);
  setTextFormat(Qt::PlainText);
  QLabel::setText(ShownText::cut(fields_.text));
}
