/*
 * Sets up a bold label in the brand colour, centred vertically whatever horizontal alignment is
 * passed. The colour is read once, at construction.
 */
#include "step_four/components/ekyc_step_four_title_text.h"

#include "helpers/app_config.h"
#include "platform/fonts.h"

EKycStepFourTitleText::EKycStepFourTitleText(const QString& text, qreal fontSize, Qt::Alignment textAlign,
                                             QWidget* parent)
    : QLabel(parent) {
  // Plain text keeps Qt from detecting markup, so tags in a title would appear as typed.
  setTextFormat(Qt::PlainText);
  setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), fontSize, QFont::Bold));
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, AppConfig::instance().getColor());
  setPalette(pal);
  setAlignment(textAlign | Qt::AlignVCenter);
  setText(text);
}
