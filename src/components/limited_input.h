#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

// What a line edit holds and how much a person may type into it. The limit bounds what the
// person adds (typing, pasting, dropping, an input method's commit), never a value put there by
// setValue: a prefilled value is shown and kept whole, however long, until the person edits it.
// While the text is at or over the limit nothing more can be added; deleting always works; an
// addition that does not fit is cut to what does, never inside a character written as two
// UTF-16 units. (QLineEdit::setMaxLength would cut a value set with setText, and splits such a
// character at the limit.)
//
// Listen to `edited`, not to the line edit's textEdited: the limit applies between the two.
class LimitedInput : public QObject {
  Q_OBJECT
 public:
  // The text the person's edit leaves, and where the cursor stands in it.
  struct Edit {
    QString text;
    int cursor = 0;
    bool operator==(const Edit&) const = default;
  };

  // Parented to `edit`; it lives as long as the line edit.
  LimitedInput(QLineEdit* edit, int maxLength);

  // An edit by the person took `before` to `after` (the cursor at `cursor`, just behind what was
  // added): the part of the addition that fits under `maxLength`, or `before` when none does.
  static Edit limit(const QString& before, const QString& after, int cursor, int maxLength);

  void setMaxLength(int maxLength) { maxLength_ = maxLength; }
  int maxLength() const { return maxLength_; }

  // Puts `value` on the field, whole. A value too long to lay out is shown cut (ShownText) and
  // still kept whole; the person's first edit makes what the field shows the value.
  void setValue(const QString& value);
  // The value set, or the text as the person left it.
  const QString& value() const { return value_; }

 signals:
  // The person changed the value (within the limit).
  void edited(const QString& value);

 private:
  void onTextEdited(const QString& text);

  QPointer<QLineEdit> edit_;
  int maxLength_;
  QString value_;
  QString shown_;  // the line edit's text as this object last saw it
  bool setting_ = false;
};
