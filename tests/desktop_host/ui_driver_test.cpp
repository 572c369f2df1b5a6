#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "helpers/dialog_helper.h"
#include "helpers/toast_helper.h"
#include "platform/loading_overlay.h"
#include "platform/modal_overlay.h"
#include "platform/navigator.h"
#include "ui_driver.h"

namespace {

// A window with a field, a button and a hidden twin of the button.
struct Window {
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
    hidden->hide();
    window.resize(390, 300);
    window.show();
  }
};

}  // namespace

TEST(UiDriver, FindsTheVisibleWidgetAndClicksIt) {
  Window w;
  EXPECT_EQ(UiDriver::findVisible(&w.window, "continue"), w.button);
  EXPECT_EQ(UiDriver::findVisible(&w.window, "EKycHostWindow"), &w.window);
  EXPECT_EQ(UiDriver::findVisible(&w.window, "missing"), nullptr);
  w.button->hide();
  EXPECT_EQ(UiDriver::findVisible(&w.window, "continue"), nullptr) << "hidden widgets are not found";
  w.button->show();

  int clicks = 0;
  QObject::connect(w.button, &QPushButton::clicked, [&] { ++clicks; });
  UiDriver::tap(w.button);
  EXPECT_EQ(clicks, 1);
}

// A tap lands where a finger would: on what lies on top at the widget's centre. A toast's barrier
// takes the first tap on the button below and closes; a dialog that only its buttons close, and
// the loading veil, keep every tap from the page.
TEST(UiDriver, ATapOnAButtonUnderAModalReachesTheModal) {
  Navigator nav;
  nav.setObjectName("EKycHostWindow");
  nav.resize(390, 844);
  auto* page = new QWidget;
  auto* button = new QPushButton("Tiếp tục", page);
  button->setObjectName("step_one_continue");
  button->setGeometry(20, 300, 350, 48);
  nav.push(page);
  LoadingOverlay veil(&nav);
  nav.show();
  QCoreApplication::processEvents();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  auto openModals = [&] {
    int n = 0;
    for (auto* o : nav.findChildren<ModalOverlay*>())
      if (o->isOpen()) ++n;
    return n;
  };

  ToastHelper::showError(page, "Số điện thoại không hợp lệ");
  ASSERT_EQ(openModals(), 1);
  EXPECT_FALSE(UiDriver::isReachable(button));
  EXPECT_EQ(UiDriver::findVisible(&nav, "step_one_continue"), button) << "still found, only not reachable";
  UiDriver::tap(button);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 0) << "the toast took the tap";
  EXPECT_EQ(openModals(), 0) << "a tap on the barrier closes the toast";
  UiDriver::tap(button);
  EXPECT_EQ(clicks, 1);

  AlertDialogSpec spec;
  spec.barrierDismissible = false;
  spec.paragraphs = {alertText("Thông báo")};
  int pressed = 0;
  spec.buttons = {AlertButton{"Đồng ý", [&] { ++pressed; }}};
  DialogHelper::showAlertDialog(page, spec);
  QCoreApplication::processEvents();
  UiDriver::tap(button);
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(openModals(), 1) << "the dialog stays";
  QWidget* ok = UiDriver::findVisible(&nav, "alert_dialog_button_0");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(UiDriver::isReachable(ok));
  UiDriver::tap(ok);
  QCoreApplication::processEvents();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(openModals(), 0);

  veil.showOverlay();
  UiDriver::tap(button);
  EXPECT_EQ(clicks, 1) << "the veil takes every tap";
  EXPECT_EQ(UiDriver::tapTarget(button), &veil);
  veil.hideOverlay();
  UiDriver::tap(button);
  EXPECT_EQ(clicks, 2);
}

// A button below the fold of a scrolling page is scrolled into view first, as a person scrolls to
// it; a tap at its unscrolled place would land outside the window.
TEST(UiDriver, ScrollsTheButtonIntoViewBeforeTappingIt) {
  QWidget window;
  window.resize(390, 400);
  auto* area = new QScrollArea(&window);
  area->setGeometry(0, 0, 390, 400);
  auto* content = new QWidget;
  content->resize(370, 1600);
  auto* button = new QPushButton("Tiếp tục", content);
  button->setGeometry(20, 1500, 330, 48);
  area->setWidget(content);
  window.show();
  QCoreApplication::processEvents();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  EXPECT_FALSE(UiDriver::isReachable(button));
  UiDriver::tap(button);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(UiDriver::isReachable(button));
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
  for (const char* other : {"backspace", "Return", "Tab", ""}) EXPECT_FALSE(UiDriver::keyNamed(other)) << other;
}

TEST(UiDriver, DeletesAndRetypesAndPastesAsAPersonWould) {
  Window w;
  int entered = 0;
  QObject::connect(w.edit, &QLineEdit::returnPressed, [&] { ++entered; });
  UiDriver::type(w.field, "0912345699");
  UiDriver::pressKey(w.field, &w.window, Qt::Key_Backspace);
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
      return false;
    }
  } seen;
  w.edit->installEventFilter(&seen);
  UiDriver::pressKey(nullptr, &w.window, Qt::Key_Escape);
  EXPECT_EQ(seen.keys, QList<int>{Qt::Key_Escape});
  w.edit->removeEventFilter(&seen);
}

// The verbs the tests add: the last visible widget of a name, a click that goes to the widget
// itself even where a tap would land on what covers it, key events and input-method commits.
TEST(UiDriver, TestVerbsFindTheLastVisibleClickTheWidgetItselfAndType) {
  Window w;
  EXPECT_EQ(UiDriver::lastVisibleNamed(&w.window, "continue"), w.button);
  w.hidden->show();
  EXPECT_EQ(UiDriver::lastVisibleNamed(&w.window, "continue"), w.button) << "the later of two visible twins";
  w.button->hide();
  EXPECT_EQ(UiDriver::lastVisibleNamed(&w.window, "continue"), w.hidden);
  w.button->show();
  w.hidden->hide();
  EXPECT_EQ(UiDriver::lastVisibleNamed(&w.window, "missing"), nullptr);

  QWidget cover(&w.window);
  cover.setGeometry(w.window.rect());
  cover.show();
  cover.raise();
  QCoreApplication::processEvents();
  int clicks = 0;
  QObject::connect(w.button, &QPushButton::clicked, [&] { ++clicks; });
  ASSERT_FALSE(UiDriver::isReachable(w.button));
  UiDriver::tap(w.button);
  EXPECT_EQ(clicks, 0) << "a tap lands on the cover";
  UiDriver::click(w.button);
  EXPECT_EQ(clicks, 1) << "a click goes to the button under it";

  w.edit->setFocus();
  UiDriver::typeKeys(w.edit, QStringLiteral("Nguyễn "));
  UiDriver::commitText(w.edit, QStringLiteral("Văn"));
  EXPECT_EQ(w.edit->text(), QStringLiteral("Nguyễn Văn"));
}
