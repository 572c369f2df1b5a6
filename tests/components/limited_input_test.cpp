// The typing limit of the text fields: it bounds what a person adds, never a value given to the
// field, and never splits a character written as two UTF-16 units.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "component_test_util.h"
#include "components/ekyc_edit_text.h"
#include "components/limited_input.h"
#include "platform/base/shown_text.h"
#include "support/qt_printers.h"

using namespace component_test;

namespace {

const QString kEmoji = QString::fromUtf8("😀");   // two UTF-16 units
const QString kRareHan = QString::fromUtf8("𠀋");  // two UTF-16 units

bool hasLoneSurrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate())) return true;
    if (text.at(i).isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate())) return true;
  }
  return false;
}

TEST(LimitedInput, WhatAnEditLeaves) {
  const QString a5 = QStringLiteral("abcde");
  const struct {
    const char* label;
    QString before, after;
    int cursor, max;
    QString text;
    int cursorAfter;
  } cases[] = {
      {"typing under the limit", "ab", "abc", 3, 5, "abc", 3},
      {"typing at the limit", a5, "abcdXe", 5, 5, a5, 4},
      {"typing over the limit (a longer value given)", "abcdefg", "abcdefgX", 8, 5, "abcdefg", 7},
      {"deleting over the limit", "abcdefg", "abcdfg", 4, 5, "abcdfg", 4},
      {"replacing while over the limit", "abcdefg", "aXdefg", 2, 5, "abcdefg", 3},
      {"a paste cut to what fits", "ab", "abWXYZ", 6, 4, "abWX", 4},
      {"a paste in the middle", "abcd", "ab12345cd", 7, 6, "ab12cd", 4},
      {"a paste over a selection", a5, "aWXYZde", 5, 5, "aWXde", 3},
      // The cursor tells where repeated letters were added.
      {"the place of an addition of repeated letters", "xy", "xyxyy", 4, 3, "xyy", 2},
      {"an emoji where one unit is left", "abcd", "abcd" + kEmoji, 6, 5, "abcd", 4},
      {"an emoji where two are left", "abc", "abc" + kEmoji + "x", 6, 5, "abc" + kEmoji, 5},
      {"a letter and a rare Han character where two units are left", "abc", "abcx" + kRareHan, 6, 5, "abcx", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const LimitedInput::Edit edit = LimitedInput::limit(c.before, c.after, c.cursor, c.max);
    EXPECT_EQ(edit.text, c.text);
    EXPECT_EQ(edit.cursor, c.cursorAfter);
    EXPECT_FALSE(hasLoneSurrogate(edit.text));
  }
}

// A field on a screen, with a second widget to take the focus.
struct Field {
  Screen screen;
  EKycEditText* field;
  QStringList changes;

  Field(const QString& text, int maxLength) {
    field = new EKycEditText(QStringLiteral("email"), text,
                             {.maxLength = maxLength, .callback = [this](const QString& t) { changes << t; }});
    screen.add(field);
    screen.finishLayout();
    field->input()->setFocus(Qt::MouseFocusReason);
    field->input()->end(false);
    QApplication::processEvents();
  }
  void type(const QString& text) {
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, field->input(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
  void commit(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field->input(), &event);
  }
  void paste(const QString& text) {
    QApplication::clipboard()->setText(text);
    field->input()->paste();
  }
};

TEST(LimitedInput, AGivenValueIsShownAndKeptWholeAndOnlyAdditionsAreLimited) {
  const QString email = QStringLiteral("nguyen.thi.thu.huong.1992@yahoo.com.vn");  // 38 of 35
  Field f(email, 35);
  EXPECT_EQ(f.field->text(), email);
  EXPECT_EQ(f.field->input()->text(), email);
  // Over the limit: typing, pasting and a commit add nothing and report nothing.
  f.type(QStringLiteral("x"));
  f.paste(QStringLiteral("yz"));
  f.commit(QStringLiteral("w"));
  EXPECT_EQ(f.field->text(), email);
  EXPECT_TRUE(f.changes.isEmpty());
  // Deleting works, and each deletion is reported.
  for (int i = 0; i < 4; ++i) QTest::keyClick(f.field->input(), Qt::Key_Backspace);
  EXPECT_EQ(f.changes.size(), 4);
  EXPECT_EQ(f.field->text(), email.left(34));
  // One unit left: an emoji does not fit, a letter does.
  f.commit(kEmoji);
  EXPECT_EQ(f.field->text(), email.left(34));
  f.commit(QStringLiteral("n") + kEmoji);
  EXPECT_EQ(f.field->text(), email.left(34) + QStringLiteral("n"));
  EXPECT_EQ(f.changes.last(), f.field->text());
  EXPECT_EQ(f.field->input()->text(), f.field->text());
  // A value given again is kept whole, whatever the limit.
  f.field->setText(email + email);
  EXPECT_EQ(f.field->text(), email + email);
  EXPECT_EQ(f.field->input()->text(), email + email);
}

TEST(LimitedInput, AnAdditionThatDoesNotFitIsCutBetweenCharacters) {
  Field f(QString(), 5);
  f.paste(QStringLiteral("abcd") + kRareHan + QStringLiteral("ef"));
  EXPECT_EQ(f.field->text(), QStringLiteral("abcd"));
  EXPECT_EQ(f.field->input()->cursorPosition(), 4);
  QTest::keyClick(f.field->input(), Qt::Key_Backspace);
  f.commit(kEmoji);
  EXPECT_EQ(f.field->text(), QStringLiteral("abc") + kEmoji);
  EXPECT_FALSE(hasLoneSurrogate(f.field->text()));
  EXPECT_EQ(f.changes.last(), f.field->text());
}

// A text put on the line edit by other means than the field's own (the line edit's setText, as
// a completer or an undo does) is what the limit goes on from: at the limit, a letter typed in
// the middle adds nothing, and deleting works from there.
TEST(LimitedInput, ATextPutOnTheLineEditIsWhatTheLimitGoesOnFrom) {
  Field f(QString(), 5);
  f.type(QStringLiteral("abcd"));
  f.field->input()->setText(QStringLiteral("abcde"));
  EXPECT_EQ(f.field->text(), QStringLiteral("abcde"));
  f.field->input()->setCursorPosition(1);
  f.type(QStringLiteral("x"));
  EXPECT_EQ(f.field->input()->text(), QStringLiteral("abcde"));
  EXPECT_EQ(f.field->input()->cursorPosition(), 1);
  EXPECT_EQ(f.field->text(), QStringLiteral("abcde"));
  QTest::keyClick(f.field->input(), Qt::Key_Backspace);
  EXPECT_EQ(f.field->text(), QStringLiteral("bcde"));
  EXPECT_EQ(f.changes.last(), QStringLiteral("bcde"));
}

// A value too long to lay out is shown cut, kept whole until the person edits what is shown.
TEST(LimitedInput, AHugeValueIsShownCutAndKeptWhole) {
  const QString huge(2 * 1024 * 1024, QLatin1Char('x'));
  Field f(huge, 70);
  EXPECT_EQ(f.field->text(), huge);
  EXPECT_EQ(f.field->input()->text(), ShownText::cut(huge));
  f.type(QStringLiteral("y"));
  EXPECT_EQ(f.field->text(), huge);
  QTest::keyClick(f.field->input(), Qt::Key_Backspace);
  EXPECT_EQ(f.field->text(), ShownText::cut(huge).chopped(1));
  EXPECT_EQ(f.changes, QStringList{f.field->text()});
}

}  // namespace
