/*
 * Keeps a titled line edit and the line below it in step with one set of options. Typing arrives
 * from LimitedInput at onEdited, which drops the shown error, redraws and then runs the callback;
 * focus changes arrive at eventFilter, which redraws and reports a lasting loss of focus. The
 * setters for title, hint, subtitle, error and enabled state store the value and call refresh,
 * which derives the visible state from it. The error on display lives in shownError_, apart from
 * options_.errorText, so that an edit can clear it.
 */
#include "components/ekyc_edit_text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "components/ekyc_medium_text.h"
#include "components/limited_input.h"
#include "components/ekyc_palette.h"
#include "platform/fonts.h"

namespace {

// An empty string counts as absent, so an empty error neither shows a line nor colours the border.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

// shownError_ reads options_, not the parameter, whose content has been moved out by then; this
// relies on options_ being declared first.
EKycEditText::EKycEditText(const QString& key, const QString& text, Options options, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      shownError_(options_.errorText),
      title_(new EKycMediumText(QString(), this)),
      titleGap_(new QSpacerItem(0, kGap, QSizePolicy::Minimum, QSizePolicy::Fixed)),
      box_(new EKycInputBox(this)),
      limit_(new LimitedInput(box_->lineEdit(), options_.maxLength)),
      message_(new QLabel(this)) {
  setObjectName(key.isEmpty() ? QStringLiteral("ekycEditText") : key + QStringLiteral("Field"));
  input()->setObjectName(key.isEmpty() ? QStringLiteral("ekycEditTextInput") : key);
  message_->setFont(Fonts::font(QStringLiteral("svn_gilroy"), 12));
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(title_);
  layout->addItem(titleGap_);
  layout->addWidget(box_);
  layout->addSpacing(kGap);
  layout->addWidget(message_);
  setFocusProxy(input());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  // Set before the edited signal is connected, so the starting text cannot reach the callback.
  limit_->setValue(text);
  input()->installEventFilter(this);
  connect(limit_, &LimitedInput::edited, this, &EKycEditText::onEdited);
  refresh();
}

QString EKycEditText::text() const { return limit_->value(); }

bool EKycEditText::isErrorShown() const { return present(shownError_); }

// The shown error is left alone; after construction only an edit or setErrorText changes it.
void EKycEditText::setText(const QString& text) {
  if (limit_->value() == text) return;
  limit_->setValue(text);
}

void EKycEditText::setErrorText(const std::optional<QString>& errorText) {
  options_.errorText = errorText;
  shownError_ = errorText;
  refresh();
}

void EKycEditText::setTitle(const std::optional<QString>& title) {
  options_.title = title;
  refresh();
}

void EKycEditText::setHintText(const std::optional<QString>& hintText) {
  options_.hintText = hintText;
  refresh();
}

void EKycEditText::setSubTitle(const std::optional<QString>& subTitle) {
  options_.subTitle = subTitle;
  refresh();
}

void EKycEditText::setMaxLength(int maxLength) {
  options_.maxLength = maxLength;
  limit_->setMaxLength(maxLength);
}

void EKycEditText::setEnabledFlag(bool enabled) {
  options_.enabled = enabled;
  refresh();
}

void EKycEditText::onEdited(const QString& text) {
  // Clearing comes first so that an error the callback sets through setErrorText stays on display.
  shownError_.reset();
  refresh();
  if (options_.callback) options_.callback(text);
}

bool EKycEditText::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input()) {
    if (event->type() == QEvent::FocusIn) {
      refresh();
    } else if (event->type() == QEvent::FocusOut) {
      // A context menu takes the focus only for a moment; the field keeps it.
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // The input no longer has the focus here, so a pending error can turn the border red. The
        // handler runs afterwards and may set a new error, which refreshes again.
        refresh();
        if (options_.onEditTextLostFocus) {
          try {
            options_.onEditTextLostFocus();
          } catch (...) {
            // A failing lost-focus handler must not take the field down with it.
          }
        }
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void EKycEditText::refresh() {
  const bool hasTitle = present(options_.title);
  title_->setText(hasTitle ? *options_.title : QString());
  title_->setVisible(hasTitle);
  // A spacer cannot be hidden, so without a title its height goes from 8 to 0. The layout takes up
  // the new size only once it is invalidated, as at the end of this method.
  titleGap_->changeSize(0, hasTitle ? kGap : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);

  input()->setPlaceholderText(options_.hintText.value_or(QString()));
  input()->setReadOnly(!options_.enabled);
  input()->setFocusPolicy(options_.enabled ? Qt::StrongFocus : Qt::NoFocus);
  input()->setInputMethodHints(options_.currentTextInputType.value_or(EKycKeyboard::kText));

  const bool focused = input()->hasFocus();
  // During typing the border stays white even with an error set; the message line still shows it.
  box_->setBorderColor(!focused && isErrorShown() ? EKycPalette::color(EKycPalette::kErrorRed) : QColor(Qt::white));

  QPalette pal = message_->palette();
  if (isErrorShown()) {
    message_->setText(*shownError_);
    pal.setColor(QPalette::WindowText, EKycPalette::color(EKycPalette::kErrorRed));
    message_->setVisible(true);
  } else if (options_.subTitle) {
    // Being set is enough here: an empty subtitle keeps the line visible, unlike an empty error.
    message_->setText(*options_.subTitle);
    pal.setColor(QPalette::WindowText, EKycPalette::color(EKycPalette::kDarkText));
    message_->setVisible(true);
  } else {
    message_->clear();
    message_->setVisible(false);
  }
  message_->setPalette(pal);
  if (layout()) layout()->invalidate();
}
