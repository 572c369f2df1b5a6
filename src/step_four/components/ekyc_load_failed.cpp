/*
 * Lays out the notice for a failed load: the red message takes the spare width and wraps, with the
 * retry button beside it at a fixed size. The press goes straight to the caller's callback;
 * nothing here hides the notice afterwards.
 */
#include "step_four/components/ekyc_load_failed.h"

#include <QHBoxLayout>
#include <QLabel>

#include "components/ekyc_button_action.h"
#include "step_four/components/step_four_text.h"

EKycLoadFailed::EKycLoadFailed(const QString& text, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  StepFourText::Style style;
  style.colour = StepFourText::red();
  style.wrap = true;
  line_ = StepFourText::label(text, style, this);
  row->addWidget(line_, 1);
  // Brand-coloured, so that it reads as the way on and not as a disabled control.
  retry_ = new EKycButtonAction(kRetry, true, false, std::move(onRetry), this);
  retry_->setFixedSize(96, 40);
  row->addWidget(retry_, 0, Qt::AlignVCenter);
  // Naming the block "cards" names the button "cards_retry"; clearing the block's name clears the
  // button's as well.
  connect(this, &QObject::objectNameChanged, this,
          [this] { retry_->setObjectName(objectName().isEmpty() ? QString() : objectName() + QStringLiteral("_retry")); });
}

QString EKycLoadFailed::text() const { return line_->text(); }
