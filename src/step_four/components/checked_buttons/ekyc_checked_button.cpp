#include "step_four/components/checked_buttons/ekyc_checked_button.h"

#include <QPainter>
#include <QPixmap>

#include "components/ekyc_palette.h"
#include "helpers/app_config.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"

namespace {
QFont nameFont() { return Fonts::font(QStringLiteral("svn_gilroy_medium"), 14); }
}  // namespace

EKycCheckedButton::EKycCheckedButton(EKycCheckedButtonModel model, bool isChecked, bool isLast,
                                     std::function<void(const EKycCheckedButtonModel&)> onTap, QWidget* parent)
    : QAbstractButton(parent), model_(std::move(model)), isChecked_(isChecked), isLast_(isLast), onTap_(std::move(onTap)) {
  setText(model_.name);
  setCursor(Qt::PointingHandCursor);
  setFont(nameFont());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_(model_);
  });
}

void EKycCheckedButton::setCheckedBox(bool isChecked) {
  isChecked_ = isChecked;
  update();
}

QSize EKycCheckedButton::sizeHint() const {
  const int text = fontMetrics().horizontalAdvance(model_.name);
  return QSize(kPadding + kMark + 8 + text + kPadding, kHeight);
}

QSize EKycCheckedButton::minimumSizeHint() const { return sizeHint(); }

void EKycCheckedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor brand = AppConfig::instance().getColor();
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(isChecked_ ? brand : EKycPalette::color(EKycPalette::kLightGrey), 1));
  p.setBrush(isChecked_ ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
  p.drawRoundedRect(box, 4, 4);

  const QRectF mark(kPadding, (height() - kMark) / 2.0, kMark, kMark);
  if (isChecked_) {
    p.drawPixmap(mark.toRect(), QPixmap(Assets::resourcePath(QStringLiteral("assets/images/ic_checked.png"))));
  } else {
    p.setPen(QPen(EKycPalette::color(EKycPalette::kLightGrey), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(mark.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
  p.setPen(isChecked_ ? brand : EKycPalette::color(EKycPalette::kDarkText));
  p.setFont(nameFont());
  const QRectF textRect(mark.right() + 8, 0, width() - mark.right() - 8 - kPadding, height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, model_.name);
}
