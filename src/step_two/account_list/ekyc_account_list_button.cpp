/*
 * Paints a small rounded button and passes its clicks to a callback. setState is the one place
 * that changes the enabled and loading flags after construction; the painting, the cursor, the
 * progress indicator and the click test all follow from them. Qt's own enabled state is not
 * touched.
 */
#include "step_two/account_list/ekyc_account_list_button.h"

#include <QPainter>

#include "components/ekyc_palette.h"
#include "components/progress_indicator.h"
#include "helpers/app_config.h"
#include "platform/fonts.h"

EKycAccountListButton::EKycAccountListButton(const QString& title, bool isEnabled, bool isLoading,
                                             std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent),
      isEnabled_(isEnabled),
      isLoading_(isLoading),
      onPressed_(std::move(onPressed)),
      progress_(new ProgressIndicator(20, this)) {
  setText(title);
  setFont(Fonts::font(QStringLiteral("svn_gilroy_semibold"), 14));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Since the widget stays enabled for Qt, clicks still arrive while it is grey or busy, and
    // this test is what stops them.
    if (isEnabled_ && !isLoading_ && onPressed_) onPressed_();
  });
  // Brings the indicator and the cursor in line with the flags from the start.
  setState(isEnabled, isLoading);
}

void EKycAccountListButton::setState(bool isEnabled, bool isLoading) {
  isEnabled_ = isEnabled;
  isLoading_ = isLoading;
  progress_->setVisible(isLoading);
  setCursor(isEnabled && !isLoading ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

QColor EKycAccountListButton::fillColor() const {
  return isEnabled_ ? QColor::fromRgba(AppConfig::instance().getColor())
                    : EKycPalette::color(EKycPalette::kDisabledFill);
}

// The indicator is in no layout, so it is centred by hand at each change of size.
void EKycAccountListButton::resizeEvent(QResizeEvent*) {
  progress_->move((width() - progress_->width()) / 2, (height() - progress_->height()) / 2);
}

void EKycAccountListButton::paintEvent(QPaintEvent*) {
  if (isLoading_) return;  // only the progress indicator shows
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(EKycPalette::color(EKycPalette::kLightGrey), 0.5));
  p.setBrush(fillColor());
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, text());
}
