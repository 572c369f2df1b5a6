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
 public:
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
  // Asked on the return, before the held one has had its turn: it comes after it.
  answer("on the return");
  turn();
  EXPECT_EQ(seen, (QStringList{"toast", "inside", "next", "on the return"}));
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

  // A covered page deleted behind the stack's back, before its held answer had a turn and after.
  for (const bool turnFirst : {false, true}) {
    nav->pushNamed(QStringLiteral("/step_two"));
    QPointer<QWidget> page = nav->currentPage();
    asking = new QLabel(page);
    cover();
    seen.clear();
    answer("deleted");
    if (turnFirst) turn();
    delete page.data();
    turn();
    EXPECT_EQ(seen, QStringList{QStringLiteral("dropped deleted")}) << "after a turn first: " << turnFirst;
    nav->pop();
  }
}

// The module closed over a page (its splash "/" pushed) and the next configuration replaced the
// splash with its first screen: the page, still in the stack below, is of a run the person has
// left. Its answers are dropped, held ones and new ones, until the person is back on it; then the
// page acts again, but an answer to a request asked before the close stays dropped.
TEST_F(AnswerGuardTest, APageOfARunThePersonLeftIsGone) {
  const AnswerFor askedBeforeTheClose(asking);
  cover();
  answer("held when the module closed");
  nav->pushNamed(QStringLiteral("/"));
  turn();
  nav->pushReplacementNamed(QStringLiteral("/step_one"));
  turn();
  answer("after the next configuration");
  askedBeforeTheClose.run([&] { seen.append(QStringLiteral("asked before")); },
                          [&] { seen.append(QStringLiteral("dropped asked before")); });
  turn();
  EXPECT_EQ(seen, (QStringList{"dropped held when the module closed", "dropped after the next configuration",
                               "dropped asked before"}));

  // The way back of the new run brings the old page on top again.
  seen.clear();
  nav->popUntil(QStringLiteral("/step_two"));
  ASSERT_TRUE(Navigator::isCurrent(asking));
  const AnswerFor askedNow(asking);
  askedBeforeTheClose.run([&] { seen.append(QStringLiteral("asked before")); },
                          [&] { seen.append(QStringLiteral("dropped asked before")); });
  askedNow.run([&] { seen.append(QStringLiteral("asked now")); });
  answer("asked now, plain");
  EXPECT_EQ(seen, (QStringList{"dropped asked before", "asked now", "asked now, plain"}));
}

// The answer of a call that set a busy flag: the flag is cleared exactly once whichever way the
// answer goes, just before the effect where it runs; where the module closes while the call is
// under way, at once, before the answer comes.
TEST_F(AnswerGuardTest, AnAnswerEndingACallClearsItsBusyFlagOnceOnEveryPath) {
  const struct {
    const char* name;
    std::function<void(AnswerGuardTest&)> meanwhile;  // before the answer
    std::function<void(AnswerGuardTest&)> after;      // after it
    QStringList seen;
    bool clearedBeforeTheAnswer = false;
  } cases[] = {
      {"shown", {}, {}, {"clear", "effect"}},
      {"covered, then back", [](AnswerGuardTest& t) { t.cover(); }, [](AnswerGuardTest& t) { t.nav->pop(); },
       {"clear", "effect"}},
      {"covered, then gone", [](AnswerGuardTest& t) { t.cover(); },
       [](AnswerGuardTest& t) { t.nav->popUntil(QStringLiteral("/")); }, {"clear"}},
      {"gone", [](AnswerGuardTest& t) { t.nav->popUntil(QStringLiteral("/")); }, {}, {"clear"}},
      {"the module closed", [](AnswerGuardTest& t) { t.nav->pushNamed(QStringLiteral("/")); }, {}, {"clear"}, true},
      {"the module closed and the next run brought the page back",
       [](AnswerGuardTest& t) {
         t.nav->pushNamed(QStringLiteral("/"));
         t.nav->pushReplacementNamed(QStringLiteral("/step_one"));
         t.nav->popUntil(QStringLiteral("/step_two"));
       },
       {}, {"clear"}, true},
  };
  for (const auto& c : cases) {
    SetUp();
    QStringList order;
    const AnswerFor call(asking, [&] { order.append(QStringLiteral("clear")); });
    if (c.meanwhile) c.meanwhile(*this);
    turn();
    EXPECT_EQ(order.size(), c.clearedBeforeTheAnswer ? 1 : 0) << c.name;
    call.endCall([&] { order.append(QStringLiteral("effect")); });
    turn();
    if (c.after) c.after(*this);
    turn();
    turn();
    EXPECT_EQ(order, c.seen) << c.name;
    TearDown();
  }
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
