#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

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
