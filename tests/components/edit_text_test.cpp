/*
 * Exercises the general text field: title, message line, border colour, length limit, enabled flag
 * and focus callbacks. FieldScreen places the field above a button so that focus can be moved in
 * and out, which matters because the border depends on focus as well as on the error. Typed keys
 * go through the input and reach the change callback, while values set by the test do not. Error
 * and subtitle share one message line, which is hidden when neither has text.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <stdexcept>

#include "component_test_util.h"
#include "components/ekyc_edit_text.h"
#include "components/ekyc_medium_text.h"
#include "components/ekyc_palette.h"
#include "support/ui_driver.h"

using namespace component_test;

namespace {

const QColor kRed = EKycPalette::color(EKycPalette::kErrorRed);

// Types text the way a keyboard does, one character at a time (safe for Vietnamese).
void typeText(QWidget* target, const QString& text) { UiDriver::typeKeys(target, text); }

// A field on a screen with a second focusable widget to move the focus to.
struct FieldScreen {
  Screen screen;
  EKycEditText* field;
  QPushButton* other;

  // The layout hands the field to the window, which deletes it with the screen; callers pass a new
  // object and must not delete it.
  explicit FieldScreen(EKycEditText* f) : field(f) {
    screen.add(field);
    other = screen.add(new QPushButton(QStringLiteral("khác")));
    other->setFocusPolicy(Qt::StrongFocus);
    screen.finishLayout();
    screen.window->activateWindow();
    (void)QTest::qWaitForWindowActive(screen.window.get());
    other->setFocus();
  }
  void focusField() {
    // The reason matters: focus gained by Tab makes a QLineEdit select its text, and the next key
    // would then replace it instead of adding to it.
    field->input()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
  }
  void focusAway() {
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
};

TEST(EditText, ErrorClearedByTypingThenSubtitleReturns) {
  QStringList changes;
  FieldScreen s(new EKycEditText(QStringLiteral("idNumber"), QString(),
                                 {.title = QStringLiteral("Số CMND/CCCD"),
                                  .hintText = QStringLiteral("Nhập số CMND/CCCD"),
                                  .errorText = QStringLiteral("Số CMND/CCCD không hợp lệ"),
                                  .subTitle = QStringLiteral("9 hoặc 12 số"),
                                  .callback = [&](const QString& t) { changes << t; }}));
  EXPECT_EQ(s.field->borderColor(), kRed);
  EXPECT_TRUE(s.field->messageWidget()->isVisible());
  EXPECT_EQ(s.field->messageWidget()->text(), QStringLiteral("Số CMND/CCCD không hợp lệ"));
  EXPECT_EQ(s.field->messageWidget()->palette().color(QPalette::WindowText), kRed);
  EXPECT_EQ(s.field->messageWidget()->font().pixelSize(), 12);
  // The red border is what is drawn, not only what is stored.
  const QRect box = s.field->inputBox()->geometry();
  // The top edge of the box is sampled at its middle, away from the corners; the tolerance of 30
  // allows for antialiased blending of the thin line.
  EXPECT_TRUE(near(pixel(s.field, QPoint(box.center().x(), box.top())), kRed, 30));

  s.focusField();
  EXPECT_EQ(s.field->borderColor(), QColor(Qt::white)) << "white while focused, even with an error";
  typeText(s.field->input(), QStringLiteral("0"));
  EXPECT_EQ(changes, QStringList{QStringLiteral("0")});
  // Typing drops the error inside the field itself, without a call to setErrorText, and the
  // subtitle takes over the message line in the dark text colour.
  EXPECT_FALSE(s.field->isErrorShown());
  EXPECT_EQ(s.field->messageWidget()->text(), QStringLiteral("9 hoặc 12 số"));
  EXPECT_EQ(s.field->messageWidget()->palette().color(QPalette::WindowText).rgba(), EKycPalette::kDarkText);

  s.focusAway();
  // Without focus a remaining error would turn the border red again, so white here shows that
  // typing really removed it.
  EXPECT_EQ(s.field->borderColor(), QColor(Qt::white));
}

TEST(EditText, ErrorWithoutSubtitleLeavesNoLine) {
  FieldScreen s(new EKycEditText(QStringLiteral("email"), QStringLiteral("a@"),
                                 {.errorText = QStringLiteral("Email không hợp lệ"), .callback = [](const QString&) {}}));
  s.focusField();
  typeText(s.field->input(), QStringLiteral("b"));
  // With no subtitle to fall back on, the whole line disappears once the error is cleared.
  EXPECT_FALSE(s.field->messageWidget()->isVisible());
  EXPECT_EQ(s.field->text(), QStringLiteral("a@b"));
}

TEST(EditText, EmptyTitleShowsNoTitleAndNoGap) {
  struct Case {
    std::optional<QString> title;
    bool shown;
  };
  // A null string and an absent title must behave alike: the title is hidden and the box starts at
  // 0.
  for (const Case& c : {Case{QString(), false}, Case{std::nullopt, false}, Case{QStringLiteral("Email"), true}}) {
    FieldScreen s(new EKycEditText(QStringLiteral("f"), QString(), {.title = c.title, .callback = [](const QString&) {}}));
    EXPECT_EQ(s.field->titleWidget()->isVisible(), c.shown);
    const int top = s.field->inputBox()->geometry().top();
    if (c.shown)
      EXPECT_EQ(top, s.field->titleWidget()->geometry().bottom() + 1 + 8);
    else
      EXPECT_EQ(top, 0);
  }
}

TEST(EditText, LostFocusRunsHandlerAndSurvivesItsFailure) {
  int lost = 0;
  FieldScreen s(new EKycEditText(QStringLiteral("f"), QString(),
                                 {.callback = [](const QString&) {},
                                  .onEditTextLostFocus = [&] {
                                    // Counted before the throw, so a run is recorded even though
                                    // the handler fails.
                                    ++lost;
                                    throw std::runtime_error("handler failed");
                                  }}));
  lost = 0;  // the window gave the field the focus when it opened
  s.focusField();
  s.focusAway();
  EXPECT_EQ(lost, 1);
  s.focusField();
  s.focusAway();
  // The second loss shows that the exception neither escaped from the focus change nor stopped the
  // handler from being run again.
  EXPECT_EQ(lost, 2);
}

TEST(EditText, MaxLengthDisabledAndKeyboardKind) {
  QStringList changes;
  FieldScreen s(new EKycEditText(QStringLiteral("otp"), QString(),
                                 {.maxLength = 3,
                                  .currentTextInputType = EKycKeyboard::kNumber,
                                  .callback = [&](const QString& t) { changes << t; }}));
  EXPECT_EQ(s.field->input()->objectName(), QStringLiteral("otp"));
  EXPECT_EQ(s.field->input()->inputMethodHints(), EKycKeyboard::kNumber);
  s.focusField();
  typeText(s.field->input(), QStringLiteral("12345"));
  EXPECT_EQ(s.field->text(), QStringLiteral("123"));
  // The fourth and fifth characters are refused by the limit of 3 and cause no callback.
  EXPECT_EQ(changes.size(), 3);

  // Once disabled, the field must ignore both deletion and input: text and change count stay as
  // they were.
  s.field->setEnabledFlag(false);
  QTest::keyClick(s.field->input(), Qt::Key_Backspace);
  typeText(s.field->input(), QStringLiteral("9"));
  EXPECT_EQ(s.field->text(), QStringLiteral("123"));
  EXPECT_EQ(changes.size(), 3);
}

TEST(EditText, VietnameseTextAndSettersKeepTheFocus) {
  QStringList changes;
  FieldScreen s(new EKycEditText(QStringLiteral("name"), QStringLiteral("Nguyễn"),
                                 {.hintText = QStringLiteral("Họ và tên"),
                                  .callback = [&](const QString& t) { changes << t; }}));
  EXPECT_EQ(s.field->text(), QStringLiteral("Nguyễn"));
  EXPECT_EQ(s.field->input()->placeholderText(), QStringLiteral("Họ và tên"));
  s.focusField();
  typeText(s.field->input(), QStringLiteral(" Văn"));
  EXPECT_EQ(changes.last(), QStringLiteral("Nguyễn Văn"));

  // A screen rebuilding from its state: new value and error, focus stays, no callback.
  s.field->setText(QStringLiteral("Nguyễn Văn Ấn"));
  s.field->setErrorText(QStringLiteral("Tên không hợp lệ"));
  EXPECT_TRUE(s.field->input()->hasFocus());
  // Four changes for the four characters of " Văn", the space included; setText and setErrorText
  // add none.
  EXPECT_EQ(changes.size(), 4);
  // The message appears at once, but the red border waits until the focus leaves.
  EXPECT_EQ(s.field->borderColor(), QColor(Qt::white));
  EXPECT_TRUE(s.field->messageWidget()->isVisible());
  s.focusAway();
  EXPECT_EQ(s.field->borderColor(), kRed);
  s.field->setErrorText(QString());
  EXPECT_EQ(s.field->borderColor(), QColor(Qt::white));
  EXPECT_FALSE(s.field->messageWidget()->isVisible());
}

}  // namespace
