#include "components/limited_input.h"

#include <QLineEdit>
#include <QStringView>

#include "platform/base/shown_text.h"

LimitedInput::LimitedInput(QLineEdit* edit, int maxLength)
    : QObject(edit), edit_(edit), maxLength_(maxLength), value_(edit->text()), shown_(edit->text()) {
  connect(edit, &QLineEdit::textEdited, this, &LimitedInput::onTextEdited);
  // A text put on the line edit by other means than setValue is the value.
  connect(edit, &QLineEdit::textChanged, this, [this] {
    if (setting_ || !edit_ || edit_->text() == shown_) return;
    shown_ = value_ = edit_->text();
  });
}

LimitedInput::Edit LimitedInput::limit(const QString& before, const QString& after, int cursor, int maxLength) {
  cursor = qBound(0, cursor, int(after.size()));
  if (after.size() <= maxLength) return {after, cursor};
  // Where the edit happened: what the two texts share at the end (behind the cursor, which
  // stands behind what was added) and at the start.
  auto sharesTail = [&](qsizetype n) {
    return n <= before.size() && QStringView(before).right(n) == QStringView(after).right(n);
  };
  qsizetype tail = after.size() - cursor;
  if (!sharesTail(tail)) {
    tail = 0;
    while (tail < before.size() && tail < after.size() &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
      ++tail;
  }
  qsizetype head = 0;
  const qsizetype headEnd = qMin(before.size(), after.size()) - tail;
  while (head < headEnd && before.at(head) == after.at(head)) ++head;
  const qsizetype removed = before.size() - head - tail;
  const qsizetype added = after.size() - head - tail;
  if (added <= 0) return {after, cursor};  // only deleted
  qsizetype keep = qMin(added, maxLength - (before.size() - removed));
  if (keep > 0 && after.at(head + keep - 1).isHighSurrogate()) --keep;
  // Nothing fits: the keystroke, paste or commit does nothing at all.
  if (keep <= 0) return {before, int(head + removed)};
  return {after.left(head) + after.mid(head, keep) + after.right(tail), int(head + keep)};
}

void LimitedInput::setValue(const QString& value) {
  value_ = value;
  if (!edit_) return;
  setting_ = true;
  edit_->setText(ShownText::cut(value));
  setting_ = false;
  shown_ = edit_->text();
}

void LimitedInput::onTextEdited(const QString& text) {
  if (!edit_) return;
  const Edit kept = limit(shown_, text, edit_->cursorPosition(), maxLength_);
  if (kept.text != text) {
    setting_ = true;
    edit_->setText(kept.text);
    edit_->setCursorPosition(kept.cursor);
    setting_ = false;
  }
  if (kept.text == shown_) return;
  shown_ = value_ = kept.text;
  emit edited(value_);
}
