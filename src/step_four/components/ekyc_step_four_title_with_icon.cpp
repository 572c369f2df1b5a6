/*
 * Lays out a title row: a picture scaled to a fixed square, the title, and an italic suffix if one
 * is given. The parts are centred on one another vertically and packed to the left.
 */
#include "step_four/components/ekyc_step_four_title_with_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include "platform/base/assets.h"
#include "step_four/components/step_four_text.h"

EKycStepFourTitleWithIcon::EKycStepFourTitleWithIcon(const QString& iconKey, const QString& title,
                                                     const QString& suffix, QWidget* parent)
    : QWidget(parent), iconKey_(iconKey) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("title_icon"));
  icon->setFixedSize(kIconSize, kIconSize);
  icon->setScaledContents(true);
  icon->setPixmap(QPixmap(Assets::resourcePath(iconKey)));
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addSpacing(8);
  title_ = StepFourText::label(title, {}, this);
  row->addWidget(title_, 0, Qt::AlignVCenter);
  // An empty suffix creates no label; suffix_ stays null and suffix() answers with an empty
  // string.
  if (!suffix.isEmpty()) {
    StepFourText::Style italic;
    italic.italic = true;
    suffix_ = StepFourText::label(suffix, italic, this);
    row->addWidget(suffix_, 0, Qt::AlignVCenter);
  }
  // The stretch takes the spare width, so the suffix stays right behind the title instead of
  // drifting away from it.
  row->addStretch(1);
}

QString EKycStepFourTitleWithIcon::title() const { return title_->text(); }
QString EKycStepFourTitleWithIcon::suffix() const { return suffix_ ? suffix_->text() : QString(); }
