/*
 * Paints one character of a code string as a rounded tile. The whole string is kept and the
 * character is picked by position at paint time, so a row of boxes can all be given the same code.
 */
#include "ekyc_otp/ekyc_otp_edit_text2.h"

#include <QPainter>
#include <QPainterPath>

#include "components/ekyc_palette.h"
#include "platform/fonts.h"

EKycOTPEditText2::EKycOTPEditText2(int position, const QString& code, QWidget* parent)
    : QWidget(parent), position_(position), code_(code) {
  setObjectName(QStringLiteral("otp_box_%1").arg(position));
  setFixedSize(kWidth, kHeight);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EKycOTPEditText2::setCode(const QString& code) {
  if (code == code_) return;
  code_ = code;
  update();
}

// At position 2 the code "12" gives an empty string, since 2 > 2 fails, and "123" gives "3".
QString EKycOTPEditText2::shownText() const { return code_.size() > position_ ? code_.mid(position_, 1) : QString(); }

void EKycOTPEditText2::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(rect()), 8, 8);
  p.fillPath(tile, EKycPalette::color(EKycPalette::kFieldFill));
  p.setPen(EKycPalette::color(EKycPalette::kDarkText));
  p.setFont(Fonts::font(QStringLiteral("svn_gilroy_bold"), 22));
  p.drawText(rect(), Qt::AlignCenter, shownText());
}
