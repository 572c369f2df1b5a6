/*
 * Exercises the phone number field: its digit counter, its ten-digit limit, its error line and its
 * focus handling. PhoneScreen puts the field beside a button that can take the focus, and records
 * text changes and focus losses through the field's callbacks. The tests then type or call setters
 * and compare the recorded calls with what the field shows.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "component_test_util.h"
#include "components/ekyc_edit_text_phone_number.h"
#include "components/ekyc_palette.h"

using namespace component_test;

namespace {

const QColor kRed = EKycPalette::color(EKycPalette::kErrorRed);

struct PhoneScreen {
  Screen screen;
  EKycEditTextPhoneNumber* field;
  QPushButton* other;
  QStringList changes;
  int lostFocus = 0;

  // Ends with the focus on the other button and a zero count, so each test starts from an
  // unfocused field. The callbacks capture this, so the object must not be copied or moved.
  explicit PhoneScreen(const QString& text, const QString& error = QString()) {
    field = screen.add(new EKycEditTextPhoneNumber({.callback = [this](const QString& t) { changes << t; },
                                                    .errorText = error,
                                                    .key = QStringLiteral("phone"),
                                                    .onLostFocus = [this] { ++lostFocus; },
                                                    .text = text}));
    other = screen.add(new QPushButton(QStringLiteral("khác")));
    screen.finishLayout();
    screen.window->activateWindow();
    (void)QTest::qWaitForWindowActive(screen.window.get());
    other->setFocus();
    QApplication::processEvents();
    lostFocus = 0;  // the window gave the field the focus when it opened
  }
  // Leaves the focus in the field, so a test that needs the unfocused look has to move it away
  // itself. Only Latin-1 characters survive toLatin1, which is enough for digits.
  void type(const QString& digits) {
    field->input()->setFocus();
    for (const QChar ch : digits) QTest::keyClick(field->input(), ch.toLatin1());
  }
};

TEST(EditTextPhoneNumber, CounterFromTheInitialText) {
  struct Case {
    const char* text;
    const char* counter;
  };
  // The counter is 10 minus the text length: "0912" has 4 digits and leaves 6.
  for (const Case& c : {Case{"", "Còn lại 10/10 số"}, Case{"0912", "Còn lại 6/10 số"},
                        Case{"0912345678", "Còn lại 0/10 số"}}) {
    PhoneScreen s(QString::fromUtf8(c.text));
    EXPECT_EQ(s.field->counterText(), QString::fromUtf8(c.counter)) << c.text;
    EXPECT_TRUE(s.field->counterWidget()->isVisible());
  }
}

TEST(EditTextPhoneNumber, TypingCountsDownAndIgnoresAnEleventhDigit) {
  PhoneScreen s(QStringLiteral("0912"));
  EXPECT_EQ(s.field->input()->objectName(), QStringLiteral("phone"));
  EXPECT_EQ(s.field->input()->placeholderText(), QStringLiteral("09xx xxx xxx"));
  EXPECT_EQ(s.field->input()->inputMethodHints(), EKycKeyboard::kPhone);
  s.type(QStringLiteral("34567"));
  EXPECT_EQ(s.field->counterText(), QStringLiteral("Còn lại 1/10 số"));
  s.type(QStringLiteral("89"));
  EXPECT_EQ(s.field->text(), QStringLiteral("0912345678"));
  EXPECT_EQ(s.field->counterText(), QStringLiteral("Còn lại 0/10 số"));
  // Five digits from the first call plus the 8 make six changes; the 9 would be an eleventh digit
  // and triggers no callback.
  EXPECT_EQ(s.changes.size(), 6);
  EXPECT_EQ(s.changes.last(), QStringLiteral("0912345678"));
  QTest::keyClick(s.field->input(), Qt::Key_Backspace);
  EXPECT_EQ(s.field->counterText(), QStringLiteral("Còn lại 1/10 số"));
  EXPECT_EQ(s.changes.last(), QStringLiteral("091234567"));
}

TEST(EditTextPhoneNumber, ErrorLineAndBorderFollowErrorText) {
  // Braces are needed here: with parentheses the line would declare a function instead of an
  // object.
  PhoneScreen clean{QString()};
  EXPECT_FALSE(clean.field->errorWidget()->isVisible());
  EXPECT_EQ(clean.field->borderColor(), QColor(Qt::white));

  PhoneScreen s(QStringLiteral("0123"), QStringLiteral("Số điện thoại không hợp lệ"));
  EXPECT_TRUE(s.field->errorWidget()->isVisible());
  EXPECT_EQ(s.field->errorWidget()->text(), QStringLiteral("Số điện thoại không hợp lệ"));
  EXPECT_EQ(s.field->errorWidget()->palette().color(QPalette::WindowText), kRed);
  // The red border needs both an error text and an unfocused field; the steps below change one of
  // these at a time.
  EXPECT_EQ(s.field->borderColor(), kRed);
  EXPECT_TRUE(s.field->counterWidget()->isVisible());
  // Typing does not clear it: the screen owns the error text.
  s.type(QStringLiteral("4"));
  EXPECT_EQ(s.field->borderColor(), QColor(Qt::white)) << "focused";
  s.other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(s.field->borderColor(), kRed);
  EXPECT_EQ(s.lostFocus, 1);
  s.field->setErrorText(QString());
  EXPECT_EQ(s.field->borderColor(), QColor(Qt::white));
  EXPECT_FALSE(s.field->errorWidget()->isVisible());
}

TEST(EditTextPhoneNumber, SetTextKeepsFocusAndUpdatesCounter) {
  PhoneScreen s{QString()};
  s.type(QStringLiteral("09"));
  s.field->setText(QStringLiteral("0987654"));
  EXPECT_TRUE(s.field->input()->hasFocus());
  EXPECT_EQ(s.field->counterText(), QStringLiteral("Còn lại 3/10 số"));
  // Only the two typed digits were reported. setText updates the counter, 10 - 7 = 3, without
  // running the callback, so a screen can write its state back without a loop.
  EXPECT_EQ(s.changes.size(), 2);
}

}  // namespace
