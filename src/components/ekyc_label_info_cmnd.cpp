/*
 * Shows a caption and a value in a block whose width follows the screen instead of the content.
 * EKycScreenWidthWatcher calls relayout when the widget changes parent, is shown or sees its
 * window resized, and the value wraps within the width set there.
 */
#include "components/ekyc_label_info_cmnd.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/ekyc_palette.h"
#include "components/ekyc_screen_width.h"
#include "components/wrapping_label.h"
#include "platform/base/shown_text.h"
#include "platform/fonts.h"

EKycLabelInfoCMND::EKycLabelInfoCMND(const QString&, const QString& value, const QColor&, QWidget* parent)
    : QWidget(parent),
      label_(new QLabel(QStringLiteral("Nơi cấp"), this)),
      value_(new WrappingLabel(this)) {
  setObjectName(QStringLiteral("ekycLabelInfoCMND"));
  ShownText::setPlain(value_, value);
  const QFont font = Fonts::font(QStringLiteral("svn_gilroy_medium"), 14);
  const std::pair<QLabel*, QRgb> lines[] = {{label_, EKycPalette::kLightGrey}, {value_, EKycPalette::kDarkText}};
  for (const auto& [l, rgb] : lines) {
    l->setFont(font);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, EKycPalette::color(rgb));
    l->setPalette(pal);
  }
  value_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(label_);
  layout->addWidget(value_);
  // The watcher is a child of this widget and is destroyed with it, so the captured pointer does
  // not outlive its target.
  new EKycScreenWidthWatcher(this, [this] { relayout(); });
  // The watcher reports only later changes, so the first width is set by hand.
  relayout();
}

EKycLabelInfoCMND::EKycLabelInfoCMND(const QString& value, QWidget* parent)
    : EKycLabelInfoCMND(QString(), value, QColor(), parent) {}

void EKycLabelInfoCMND::setValue(const QString& value) { ShownText::setPlain(value_, value); }

void EKycLabelInfoCMND::relayout() {
  // A screen width of 375 gives 279; one under 96 gives 0 instead of a negative width.
  setFixedWidth(qMax(0, qRound(ekycScreenWidth(this)) - kScreenMargin));
}
