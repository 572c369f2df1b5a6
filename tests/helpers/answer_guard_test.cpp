#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include "helpers/answer_guard.h"
#include "helpers/navigator_helper.h"
#include "platform/navigator.h"

namespace {

// A page stack of labels; the asking page is a widget inside a page, as a screen's button is.
class AnswerGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NavigatorHelper::clearForTests();
    nav = std::make_unique<Navigator>();
    nav->setRouteFactory([](const QString& name, const QVariant&) { return new QLabel(name); });
    nav->pushNamed(QStringLiteral("/"));
    Navigator::setRoot(nav.get());
    nav->pushNamed(QStringLiteral("/step_two"));
    asking = new QLabel(nav->currentPage());
  }
  void TearDown() override {
    Navigator::setRoot(nullptr);
    nav.reset();
    NavigatorHelper::clearForTests();
  }
  // What the guard does for `asking`, written into `seen` under `name`.
  void answer(const char* name) {
    AnswerGuard::run(
        asking, [this, name] { seen.append(QString::fromLatin1(name)); },
        [this, name] { seen.append(QStringLiteral("dropped ") + QString::fromLatin1(name)); });
  }
  static void turn() { QCoreApplication::processEvents(); }
  void cover() { nav->push(new QLabel(QStringLiteral("fee page"))); }

  std::unique_ptr<Navigator> nav;
  QPointer<QWidget> asking;
  QStringList seen;
};

// Shown: the page on top, or under a toast, dialog or sheet of its own or of another page.
TEST_F(AnswerGuardTest, ActsAtOnceWhileThePageIsShown) {
  answer("plain");
  nav->pushModal(new QLabel(QStringLiteral("toast")));
  answer("under a toast");
  nav->pushModal(new QLabel(QStringLiteral("dialog")));
  answer("under a dialog and a toast");
  EXPECT_EQ(seen, (QStringList{"plain", "under a toast", "under a dialog and a toast"}));
  // Outside any page stack there is nothing to wait for.
  QLabel alone;
  int runs = 0;
  AnswerGuard::run(&alone, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

// Covered: held until the person is back, then once, on a turn of its own, in the order the
// answers came; a toast over the covering page does not make the page below shown.
TEST_F(AnswerGuardTest, ActsOnceThePersonIsBackInTheOrderTheAnswersCame) {
  cover();
  answer("first");
  nav->pushModal(new QLabel(QStringLiteral("toast over the fee page")));
  answer("second");
  turn();
  EXPECT_TRUE(seen.isEmpty());
  EXPECT_EQ(AnswerGuard::heldFor(asking), 2);
  nav->pop();  // the toast
  turn();
  EXPECT_TRUE(seen.isEmpty()) << "the fee page is still on top";

  nav->pop();  // the fee page
  answer("third: asked on the return, before the held ones ran");
  EXPECT_TRUE(seen.isEmpty()) << "not while the stack is changing";
  turn();
  EXPECT_EQ(seen, (QStringList{"first", "second", "third: asked on the return, before the held ones ran"}));
  EXPECT_EQ(AnswerGuard::heldFor(asking), 0);

  cover();
  nav->pop();
  turn();
  answer("fourth");
  EXPECT_EQ(seen.size(), 4) << "each effect once; a shown page acts at once again";
}

// An effect that opens another page leaves the next ones held for the return after it; one
// asked from inside an effect of the shown page runs in its place.
TEST_F(AnswerGuardTest, AnEffectThatNavigatesLeavesTheRestForTheNextReturn) {
  cover();
  AnswerGuard::run(asking, [&] {
    seen.append(QStringLiteral("toast"));
    AnswerGuard::run(asking, [&] { seen.append(QStringLiteral("inside")); });
    nav->pushNamed(QStringLiteral("/step_three"));
  });
  answer("next");
  nav->pop();
  turn();
  EXPECT_EQ(seen, (QStringList{"toast", "inside"}));
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_three"));
  nav->pop();
  turn();
  EXPECT_EQ(seen, (QStringList{"toast", "inside", "next"}));
}

// Gone: never; the dropped part runs instead, for a page that left the stack while its answers
// were held as for one that had already gone (removed, destroyed, under the splash, or no page).
TEST_F(AnswerGuardTest, DropsForAPageThatHasGone) {
  cover();
  answer("covered then removed");
  answer("covered then removed too");
  NavigatorHelper::popUntil(nav->currentPage(), QStringLiteral("/"));
  turn();
  EXPECT_EQ(seen, (QStringList{"dropped covered then removed", "dropped covered then removed too"}));

  answer("after removal");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(asking.isNull());
  answer("after deletion");
  AnswerGuard::run(nullptr, [&] { seen.append(QStringLiteral("no page")); },
                   [&] { seen.append(QStringLiteral("dropped no page")); });
  EXPECT_EQ(seen.mid(2), (QStringList{"dropped after removal", "dropped after deletion", "dropped no page"}));

  // Under the splash, which starts the module anew, a page belongs to a run the person has left.
  nav->pushNamed(QStringLiteral("/step_one"));
  asking = new QLabel(nav->currentPage());
  cover();
  answer("covered, then the module closed over it");
  nav->pushNamed(QStringLiteral("/"));
  turn();
  answer("under the splash");
  EXPECT_EQ(seen.mid(5), (QStringList{"dropped covered, then the module closed over it", "dropped under the splash"}));

  // A covered page deleted behind the stack's back.
  nav->pushNamed(QStringLiteral("/step_two"));
  QPointer<QWidget> page = nav->currentPage();
  asking = new QLabel(page);
  cover();
  answer("deleted");
  delete page.data();
  turn();
  EXPECT_EQ(seen.last(), QStringLiteral("dropped deleted"));
}

// A page's showing of shared state: at once while shown; while covered, one run however often
// asked, on the return, reading the state as it is then; none once the page has gone.
TEST_F(AnswerGuardTest, AShowingOfStateWaitsOnceForTheReturn) {
  QString state = QStringLiteral("loading");
  QStringList shown;
  auto* page = nav->currentPage();
  GuardedShow show(page, [&] { shown.append(state); });
  show.request();
  cover();
  state = QStringLiteral("loaded");
  show.request();
  state = QStringLiteral("loaded twice");
  show.request();
  turn();
  EXPECT_EQ(shown, (QStringList{"loading"}));
  nav->pop();
  turn();
  EXPECT_EQ(shown, (QStringList{"loading", "loaded twice"}));
  cover();
  show.request();
  NavigatorHelper::popUntil(nav->currentPage(), QStringLiteral("/"));
  turn();
  show.request();
  turn();
  EXPECT_EQ(shown.size(), 2);
}

}  // namespace
