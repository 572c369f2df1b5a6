#include "ekyc_otp/ekyc_otp_edit_texts2.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProxyStyle>
#include <QTimer>

#include "components/limited_input.h"

#include "ekyc_otp/ekyc_otp_edit_text2.h"

namespace {

// The input draws no caret: only the boxes show the code.
class NoCaretStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// Typing always appends and deleting removes the last character: the caret stays at the end.
class CodeInput : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    toEnd();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLineEdit::mouseReleaseEvent(event);
    if (!hasSelectedText()) toEnd();
  }

 private:
  void toEnd() {
    // Later than the base class, which may place the caret on a click.
    QTimer::singleShot(0, this, [this] {
      if (!hasSelectedText()) setCursorPosition(text().size());
    });
  }
};

}  // namespace

EKycOTPEditTexts2::EKycOTPEditTexts2(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("otp_code_boxes"));
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addStretch(1);
  for (int i = 0; i < kCount; ++i) {
    boxes_[i] = new EKycOTPEditText2(i, QString(), this);
    row->addWidget(boxes_[i]);
  }
  row->addStretch(1);

  input_ = new CodeInput(this);
  input_->setObjectName(QStringLiteral("otp_input"));
  // Typing stops at six, never inside a character of two UTF-16 units.
  new LimitedInput(input_, kCount);
  input_->setInputMethodHints(Qt::ImhDigitsOnly);
  input_->setFrame(false);
  input_->setContextMenuPolicy(Qt::DefaultContextMenu);  // copy, cut, paste, select all
  auto* style = new NoCaretStyle;
  style->setParent(input_);
  input_->setStyle(style);
  input_->setStyleSheet(QStringLiteral(
      "QLineEdit { background: transparent; border: none; color: transparent;"
      " selection-background-color: transparent; selection-color: transparent; }"));
  input_->raise();
  // What the input holds once the limit has had its say: an edit past it is taken back
  // before the last change signal, which still carries the text as typed.
  connect(input_, &QLineEdit::textChanged, this, [this] { emit textChanged(input_->text()); });
}

void EKycOTPEditTexts2::setCode(const QString& code) {
  for (auto* box : boxes_) box->setCode(code);
}

void EKycOTPEditTexts2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  input_->setGeometry(0, 0, width(), kHeight);
}

void EKycOTPEditTexts2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (focusedOnce_) return;
  focusedOnce_ = true;
  input_->setFocus(Qt::OtherFocusReason);
}
