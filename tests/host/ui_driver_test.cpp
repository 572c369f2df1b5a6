/*
 * Checks UiDriver, which finds, clicks, types into and reads widgets the way a script needs,
 * against a small real window. Each test that needs widgets builds its own Window, acts through
 * UiDriver's static functions and reads the result from the widgets themselves. Two widgets share
 * one object name there, so that the lookup has to tell the visible one from the hidden one.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "ui_driver.h"

namespace {

// A window with a field, a button and a hidden twin of the button.
struct Window {
  // Owns the other widgets: they are made without a parent, and the layouts hand them to this
  // window or to field, so they are deleted with it.
  QWidget window;
  QLineEdit* edit = new QLineEdit;
  QWidget* field = new QWidget;
  QPushButton* hidden = new QPushButton("old");
  QPushButton* button = new QPushButton("Tiếp tục");
  QLabel* label = new QLabel("<b>Số điện thoại</b> của bạn");

  Window() {
    window.setObjectName("EKycHostWindow");
    auto* fieldLayout = new QVBoxLayout(field);
    fieldLayout->addWidget(edit);
    field->setObjectName("phoneField");
    hidden->setObjectName("continue");
    button->setObjectName("continue");
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : {field, static_cast<QWidget*>(hidden), static_cast<QWidget*>(button), static_cast<QWidget*>(label)})
      layout->addWidget(w);
    // Hidden explicitly before the window is shown, since show() on a parent leaves such a child
    // hidden.
    hidden->hide();
    window.resize(390, 300);
    window.show();
  }
};

}  // namespace

TEST(UiDriver, FindsTheVisibleWidgetAndClicksIt) {
  Window w;
  // The hidden twin was added first, so a search by name alone could return the wrong button.
  EXPECT_EQ(UiDriver::findVisible(&w.window, "continue"), w.button);
  // The root itself counts as a match, not only its children.
  EXPECT_EQ(UiDriver::findVisible(&w.window, "EKycHostWindow"), &w.window);
  EXPECT_EQ(UiDriver::findVisible(&w.window, "missing"), nullptr);
  w.button->hide();
  EXPECT_EQ(UiDriver::findVisible(&w.window, "continue"), nullptr) << "hidden widgets are not found";
  w.button->show();

  int clicks = 0;
  QObject::connect(w.button, &QPushButton::clicked, [&] { ++clicks; });
  UiDriver::click(w.button);
  EXPECT_EQ(clicks, 1);
}

TEST(UiDriver, TypesVietnameseIntoTheEditorInsideAField) {
  Window w;
  UiDriver::type(w.field, "Nguyễn Văn A 09");
  EXPECT_EQ(w.edit->text(), QStringLiteral("Nguyễn Văn A 09"));
}

TEST(UiDriver, FindsShownTextInLabelsButtonsAndEdits) {
  Window w;
  w.edit->setText("0912345678");
  EXPECT_TRUE(UiDriver::showsText(&w.window, "Tiếp tục"));
  EXPECT_TRUE(UiDriver::showsText(&w.window, "Số điện thoại của"));  // rich text read as plain
  EXPECT_TRUE(UiDriver::showsText(&w.window, "0912345678"));
  EXPECT_FALSE(UiDriver::showsText(&w.window, "old")) << "hidden widgets show nothing";
}

TEST(UiDriver, KeysByName) {
  EXPECT_EQ(UiDriver::keyNamed("Backspace"), Qt::Key_Backspace);
  EXPECT_EQ(UiDriver::keyNamed("Enter"), Qt::Key_Return);
  EXPECT_EQ(UiDriver::keyNamed("Escape"), Qt::Key_Escape);
  // Names are matched exactly, case included, and "Return" is no name although "Enter" gives
  // Qt::Key_Return.
  for (const char* other : {"backspace", "Return", "Tab", ""}) EXPECT_FALSE(UiDriver::keyNamed(other)) << other;
}

TEST(UiDriver, DeletesAndRetypesAndPastesAsAPersonWould) {
  Window w;
  int entered = 0;
  QObject::connect(w.edit, &QLineEdit::returnPressed, [&] { ++entered; });
  // Two Backspaces take "0912345699" to "09123456", and "78" then makes it "0912345678". Typing
  // must therefore append to the text and not replace it.
  UiDriver::type(w.field, "0912345699");
  UiDriver::pressKey(w.field, &w.window, Qt::Key_Backspace);
  // Relies on the edit still having the focus from the steps before.
  UiDriver::pressKey(nullptr, &w.window, Qt::Key_Backspace);  // where the focus is
  UiDriver::type(w.field, "78");
  EXPECT_EQ(w.edit->text(), QStringLiteral("0912345678"));
  UiDriver::pressKey(nullptr, &w.window, Qt::Key_Return);
  EXPECT_EQ(entered, 1);

  w.edit->clear();
  UiDriver::paste(w.field, QStringLiteral("Đà Nẵng 123"));
  EXPECT_EQ(w.edit->text(), QStringLiteral("Đà Nẵng 123"));

  // Escape goes to the focused widget too (the module's page stack takes it as the back action).
  struct KeySeen : QObject {
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) keys.append(static_cast<QKeyEvent*>(e)->key());
      // False lets the event go on to the edit; the filter only records it.
      return false;
    }
  } seen;
  w.edit->installEventFilter(&seen);
  UiDriver::pressKey(nullptr, &w.window, Qt::Key_Escape);
  EXPECT_EQ(seen.keys, QList<int>{Qt::Key_Escape});
  w.edit->removeEventFilter(&seen);
}
