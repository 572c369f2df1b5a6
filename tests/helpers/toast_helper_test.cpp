#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QtTest/QTest>

#include "helpers/shown_text.h"
#include "helpers/toast_helper.h"
#include "platform/modal_overlay.h"
#include "platform/navigator.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"

namespace {

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nav = std::make_unique<Navigator>();
    nav->resize(390, 844);
    nav->setRouteFactory([](const QString& name, const QVariant&) { return new QLabel(name); });
    nav->pushNamed(QStringLiteral("/step_one"));
    nav->show();
    page = nav->currentPage();
    ToastHelper::setObserver([this](const QString& m, bool e, int t) { seen.append({m, e, t}); });
  }
  void TearDown() override {
    ToastHelper::setObserver({});
    nav.reset();
  }
  QList<ModalOverlay*> toasts() const {
    QList<ModalOverlay*> out;
    for (auto* o : nav->findChildren<ModalOverlay*>(QStringLiteral("toast")))
      if (o->isOpen()) out.append(o);
    return out;
  }
  struct Seen {
    QString message;
    bool error;
    int timeout;
    bool operator==(const Seen&) const = default;
  };
  std::unique_ptr<Navigator> nav;
  QPointer<QWidget> page;
  QList<Seen> seen;
};

TEST_F(ToastTest, TheThreeOperationsPickKindAndDisplayTime) {
  ToastHelper::show(page, QStringLiteral("plain"));
  ToastHelper::show(page, QStringLiteral("red"), true, 1234);
  ToastHelper::showError(page, QStringLiteral("error"));
  ToastHelper::showErrorWithCallback(page, QStringLiteral("cb"), [] {});
  EXPECT_EQ(seen, (QList<Seen>{{"plain", false, 3000}, {"red", true, 1234}, {"error", true, 2500}, {"cb", true, 2000}}));
  EXPECT_EQ(toasts().size(), 4);
}

// A server message of megabytes would block the UI thread while the label lays it out.
TEST_F(ToastTest, AVeryLongMessageIsCutBeforeItIsLaidOut) {
  const QString huge = QString(2 * 1024 * 1024, QLatin1Char('m'));
  ToastHelper::showError(page, huge);
  ASSERT_EQ(toasts().size(), 1);
  const auto* label = toasts().first()->findChild<QLabel*>(QStringLiteral("toast_message"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().size(), ShownText::kMaxLength);
  EXPECT_EQ(label->text(), huge.left(ShownText::kMaxLength - 1) + QChar(0x2026));
  EXPECT_EQ(seen.first().message, label->text()) << "the observer is told what is shown";

  // Never half of a character written as two UTF-16 units.
  const QString emoji = QString(ShownText::kMaxLength - 2, QLatin1Char('a')) + QString::fromUtf8("😀😀");
  EXPECT_EQ(ShownText::cut(emoji), QString(ShownText::kMaxLength - 2, QLatin1Char('a')) + QChar(0x2026));
  const QString fits = QString(ShownText::kMaxLength, QLatin1Char('b'));
  EXPECT_EQ(ShownText::cut(fits), fits);
}

// A server's markup is shown as the characters it sent, never rendered.
TEST_F(ToastTest, MarkupInAMessageIsShownAsText) {
  const QString markup = QStringLiteral("<b>Lỗi</b><img src=\"file:///etc/hostname\">");
  ToastHelper::showError(page, markup);
  ASSERT_EQ(toasts().size(), 1);
  const auto* label = toasts().first()->findChild<QLabel*>(QStringLiteral("toast_message"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  EXPECT_EQ(label->text(), markup);
}

TEST_F(ToastTest, ClosesItselfAfterItsTimeThenRunsTheCallbackOnce) {
  int calls = 0;
  ToastHelper::showErrorWithCallback(page, QStringLiteral("Quý khách thực hiện quá số lần cho phép"),
                                     [&] { ++calls; }, 5);
  saveScreenshot(nav.get(), QStringLiteral("toast_error"));
  EXPECT_EQ(calls, 0);
  QTRY_COMPARE(calls, 1);
  EXPECT_TRUE(toasts().isEmpty());
  QTest::qWait(10);
  EXPECT_EQ(calls, 1);
}

TEST_F(ToastTest, ClosedByTheUserRunsTheCallbackAtOnceAndItsTimerClosesNothingElse) {
  int calls = 0;
  ToastHelper::showErrorWithCallback(page, QStringLiteral("first"), [&] { ++calls; }, 5);
  ModalOverlay* first = toasts().at(0);
  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(calls, 1);
  ToastHelper::show(page, QStringLiteral("second"), false, 60000);
  QTest::qWait(20);  // the first toast's time runs out
  EXPECT_EQ(toasts().size(), 1);
  EXPECT_EQ(nav->count(), 2);
  EXPECT_EQ(calls, 1);
}

// The area is 100 high above a 50 inset, the box centred in it, whatever the length of the text.
TEST_F(ToastTest, BoxSitsCentredInAHundredHighAreaAboveTheBottomInset) {
  for (const char* message : {"Đã có lỗi xảy ra vui lòng thử lại sau",
                              "Số giấy tờ tùy thân đã được đăng ký với số điện thoại khác, vui lòng liên hệ chi "
                              "nhánh gần nhất"}) {
    ToastHelper::show(page, QString::fromUtf8(message), true, 60000);
    ModalOverlay* toast = toasts().last();
    QApplication::processEvents();
    auto* sheet = toast->findChild<QWidget*>(QStringLiteral("bottom_sheet"));
    auto* box = toast->findChild<QLabel*>(QStringLiteral("toast_message"));
    ASSERT_TRUE(sheet && box);
    EXPECT_EQ(sheet->geometry(), QRect(0, 844 - 150, 390, 150)) << message;
    const QRect boxInSheet(box->mapTo(sheet, QPoint(0, 0)), box->size());
    EXPECT_NEAR(boxInSheet.center().y(), 50, 1) << message;
    EXPECT_GE(boxInSheet.left(), 30);
    EXPECT_LE(boxInSheet.right(), 390 - 30);
    EXPECT_EQ(box->font().pixelSize(), 15);
    toast->close();
  }
  saveScreenshot(nav.get(), QStringLiteral("toast_area"));
}

// A message of many lines (a server's, up to the cut) is shown whole: the area grows above the
// inset instead of clipping the box, and stays inside the window.
TEST_F(ToastTest, ALongMessageIsShownWholeInATallerArea) {
  const QString sentence = QStringLiteral("Quý khách chưa đủ 18 tuổi, vui lòng quay lại bước chọn số tài khoản để tiếp tục đăng ký. ");
  for (int repeats : {3, 6, 20}) {
    ToastHelper::show(page, sentence.repeated(repeats), true, 60000);
    ModalOverlay* toast = toasts().last();
    QApplication::processEvents();
    auto* sheet = toast->findChild<QWidget*>(QStringLiteral("bottom_sheet"));
    auto* box = toast->findChild<QLabel*>(QStringLiteral("toast_message"));
    ASSERT_TRUE(sheet && box);
    EXPECT_EQ(box->text(), ShownText::cut(sentence.repeated(repeats)));
    EXPECT_GT(sheet->height(), 150) << repeats;
    EXPECT_EQ(sheet->geometry().bottom(), 843) << repeats;
    EXPECT_GE(sheet->geometry().top(), 0) << repeats;
    // The box has the height its lines need and ends 50 above the bottom.
    EXPECT_GE(box->height(), box->heightForWidth(box->width())) << repeats;
    EXPECT_EQ(box->mapTo(sheet, QPoint(0, box->height())).y(), sheet->height() - 50) << repeats;
    if (repeats == 6) saveScreenshot(nav.get(), QStringLiteral("toast_long_message"));
    toast->close();
  }
}

// Display times on the module's clock: each toast closes at its own time, a later one after an
// earlier one, and the callback follows the close.
TEST_F(ToastTest, DisplayTimesRunOnTheModulesClock) {
  FakeClock clock;
  int callbacks = 0;
  auto open = [&](const char* message) {
    for (ModalOverlay* t : toasts())
      if (t->findChild<QLabel*>(QStringLiteral("toast_message"))->text() == QLatin1String(message)) return true;
    return false;
  };
  ToastHelper::show(page, QStringLiteral("first"));
  clock.advance(1000);
  ToastHelper::show(page, QStringLiteral("second"));
  ToastHelper::showError(page, QStringLiteral("error"));
  ToastHelper::showErrorWithCallback(page, QStringLiteral("callback"), [&] { ++callbacks; });
  struct Step {
    int atMs;  // since the first toast
    std::vector<const char*> open, closed;
    int callbacks;
  };
  const Step steps[] = {
      {2999, {"first", "second", "error", "callback"}, {}, 0},
      {3000, {"second", "error"}, {"first", "callback"}, 1},
      {3499, {"second", "error"}, {}, 1},
      {3500, {"second"}, {"error"}, 1},
      {3999, {"second"}, {}, 1},
      {4000, {}, {"second"}, 1},
  };
  qint64 at = 1000;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.atMs);
    clock.advance(step.atMs - at);
    at = step.atMs;
    QCoreApplication::processEvents();
    for (const char* m : step.open) EXPECT_TRUE(open(m)) << m;
    for (const char* m : step.closed) EXPECT_FALSE(open(m)) << m;
    EXPECT_EQ(callbacks, step.callbacks);
  }
}

TEST_F(ToastTest, EachToastClosesOnlyItself) {
  ToastHelper::show(page, QStringLiteral("long"), false, 60000);
  ToastHelper::show(page, QStringLiteral("short"), false, 1);
  QTRY_COMPARE(toasts().size(), 1);
  EXPECT_EQ(toasts().at(0)->findChild<QLabel*>(QStringLiteral("toast_message"))->text(), QStringLiteral("long"));
}

TEST_F(ToastTest, ADeadContextShowsNothingAndNeverRunsTheCallback) {
  int calls = 0;
  ToastHelper::showErrorWithCallback(nullptr, QStringLiteral("x"), [&] { ++calls; }, 1);
  auto* doomed = new QWidget;
  QPointer<QWidget> gone(doomed);
  delete doomed;
  ToastHelper::showErrorWithCallback(gone, QStringLiteral("y"), [&] { ++calls; }, 1);
  EXPECT_TRUE(toasts().isEmpty());
  QTest::qWait(10);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(seen.isEmpty()) << "nobody was told";
}

// A late answer's toast for a page another page covers: never over the page that covers it;
// once the person is back on its page it shows there, after what was asked for that page
// before it. For a page removed from the stack it never shows and its callback never runs.
TEST_F(ToastTest, ACoveredPageGetsItsToastOnTheReturnAndAPageGoneNone) {
  int calls = 0;
  nav->pushNamed(QStringLiteral("/otp_step_one"));
  QPointer<QWidget> otp = nav->currentPage();
  auto* inside = new QLabel(otp);
  nav->pushNamed(QStringLiteral("/ekyc_contract"));
  ToastHelper::showErrorWithCallback(inside, QStringLiteral("covered"), [&] { ++calls; }, 1);
  ToastHelper::show(otp, QStringLiteral("covered too"));
  QApplication::processEvents();
  EXPECT_TRUE(toasts().isEmpty());
  EXPECT_TRUE(seen.isEmpty());
  nav->pop();
  ToastHelper::show(inside, QStringLiteral("back on it"));
  QApplication::processEvents();
  EXPECT_EQ(toasts().size(), 3);
  EXPECT_EQ(seen, (QList<Seen>{{"covered", true, 1}, {"covered too", false, 3000}, {"back on it", false, 3000}}));
  QTest::qWait(20);
  EXPECT_EQ(calls, 1);

  nav->removeRoute(nav->routeIdOf(otp));
  ToastHelper::showErrorWithCallback(otp, QStringLiteral("removed"), [&] { ++calls; }, 1);
  QTest::qWait(20);
  EXPECT_EQ(seen.size(), 3);
  EXPECT_EQ(calls, 1);
}

TEST_F(ToastTest, CallbackSkippedWhenItsScreenWasRemovedMeanwhile) {
  int calls = 0;
  nav->pushNamed(QStringLiteral("/otp_step_one"));
  QPointer<QWidget> otp = nav->currentPage();
  ToastHelper::showErrorWithCallback(otp, QStringLiteral("limit"), [&] { ++calls; }, 5);
  nav->removeRoute(nav->routeIdOf(otp));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(otp.isNull());
  QTRY_VERIFY(toasts().isEmpty());
  EXPECT_EQ(calls, 0);
}

}  // namespace
