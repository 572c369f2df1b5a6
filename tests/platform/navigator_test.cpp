/*
 * Tests the stack of pages and modal routes that makes up the module's navigation. Pushing hides
 * the page below but keeps it alive, and popping shows it again and deletes the removed one later,
 * from the event loop. Replacing, closing down to a name, and going back build on the same stack,
 * with removal listeners and a signal reporting the changes. The remaining tests check how a
 * widget finds its navigator and whether its page counts as current or live.
 */
#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "helpers/dialog_helper.h"
#include "platform/loading_overlay.h"
#include "platform/modal_overlay.h"
#include "platform/navigator.h"

namespace {

// A navigator whose named pages are labels showing their name.
class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nav = std::make_unique<Navigator>();
    nav->resize(390, 844);
    nav->setRouteFactory([](const QString& name, const QVariant&) { return new QLabel(name); });
    nav->pushNamed(QStringLiteral("/"));
    nav->show();
  }
  // Destroys the navigator here, before members of derived fixtures and the test environment go
  // away.
  void TearDown() override { nav.reset(); }

  // Gives an empty string when the current page is not a label, so a comparison fails instead of
  // crashing.
  QString topLabel() const {
    auto* label = qobject_cast<QLabel*>(nav->currentPage());
    return label ? label->text() : QString();
  }

  std::unique_ptr<Navigator> nav;
};

TEST_F(NavigatorTest, CoveredPagesStayAliveAndHiddenUntilUncovered) {
  QWidget* first = nav->currentPage();
  nav->pushNamed(QStringLiteral("/step_one"));
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_one"));
  ASSERT_TRUE(nav->pop());
  EXPECT_EQ(nav->currentPage(), first);
  EXPECT_TRUE(first->isVisible());
}

TEST_F(NavigatorTest, RemovedPagesAreDeletedLaterNotAtOnce) {
  nav->pushNamed(QStringLiteral("/a"));
  // The guarded pointer turns null at the moment of deletion, which lets the test tell removal
  // from deletion.
  QPointer<QWidget> a = nav->currentPage();
  nav->pop();
  EXPECT_FALSE(a.isNull()) << "deleted while its own code might run";
  EXPECT_FALSE(nav->hasRoute(a));
  // Deferred deletes are not carried out by an ordinary processEvents() call here, so they are
  // sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(a.isNull());
}

TEST_F(NavigatorTest, PopNeverRemovesTheLastPage) {
  EXPECT_FALSE(nav->pop());
  EXPECT_EQ(nav->count(), 1);
  EXPECT_EQ(topLabel(), QStringLiteral("/"));
}

// The stack may hold two markers besides page names: "<dialog>" opens a modal and "<unnamed>"
// pushes a page without a name. The expected list includes the bottom "/".
struct PopUntilCase {
  const char* name;
  QStringList stack;  // above "/"
  const char* target;
  QStringList expected;
};

class NavigatorPopUntil : public NavigatorTest, public ::testing::WithParamInterface<PopUntilCase> {};

TEST_P(NavigatorPopUntil, ClosesDownToTheNamedPageButNeverTheBottom) {
  const PopUntilCase& c = GetParam();
  for (const QString& n : c.stack) {
    if (n == QLatin1String("<dialog>"))
      DialogHelper::showAlertDialog(nav.get(), AlertDialogSpec{});
    else if (n == QLatin1String("<unnamed>"))
      nav->push(new QLabel(QStringLiteral("unnamed")));
    else
      nav->pushNamed(n);
  }
  // Routes are removed from the top until the name matches. For the stack "/", "/step_one",
  // "/step_two" and the target "/nowhere" nothing matches, so it stops at "/", which can't be
  // removed.
  nav->popUntil(QString::fromUtf8(c.target));
  EXPECT_EQ(nav->routeNames(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigatorPopUntil,
    ::testing::Values(
        PopUntilCase{"named", {"/step_one", "/otp_step_one", "/step_two"}, "/step_one", {"/", "/step_one"}},
        PopUntilCase{"through_dialogs_and_unnamed",
                     {"/step_one", "<unnamed>", "<dialog>", "/step_two", "<dialog>"},
                     "/step_one",
                     {"/", "/step_one"}},
        PopUntilCase{"unknown_name_stops_at_bottom", {"/step_one", "/step_two"}, "/nowhere", {"/"}},
        PopUntilCase{"already_on_top", {"/step_one"}, "/step_one", {"/", "/step_one"}},
        PopUntilCase{"dialog_above_target_only", {"/step_one", "<dialog>"}, "/step_one", {"/", "/step_one"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigatorTest, ReplacementKeepsModalRoutesAboveAndReportsTheOldPageRemoved) {
  nav->pushNamed(QStringLiteral("/a"));
  int removed = 0;
  // Listeners are tied to a route id and not to the widget, so the id has to be taken while the
  // page is on top.
  nav->addRemovalListener(nav->routeIdOf(nav->currentPage()), [&] { ++removed; });
  ModalOverlay* sheet = DialogHelper::showBottomSheet(nav.get(), new QLabel(QStringLiteral("toast")));
  ASSERT_NE(sheet, nullptr);
  nav->pushReplacementNamed(QStringLiteral("/b"));
  EXPECT_EQ(removed, 1);
  // The page is exchanged in place under the sheet: "/a" becomes "/b" at index 1, and the sheet,
  // which has no name, stays above it as an empty string.
  EXPECT_EQ(nav->routeNames(), (QStringList{"/", "/b", ""}));
  EXPECT_TRUE(sheet->isOpen());
}

TEST_F(NavigatorTest, RouteChangedNamesEachChange) {
  QSignalSpy spy(nav.get(), &Navigator::routeChanged);
  nav->pushNamed(QStringLiteral("/a"));
  nav->pushReplacementNamed(QStringLiteral("/b"));
  nav->push(new QLabel);
  nav->popUntil(QStringLiteral("/b"));
  // Each entry is the kind of change and a route name. A pop carries the name of the route that
  // left, here the empty name of the label, and not "/b", which comes up after it.
  const QList<QList<QVariant>> expected{{"push", "/a"}, {"replace", "/b"}, {"push", ""}, {"pop", ""}};
  ASSERT_EQ(spy.size(), expected.size());
  for (int i = 0; i < spy.size(); ++i) EXPECT_EQ(spy.at(i), expected.at(i)) << i;
}

TEST_F(NavigatorTest, RemovalListenerRunsOnceWhetherPoppedOrClosedByBack) {
  int removed = 0;
  const auto id = nav->pushNamed(QStringLiteral("/step_four_point_one"));
  nav->addRemovalListener(id, [&] { ++removed; });
  EXPECT_EQ(removed, 0);
  // Takes the same path to the listener as a pop: the route leaves the stack and the count goes up
  // during the call.
  nav->back();
  EXPECT_EQ(removed, 1);
  nav->back();  // the last page stays; nothing more
  EXPECT_EQ(removed, 1);
}

TEST_F(NavigatorTest, BackClosesTopModalAndIsSwallowedByTheLoadingOverlay) {
  LoadingOverlay overlay(nav.get());
  nav->pushNamed(QStringLiteral("/a"));
  DialogHelper::showAlertDialog(nav.get(), AlertDialogSpec{});
  overlay.showOverlay();
  nav->back();
  // Three routes are "/", "/a" and the dialog. The loading overlay is not a route itself, but
  // while it shows it uses up the back action before the dialog gets it.
  EXPECT_EQ(nav->count(), 3);
  overlay.hideOverlay();
  nav->back();
  EXPECT_EQ(nav->routeNames(), (QStringList{"/", "/a"}));
}

TEST_F(NavigatorTest, BackHandlerCanKeepTheRoute) {
  const auto id = nav->pushNamed(QStringLiteral("/a"));
  int asked = 0;
  // Returning true tells the navigator that the action has been dealt with, so the route stays.
  // The expression is true on every call and also counts how often it was asked.
  nav->setBackHandler(id, [&] { return ++asked > 0; });
  nav->back();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/a"));
}

TEST_F(NavigatorTest, OfFindsTheEnclosingNavigatorElseTheRoot) {
  nav->pushNamed(QStringLiteral("/a"));
  auto* inner = new QLabel(nav->currentPage());
  // Found by walking up from the label through its page, so no root has to be set for a widget
  // inside the navigator.
  EXPECT_EQ(Navigator::of(inner), nav.get());
  QWidget outside;
  Navigator::setRoot(nav.get());
  // This widget has no navigator among its parents, so the answer depends on the root alone, and
  // is null once the root is cleared.
  EXPECT_EQ(Navigator::of(&outside), nav.get());
  Navigator::setRoot(nullptr);
  EXPECT_EQ(Navigator::of(&outside), nullptr);
}

TEST_F(NavigatorTest, PageDeletedBehindItsBackLeavesTheStack) {
  nav->pushNamed(QStringLiteral("/a"));
  // Bypasses pop on purpose: the navigator has to notice the deletion and drop the route, or later
  // calls would use a dangling page.
  delete nav->currentPage();
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/"));
  nav->pushNamed(QStringLiteral("/b"));
  EXPECT_EQ(nav->routeNames(), (QStringList{"/", "/b"}));
}

}  // namespace

TEST_F(NavigatorTest, CurrentMeansTheTopPageOrAModalAboveIt) {
  QWidget* first = nav->currentPage();
  auto* inner = new QLabel(first);
  EXPECT_TRUE(Navigator::isCurrent(inner));
  nav->pushNamed(QStringLiteral("/step_one"));
  QWidget* second = nav->currentPage();
  EXPECT_FALSE(Navigator::isCurrent(first)) << "covered";
  // A child shares the state of the page it sits in.
  EXPECT_FALSE(Navigator::isCurrent(inner));
  EXPECT_TRUE(Navigator::isLive(inner)) << "covered is still live";
  EXPECT_TRUE(Navigator::isCurrent(second));

  auto* sheet = new QWidget;
  // Modal routes don't take over from the page below: both the sheet and that page are current
  // until a new page covers them.
  nav->pushModal(sheet);
  EXPECT_TRUE(Navigator::isCurrent(second)) << "a dialog above the page does not leave it";
  EXPECT_TRUE(Navigator::isCurrent(sheet));

  nav->popUntil(QStringLiteral("/"));
  // The widget still exists, since its deletion is deferred, so this result comes from the stack
  // and not from the pointer.
  EXPECT_FALSE(Navigator::isCurrent(second)) << "removed, awaiting deletion";
  EXPECT_TRUE(Navigator::isCurrent(inner));
  EXPECT_FALSE(Navigator::isCurrent(nullptr));
}
