/*
 * Builds one bulleted row from left to right: optional dot, title, optional required mark, bold
 * content. The optional labels are created only when asked for, and their pointers stay null
 * otherwise, which is what isDotShown() and isRequired() report. After construction the content
 * alone has a setter here.
 */
#include "step_four/components/ekyc_step_four_title_content_with_dot.h"

#include <QHBoxLayout>
#include <QLabel>

#include "platform/base/shown_text.h"
#include "step_four/components/step_four_text.h"

EKycStepFourTitleContentWithDot::EKycStepFourTitleContentWithDot(const QString& title, const QString& content,
                                                                 bool isRequired, bool hideDot, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Shared by the dot and the content. Wrapping is switched on after the dot has been made, so it
  // affects the content alone.
  StepFourText::Style bold;
  bold.weight = QFont::Bold;
  if (!hideDot) {
    dot_ = StepFourText::label(QStringLiteral("•"), bold, this);
    row->addWidget(dot_, 0, Qt::AlignTop);
    row->addSpacing(kGap);
  }
  title_ = StepFourText::label(title, {}, this);
  row->addWidget(title_, 0, Qt::AlignTop);
  if (isRequired) {
    StepFourText::Style mark;
    mark.size = 12;
    mark.colour = StepFourText::red();
    required_ = StepFourText::label(QStringLiteral(" (*)"), mark, this);
    row->addWidget(required_, 0, Qt::AlignTop);
  }
  // This gap follows the required mark when there is one, otherwise the title.
  row->addSpacing(kGap);
  // The content may be a server text of any length: it takes the rest of the row and wraps there.
  bold.wrap = true;
  content_ = StepFourText::label(content, bold, this);
  content_->setObjectName(QStringLiteral("content"));
  row->addWidget(content_, 1, Qt::AlignTop);
}

QString EKycStepFourTitleContentWithDot::title() const { return title_->text(); }
QString EKycStepFourTitleContentWithDot::content() const { return content_->text(); }
void EKycStepFourTitleContentWithDot::setContent(const QString& content) { ShownText::setPlain(content_, content); }
