#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <QLabel>

#include "helpers/navigator_helper.h"
#include "platform/navigator.h"
#include "support/log_capture.h"

namespace {

class NavigatorHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NavigatorHelper::clearForTests();
    nav = std::make_unique<Navigator>();
    nav->setRouteFactory([](const QString& name, const QVariant& args) {
      auto* l = new QLabel(name);
      l->setProperty("args", args);
      return l;
    });
    nav->pushNamed(QStringLiteral("/"));
    Navigator::setRoot(nav.get());
  }
  void TearDown() override {
    Navigator::setRoot(nullptr);
    nav.reset();
    NavigatorHelper::clearForTests();
  }
  QWidget* top() const { return nav->currentPage(); }
  std::unique_ptr<Navigator> nav;
};

TEST_F(NavigatorHelperTest, PushNamedLogsTheHistoryThenThePush) {
  LogCapture log;
  NavigatorHelper::pushNamed(top(), QStringLiteral("/step_one"));
  NavigatorHelper::pushNamed(top(), QStringLiteral("/otp_step_one"), QStringLiteral("args"));
  EXPECT_EQ(log.entries(), (QStringList{"After addRoute", "Routing history", "1. /step_one",
                                        "Push to the next screen: /step_one", "After addRoute", "Routing history",
                                        "1. /step_one", "2. /otp_step_one",
                                        "Push to the next screen with Args: /otp_step_one"}));
  EXPECT_EQ(top()->property("args").toString(), QStringLiteral("args"));
}

TEST_F(NavigatorHelperTest, ReplacementOnAnEmptyHistoryLeavesOneEntry) {
  LogCapture log;
  NavigatorHelper::pushReplacementNamed(top(), QStringLiteral("/step_one"));
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_one"});
  EXPECT_EQ(log.entries().first(), QStringLiteral("Push replacement Named"));
  EXPECT_EQ(nav->routeNames(), QStringList{"/step_one"});
}

TEST_F(NavigatorHelperTest, PopUntilTrimsHistoryAndPages) {
  for (const char* n : {"/step_one", "/otp_step_one", "/step_two"}) NavigatorHelper::pushNamed(top(), QLatin1String(n));
  LogCapture log;
  NavigatorHelper::popUntil(top(), QStringLiteral("/step_one"));
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_one"});
  EXPECT_EQ(log.entries(),
            (QStringList{"After popUntil", "Routing history", "1. /step_one", "Pop util: /step_one"}));
  EXPECT_EQ(nav->routeNames(), (QStringList{"/", "/step_one"}));
}

TEST_F(NavigatorHelperTest, PopUntilAnUnknownNameEmptiesHistoryButKeepsAPage) {
  NavigatorHelper::pushNamed(top(), QStringLiteral("/step_one"));
  NavigatorHelper::popUntil(top(), QStringLiteral("/step_two"));
  EXPECT_TRUE(NavigatorHelper::routingHistory().isEmpty());
  EXPECT_EQ(nav->routeNames(), QStringList{"/"});
}

TEST_F(NavigatorHelperTest, PopRemovesOnlyTheLastOfRepeatedNamesAndToleratesEmpty) {
  NavigatorHelper::pushNamed(top(), QStringLiteral("/step_two"));
  NavigatorHelper::pushNamed(top(), QStringLiteral("/step_two"));
  NavigatorHelper::pop(top());
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_two"});
  NavigatorHelper::pop(top());
  NavigatorHelper::pop(top());  // empty history, last page: nothing breaks
  EXPECT_TRUE(NavigatorHelper::routingHistory().isEmpty());
  EXPECT_EQ(nav->count(), 1);
}

TEST_F(NavigatorHelperTest, ContainsIsExact) {
  NavigatorHelper::addRoute(QStringLiteral("/step_one"));
  EXPECT_TRUE(NavigatorHelper::contains(QStringLiteral("/step_one")));
  EXPECT_FALSE(NavigatorHelper::contains(QStringLiteral("/Step_One")));
}

TEST_F(NavigatorHelperTest, CallbackRunsOnceWhenScreenFourOneLeavesByAnyWay) {
  enum How { Pop, Back, Replace };
  for (How how : {Pop, Back, Replace}) {
    int calls = 0;
    NavigatorHelper::pushNamedWithCallback(top(), [&] { ++calls; });
    EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_four_point_one"));
    EXPECT_EQ(top()->property("args"), QVariant(QString()));
    EXPECT_EQ(NavigatorHelper::routingHistory().last(), QStringLiteral("/step_four_point_one"));
    EXPECT_EQ(calls, 0);
    if (how == Pop) NavigatorHelper::pop(top());
    if (how == Back) nav->back();
    if (how == Replace) {
      NavigatorHelper::pushReplacementNamed(top(), QStringLiteral("/step_four_point_two"));
      NavigatorHelper::pop(top());
    }
    EXPECT_EQ(calls, 1) << how;
  }
}

}  // namespace

namespace {

TEST_F(NavigatorHelperTest, RemovePageClosesThatPageButKeepsTheToastAboveIt) {
  NavigatorHelper::pushNamed(top(), QStringLiteral("/step_one"));
  NavigatorHelper::pushNamed(top(), QStringLiteral("/otp_step_one"));
  QWidget* otp = top();
  auto* inner = new QLabel(otp);
  nav->pushModal(new QLabel(QStringLiteral("toast")));
  NavigatorHelper::removePage(inner);
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_one"});
  EXPECT_EQ(nav->routeNames(), (QStringList{"/", "/step_one", ""}));
}

}  // namespace
