/*
 * Builds the page once, in the constructor, as a single scrolling column that runs from the banner
 * and step indicator through the animation and advice to the start button. The back button and the
 * start button call lambdas that reach the page through a guarded pointer: one returns to
 * "/step_three", the other pushes "/step_three_liveness". The constructor starts the movie, and
 * the show and hide handlers then pause and resume that same movie through movie_.
 */
#include "step_three/ekyc_step_three_liveness_instruction.h"

#include <QLocale>
#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/ekyc_banner.h"
#include "components/ekyc_button_action.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "components/ekyc_step_indicator.h"
#include "helpers/navigator_helper.h"
#include "platform/base/assets.h"
#include "platform/fonts.h"
#include "components/page_setup.h"
#include "step_three/step_three_widgets.h"

namespace {

EKycMediumText* text(const QString& value, qreal size, QWidget* parent) {
  EKycMediumText::Fields fields;
  fields.text = value;
  fields.fontSize = size;
  fields.textAlign = Qt::AlignLeft;
  return new EKycMediumText(fields, parent);
}

}  // namespace

EKycStepThreeLivenessInstruction::EKycStepThreeLivenessInstruction(QWidget* parent) : QWidget(parent) {
  ekycSetUpPage(this, QStringLiteral("step_three_liveness_instruction"));
  // The widgets below are children of this inner widget and sit in its column, so they scroll
  // together, the start button included.
  QWidget* content = StepThree::scrollingContent(this);

  auto* column = new QVBoxLayout(content);
  // No side margins here, so the banner can use the full width; the text rows and the button add
  // their own 16 pixels on each side.
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(0);
  column->addWidget(new EKycBanner(0, content));
  column->addSpacing(9);
  // Child widgets hold the callbacks that capture this pointer. It turns null once the page is
  // destroyed, so a late call does nothing.
  QPointer<EKycStepThreeLivenessInstruction> self(this);
  auto* indicator = new EKycStepIndicator(3, [self] {
    if (self) self->onBackPressed();
  }, content);
  indicator->backButton()->setObjectName(QStringLiteral("step_three_liveness_instruction_back"));
  column->addWidget(indicator);
  column->addSpacing(9);

  auto* heading = text(QStringLiteral("3.3   Quay Video"), 16, content);
  heading->setObjectName(QStringLiteral("step_three_liveness_instruction_title"));
  heading->setContentsMargins(16, 0, 16, 0);
  column->addWidget(heading);

  auto* animation = new QLabel(content);
  animation->setObjectName(QStringLiteral("step_three_liveness_instruction_picture"));
  // The label is the movie's parent and deletes it; movie_ only borrows it for the show and hide
  // handlers.
  movie_ = new QMovie(Assets::resourcePath(QStringLiteral("assets/images/liveness_instruction.gif")), QByteArray(), animation);
  movie_->setScaledSize(QSize(300, 240));
  animation->setFixedSize(300, 240);
  animation->setMovie(movie_);
  movie_->start();
  column->addWidget(animation, 0, Qt::AlignHCenter);
  column->addSpacing(27);

  auto* lead = text(QStringLiteral("Để thông tin nhận diện được chính xác bạn vui lòng đảm bảo"), 14, content);
  lead->setContentsMargins(16, 0, 16, 0);
  column->addWidget(lead);
  column->addSpacing(9);
  auto* steps = text(QStringLiteral("1. Nhìn thẳng camera và cử động nhẹ\n2. Không đeo kính, khẩu trang để đạt kết quả tốt nhất"),
                     14, content);
  steps->setObjectName(QStringLiteral("step_three_liveness_instruction_steps"));
  steps->setContentsMargins(16, 0, 16, 0);
  column->addWidget(steps);
  column->addSpacing(9);

  auto* press = new QLabel(content);
  press->setObjectName(QStringLiteral("step_three_liveness_instruction_press_start"));
  // Set explicitly because the sentence is joined from styled spans, which lets one wrapping label
  // carry a bold word in the middle.
  press->setTextFormat(Qt::RichText);
  press->setWordWrap(true);
  press->setFont(Fonts::font(QStringLiteral("svn_gilroy_medium"), 14));
  QPalette dark = press->palette();
  dark.setColor(QPalette::WindowText, EKycPalette::color(EKycPalette::kDarkText));
  press->setPalette(dark);
  const QString medium = QStringLiteral("svn_gilroy_medium");
  press->setText(StepThree::richSpan(medium, QStringLiteral("Nhấn ")) +
                 StepThree::richSpan(QStringLiteral("svn_gilroy_bold"), QStringLiteral("Bắt đầu"), 700) +
                 StepThree::richSpan(medium, QStringLiteral(" thực hiện việc xác thực thông tin")));
  press->setContentsMargins(16, 0, 16, 0);
  column->addWidget(press);
  column->addSpacing(24);

  auto* start = new EKycButtonAction(QStringLiteral("Bắt đầu"), true, false, [self] {
    if (self) NavigatorHelper::pushNamed(self, QStringLiteral("/step_three_liveness"));
  }, content);
  start->setObjectName(QStringLiteral("step_three_liveness_instruction_start"));
  // The button gets its side margins from a layout of its own, where the text rows set them on the
  // label itself.
  auto* buttonRow = new QVBoxLayout();
  buttonRow->setContentsMargins(16, 0, 16, 0);
  buttonRow->addWidget(start);
  column->addLayout(buttonRow);
  // Takes up the spare height on a tall screen, so the rows stay together at the top.
  column->addStretch(1);
}

void EKycStepThreeLivenessInstruction::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only a paused movie is resumed. On the first show it is already running from the constructor,
  // and one that could not start is left alone.
  if (movie_->state() == QMovie::Paused) movie_->setPaused(false);
}

// Pauses rather than stops: showEvent looks for the Paused state, so a stopped movie would stay
// still, while a paused one goes on from the same frame.
void EKycStepThreeLivenessInstruction::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Under the face video and the pages after it nobody sees it.
  if (movie_->state() == QMovie::Running) movie_->setPaused(true);
}

void EKycStepThreeLivenessInstruction::onBackPressed() { StepThree::returnTo(this, QStringLiteral("/step_three")); }

void EKycStepThreeLivenessInstruction::mousePressEvent(QMouseEvent* event) {
  // Drops the keyboard focus only when a widget inside this page has it; focus elsewhere, or none
  // at all, is left as it is.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QWidget::mousePressEvent(event);
}
