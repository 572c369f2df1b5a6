#include "step_two/select_buttons/ekyc_step_two_select_button_action_no_bg.h"

#include <QPainter>

#include "components/ekyc_palette.h"
#include "platform/fonts.h"
#include "step_two/select_buttons/ekyc_step_two_select_button_action.h"

EKycStepTwoSelectButtonActionNoBg::EKycStepTwoSelectButtonActionNoBg(const QString& title,
                                                                     std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)) {
  setText(title);
  setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 13));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
}

QColor EKycStepTwoSelectButtonActionNoBg::fillColor() const { return EKycPalette::color(EKycPalette::kWhite80); }

QSize EKycStepTwoSelectButtonActionNoBg::sizeHint() const { return EKycStepTwoSelectButtonAction::titleSize(*this); }

QSize EKycStepTwoSelectButtonActionNoBg::minimumSizeHint() const {
  return EKycStepTwoSelectButtonAction::smallestSize(*this);
}

void EKycStepTwoSelectButtonActionNoBg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = EKycStepTwoSelectButtonAction::kRadius;
  p.setPen(QPen(EKycPalette::color(EKycPalette::kLightGrey), 1));
  p.setBrush(fillColor());
  p.drawRoundedRect(r, radius, radius);
  p.setPen(EKycPalette::color(EKycPalette::kMediumGrey));
  p.drawText(rect(), Qt::AlignCenter, EKycStepTwoSelectButtonAction::shownTitle(*this));
}
