/*
 * Runs a phone number entry whose counter falls as characters are typed. LimitedInput reports
 * edits to onEdited, which hands the text to the callback and then renews the counter; text set by
 * the screen goes through setText, which renews the counter itself. The error is separate: it
 * changes only through setErrorText, and refresh derives the error line and the border from it and
 * from the focus.
 */
#include "components/ekyc_edit_text_phone_number.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "components/limited_input.h"
#include "platform/fonts.h"

namespace {

// The colour is fixed here for the error and counter lines, so later updates change only text or
// visibility.
QLabel* smallLine(QWidget* parent, QRgb color) {
  auto* label = new QLabel(parent);
  label->setFont(Fonts::font(QStringLiteral("svn_gilroy"), 12));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, EKycPalette::color(color));
  label->setPalette(pal);
  return label;
}

}  // namespace

EKycEditTextPhoneNumber::EKycEditTextPhoneNumber(Fields fields, QWidget* parent)
    : QWidget(parent),
      fields_(std::move(fields)),
      title_(new EKycMediumText(QStringLiteral("Nhập số điện thoại"), this)),
      box_(new EKycInputBox(this)),
      error_(smallLine(this, EKycPalette::kErrorRed)),
      counter_(smallLine(this, EKycPalette::kDarkText)) {
  // An empty key falls back to a fixed name; the key "phone" names the line edit "phone" and the
  // whole field "phoneField".
  const QString key = fields_.key.isEmpty() ? QStringLiteral("ekycEditTextPhoneNumber") : fields_.key;
  setObjectName(key + QStringLiteral("Field"));
  input()->setObjectName(key);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(title_);
  layout->addSpacing(8);
  layout->addWidget(box_);
  layout->addSpacing(8);
  layout->addWidget(error_);
  layout->addWidget(counter_);
  setFocusProxy(input());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  input()->setPlaceholderText(QStringLiteral("09xx xxx xxx"));
  input()->setInputMethodHints(EKycKeyboard::kPhone);
  input()->setText(fields_.text);
  limit_ = new LimitedInput(input(), kMaxLength);
  input()->installEventFilter(this);
  counter_->setText(counterFor(fields_.text));
  connect(limit_, &LimitedInput::edited, this, &EKycEditTextPhoneNumber::onEdited);
  refresh();
}

// Counts characters, spaces included: "0912" gives 10 - 4 and reads "Còn lại 6/10 số".
QString EKycEditTextPhoneNumber::counterFor(const QString& text) {
  return QStringLiteral("Còn lại %1/10 số").arg(kMaxLength - text.length());
}

QString EKycEditTextPhoneNumber::text() const { return input()->text(); }

QString EKycEditTextPhoneNumber::counterText() const { return counter_->text(); }

void EKycEditTextPhoneNumber::setText(const QString& text) {
  if (input()->text() == text) return;
  const QSignalBlocker block(input());
  limit_->setValue(text);
  // onEdited is not relied on for text set by the screen, so the counter is renewed here, from
  // what the box really holds.
  counter_->setText(counterFor(input()->text()));
}

void EKycEditTextPhoneNumber::setErrorText(const QString& errorText) {
  fields_.errorText = errorText;
  refresh();
}

// The error stays as it is; a screen that wants an edit to clear it has to call setErrorText.
void EKycEditTextPhoneNumber::onEdited(const QString& text) {
  if (fields_.callback) fields_.callback(text);
  counter_->setText(counterFor(text));
}

bool EKycEditTextPhoneNumber::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input()) {
    if (event->type() == QEvent::FocusIn) {
      refresh();
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      // The border is settled before the handler runs; an error set by the handler refreshes it
      // again.
      refresh();
      if (fields_.onLostFocus) fields_.onLostFocus();
    }
  }
  return QWidget::eventFilter(watched, event);
}

// A plain QWidget subclass draws no background of its own, so the white behind the title and the
// lines is painted here.
void EKycEditTextPhoneNumber::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Qt::white);
}

void EKycEditTextPhoneNumber::refresh() {
  const bool hasError = !fields_.errorText.isEmpty();
  error_->setText(fields_.errorText);
  error_->setVisible(hasError);
  const bool focused = input()->hasFocus();
  box_->setBorderColor(!focused && hasError ? EKycPalette::color(EKycPalette::kErrorRed) : QColor(Qt::white));
  if (layout()) layout()->invalidate();
}
