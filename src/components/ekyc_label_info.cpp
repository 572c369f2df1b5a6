/*
 * Stacks a caption over a value whose colour the caller picks. Constructor and setters share the
 * same helpers, ShownText::setPlain for texts and setTextColor for colours, so a later change is
 * handled just like the first one.
 */
#include "components/ekyc_label_info.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/ekyc_palette.h"
#include "components/wrapping_label.h"
#include "platform/base/shown_text.h"
#include "platform/fonts.h"

namespace {

// Changes one role in a copy of the label's palette, leaving its other colours as they were.
void setTextColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

}  // namespace

EKycLabelInfo::EKycLabelInfo(const QString& label, const QString& value, const QColor& valueColor, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), value_(new WrappingLabel(this)) {
  setObjectName(QStringLiteral("ekycLabelInfo"));
  const QFont font = Fonts::font(QStringLiteral("svn_gilroy_medium"), 14);
  ShownText::setPlain(label_, label);
  ShownText::setPlain(value_, value);
  for (QLabel* l : {label_, value_}) {
    l->setFont(font);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  setTextColor(label_, EKycPalette::color(EKycPalette::kLightGrey));
  setTextColor(value_, valueColor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(label_);
  layout->addWidget(value_);
  // Maximum makes the size hint the upper limit, so a wide row does not stretch the block, though
  // a narrow one may still squeeze it.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void EKycLabelInfo::setLabel(const QString& label) { ShownText::setPlain(label_, label); }
void EKycLabelInfo::setValue(const QString& value) { ShownText::setPlain(value_, value); }
void EKycLabelInfo::setValueColor(const QColor& color) { setTextColor(value_, color); }
