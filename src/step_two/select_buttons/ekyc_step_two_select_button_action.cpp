#include "step_two/select_buttons/ekyc_step_two_select_button_action.h"

#include <QPainter>
#include <QPainterPath>

#include "components/ekyc_palette.h"
#include "helpers/app_config.h"
#include "platform/fonts.h"

EKycStepTwoSelectButtonAction::EKycStepTwoSelectButtonAction(const QString& title, std::function<void()> onPressed,
                                                             QWidget* parent)
    : QAbstractButton(parent), onPressed_(std::move(onPressed)) {
  setText(title);
  setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 13));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onPressed_) onPressed_();
  });
}

QColor EKycStepTwoSelectButtonAction::fillColor() const { return QColor::fromRgba(AppConfig::instance().getColor()); }

namespace {
constexpr int kPadding = 12;
constexpr int kLeastPadding = 4;
constexpr int kHeight = 36;
}  // namespace

QSize EKycStepTwoSelectButtonAction::titleSize(const QAbstractButton& button) {
  return QSize(button.fontMetrics().horizontalAdvance(button.text()) + 2 * kPadding, kHeight);
}

QSize EKycStepTwoSelectButtonAction::smallestSize(const QAbstractButton& button) {
  return QSize(button.fontMetrics().horizontalAdvance(QChar(0x2026)) + 2 * kLeastPadding, kHeight);
}

QString EKycStepTwoSelectButtonAction::shownTitle(const QAbstractButton& button) {
  return button.fontMetrics().elidedText(button.text(), Qt::ElideRight, button.width() - 2 * kLeastPadding);
}

QSize EKycStepTwoSelectButtonAction::sizeHint() const { return titleSize(*this); }

QSize EKycStepTwoSelectButtonAction::minimumSizeHint() const { return smallestSize(*this); }

void EKycStepTwoSelectButtonAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(EKycPalette::color(EKycPalette::kLightGrey), 0.5));
  p.setBrush(fillColor());
  p.drawRoundedRect(r, kRadius, kRadius);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, shownTitle(*this));
}
