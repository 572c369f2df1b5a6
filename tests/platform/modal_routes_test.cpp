/*
 * Covers dialogs and bottom sheets, which are opened through a helper and live as routes on the
 * navigator's stack above a page. The tests follow a route from opening to each way of closing it:
 * a button, a press on the barrier, a drag or the back action. They also check that the closing
 * callback runs once and that page names below are untouched. A request made for a covered page
 * waits until that page is on top again, and one for a removed page is dropped.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest/QTest>

#include "helpers/dialog_helper.h"
#include "platform/base/shown_text.h"
#include "platform/bottom_sheet.h"
#include "platform/modal_overlay.h"
#include "platform/navigator.h"
#include "support/screenshot.h"

namespace {

class ModalRoutes : public ::testing::Test {
 protected:
  // The fixed size of 390 by 844 matters, since tests press at absolute points and compare the
  // sheet's geometry with it. Events are processed once so that the first layout is done before a
  // test starts.
  void SetUp() override {
    nav = std::make_unique<Navigator>();
    nav->resize(390, 844);
    nav->setRouteFactory([](const QString& name, const QVariant&) { return new QLabel(name); });
    nav->pushNamed(QStringLiteral("/step_one"));
    nav->show();
    QApplication::processEvents();
  }
  std::unique_ptr<Navigator> nav;
};

// The button actions keep a reference to the caller's list, so the list has to outlive the dialog.
// The object name is also the prefix under which the dialog's child widgets are found.
AlertDialogSpec twoButtonDialog(QStringList& pressed) {
  AlertDialogSpec spec;
  spec.objectName = QStringLiteral("alert_dialog_lead_02");
  spec.paragraphs = {{AlertSpan{QStringLiteral("Số điện thoại "), false}, AlertSpan{QStringLiteral("0912345678"), true},
                      AlertSpan{QStringLiteral(" đã được đăng ký."), false}}};
  spec.buttons = {AlertButton{QStringLiteral("Sử dụng SĐT mới"), [&pressed] { pressed << "new"; }},
                  AlertButton{QStringLiteral("Tiếp tục sử dụng SĐT cũ"), [&pressed] { pressed << "old"; }}};
  return spec;
}

TEST_F(ModalRoutes, DialogButtonsCloseTheDialogThenRunTheirAction) {
  QStringList pressed;
  int closed = 0;
  ModalOverlay* dialog = DialogHelper::showAlertDialog(nav.get(), twoButtonDialog(pressed), [&] { ++closed; });
  ASSERT_NE(dialog, nullptr);
  saveScreenshot(nav.get(), QStringLiteral("alert_dialog_lead_02"));
  // Child names are built from the dialog's object name, the part and an index: button 0 is the
  // first entry of spec.buttons.
  auto* button = nav->findChild<QPushButton*>(QStringLiteral("alert_dialog_lead_02_button_0"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Sử dụng SĐT mới"));
  ASSERT_NE(nav->findChild<QPushButton*>(QStringLiteral("alert_dialog_lead_02_button_1")), nullptr);
  button->click();
  button->click();  // a second press of a closing dialog does nothing
  EXPECT_EQ(pressed, QStringList{"new"});
  EXPECT_EQ(closed, 1);
  // Only the page is left, so the dialog's route is off the stack although its widgets could still
  // be pressed a moment ago.
  EXPECT_EQ(nav->routeNames(), QStringList{"/step_one"});
}

// Title and body may carry a server's text: cut before the layout and never read as markup.
TEST_F(ModalRoutes, DialogTextsAreCutAndShownAsText) {
  const QString markup = QStringLiteral("<b>x</b><img src=\"file:///etc/hostname\">");
  AlertDialogSpec spec;
  spec.objectName = QStringLiteral("hostile");
  spec.title = markup;
  // The second paragraph has 1024 * 1024 = 1048576 characters, far more than a dialog could lay
  // out in reasonable time.
  spec.paragraphs = {alertText(markup), alertText(QString(1024 * 1024, QLatin1Char('m')))};
  ASSERT_NE(DialogHelper::showAlertDialog(nav.get(), spec), nullptr);
  auto* title = nav->findChild<QLabel*>(QStringLiteral("hostile_title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  EXPECT_EQ(title->text(), markup);
  auto* body = nav->findChild<QLabel*>(QStringLiteral("hostile_text_0"));
  ASSERT_NE(body, nullptr);
  // The body label holds rich text, so its raw text() would contain escapes. Rendering it through
  // a QTextDocument gives the characters a person would see, which can be compared with the input.
  const auto shown = [&](int i) {
    QTextDocument document;
    document.setHtml(nav->findChild<QLabel*>(QStringLiteral("hostile_text_") + QString::number(i))->text());
    return document.toPlainText();
  };
  EXPECT_EQ(shown(0), markup);
  // The million characters are cut to exactly the limit, with nothing appended beyond it.
  EXPECT_EQ(shown(1).size(), ShownText::kMaxLength);
}

TEST_F(ModalRoutes, TapOnTheBarrierClosesTheDialogAndRunsNothing) {
  QStringList pressed;
  ModalOverlay* dialog = DialogHelper::showAlertDialog(nav.get(), twoButtonDialog(pressed));
  // The point (5, 5) lies in the top left corner of the overlay, outside the dialog's box, so the
  // press lands on the barrier.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(pressed.isEmpty());
  EXPECT_EQ(nav->count(), 1);
}

TEST_F(ModalRoutes, TapInsideTheDialogKeepsItOpen) {
  QStringList pressed;
  ModalOverlay* dialog = DialogHelper::showAlertDialog(nav.get(), twoButtonDialog(pressed));
  // The press is sent to the overlay itself at the middle of the content's box. The overlay
  // therefore has to tell inside from outside by position.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->content()->geometry().center());
  EXPECT_TRUE(dialog->isOpen());
}

TEST_F(ModalRoutes, SheetSitsAtTheBottomAndClosesOnBarrierTapDragOrBack) {
  enum How { Barrier, Drag, Back };
  for (How how : {Barrier, Drag, Back}) {
    int closed = 0;
    auto* content = new QLabel(QStringLiteral("sheet"));
    // The sheet takes its height from the content, so 150 here is what the geometry check below
    // relies on.
    content->setFixedHeight(150);
    ModalOverlay* sheet = DialogHelper::showBottomSheet(nav.get(), content, [&] { ++closed; });
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    QWidget* frame = sheet->content();
    // The frame spans the full width and ends at the lower edge: its top is 844 - 150 = 694.
    EXPECT_EQ(frame->geometry(), QRect(0, 844 - 150, 390, 150));
    if (how == Barrier) {
      QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(200, 100));
    } else if (how == Drag) {
      QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(100, 10));
      // Releases the button kDragCloseDistance + 5 pixels below the press, just past the distance
      // that closes the sheet.
      QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(100, 10 + BottomSheet::kDragCloseDistance + 5));
    } else {
      nav->back();
    }
    EXPECT_EQ(closed, 1) << how;
    EXPECT_FALSE(sheet->isOpen()) << how;
  }
}

TEST_F(ModalRoutes, ShortDragOrTapOnTheSheetKeepsItOpen) {
  auto* content = new QLabel(QStringLiteral("sheet"));
  content->setFixedHeight(150);
  ModalOverlay* sheet = DialogHelper::showBottomSheet(nav.get(), content);
  QApplication::processEvents();
  QTest::mousePress(sheet->content(), Qt::LeftButton, {}, QPoint(100, 10));
  // Moves down by 10 pixels only, which is too short to count as a closing drag.
  QTest::mouseRelease(sheet->content(), Qt::LeftButton, {}, QPoint(100, 20));
  EXPECT_TRUE(sheet->isOpen());
}

// A dialog or sheet asked for on behalf of a page another page covers opens only once the person
// is back on it, in the order asked, never over the page that covers it; for a page removed from
// the stack it never opens.
TEST_F(ModalRoutes, ACoveredPageGetsItsDialogsOnTheReturnAndAPageGoneNone) {
  // A guarded pointer, because the page belongs to the navigator and may be deleted by it.
  QPointer<QWidget> page = nav->currentPage();
  auto* covering = new QLabel(QStringLiteral("other page"));
  nav->push(covering);
  int closed = 0;
  AlertDialogSpec first;
  first.objectName = QStringLiteral("first");
  // A null result here means that nothing is open yet, not that the request was refused: it is
  // held back until the page returns.
  EXPECT_EQ(DialogHelper::showAlertDialog(page, first, [&] { ++closed; }), nullptr);
  EXPECT_EQ(DialogHelper::showBottomSheet(page, new QLabel, [&] { ++closed; }), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(nav->count(), 2);
  EXPECT_EQ(nav->topWidget(), covering);
  nav->pop();
  QApplication::processEvents();
  // The page plus the two waiting routes make three. The sheet was asked for last, so it lies on
  // top of the dialog.
  ASSERT_EQ(nav->count(), 3);
  EXPECT_EQ(nav->topWidget()->objectName(), QStringLiteral("bottom_sheet_route"));
  while (nav->count() > 1) nav->pop();
  // Each of the two callbacks ran once, when its own route was popped.
  EXPECT_EQ(closed, 2);

  nav->pushNamed(QStringLiteral("/otp_step_one"));
  QPointer<QWidget> otp = nav->currentPage();
  // Takes the page off the stack without going through pop, so the request below comes from a page
  // with no route.
  nav->removeRoute(nav->routeIdOf(otp));
  EXPECT_EQ(DialogHelper::showBottomSheet(otp, new QLabel, [&] { ++closed; }), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(nav->count(), 1);
  // Still 2: the closing callback of a sheet that never opened does not run.
  EXPECT_EQ(closed, 2);
}

TEST(ModalRoutesNoNavigator, NothingOpensWithoutANavigator) {
  // Clears the fallback that a widget outside any navigator would otherwise get.
  Navigator::setRoot(nullptr);
  QWidget lonely;
  EXPECT_EQ(DialogHelper::showAlertDialog(&lonely, AlertDialogSpec{}), nullptr);
  EXPECT_EQ(DialogHelper::showBottomSheet(&lonely, new QLabel), nullptr);
}

}  // namespace
