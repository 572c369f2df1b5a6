// Closing a dialog, a sheet, a toast or an unnamed page leaves the routing history alone;
// closing a named page drops its entry.
#include <gtest/gtest.h>

#include "support/event_pump.h"

#include <QLabel>

#include "helpers/dialog_helper.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "platform/navigator.h"
#include "support/qt_printers.h"

namespace {

class RoutingHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NavigatorHelper::clearForTests();
    nav.setRouteFactory([](const QString& name, const QVariant&) { return new QLabel(name); });
    nav.resize(390, 844);
    NavigatorHelper::followBackAction(&nav);
    nav.pushNamed(QStringLiteral("/"));
    NavigatorHelper::pushNamed(nav.currentPage(), QStringLiteral("/step_four_point_one"));
    NavigatorHelper::pushNamed(nav.currentPage(), QStringLiteral("/step_four_point_two"));
    nav.show();
    settle();
  }
  void TearDown() override { NavigatorHelper::clearForTests(); }

  const QStringList kHistory{"/step_four_point_one", "/step_four_point_two"};
  Navigator nav;
};

TEST_F(RoutingHistoryTest, PopOfWhatHasNoNameKeepsTheHistory) {
  QWidget* fourTwo = nav.currentPage();
  AlertDialogSpec spec;
  spec.paragraphs = {alertText(QStringLiteral("Vui lòng chọn một loại thẻ"))};
  DialogHelper::showAlertDialog(fourTwo, spec);
  NavigatorHelper::pop(fourTwo);  // closes the dialog
  DialogHelper::showBottomSheet(fourTwo, new QLabel(QStringLiteral("sheet")));
  NavigatorHelper::pop(fourTwo);  // closes the sheet
  auto* unnamed = new QLabel(QStringLiteral("confirm"));
  nav.push(unnamed);
  NavigatorHelper::pop(unnamed);  // closes the unnamed page
  settle();
  EXPECT_EQ(NavigatorHelper::routingHistory(), kHistory);
  EXPECT_EQ(nav.currentPage(), fourTwo);
  EXPECT_EQ(nav.count(), 3);

  NavigatorHelper::pop(fourTwo);  // a named page: its entry goes
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_four_point_one"});
}

TEST_F(RoutingHistoryTest, RemovingAnUnnamedPageUnderAToastKeepsTheHistory) {
  auto* unnamed = new QLabel(QStringLiteral("confirm"));
  nav.push(unnamed);
  ToastHelper::show(unnamed, QStringLiteral("Thông báo"));
  settle();
  NavigatorHelper::removePage(unnamed);
  settle();
  EXPECT_EQ(NavigatorHelper::routingHistory(), kHistory);
  EXPECT_EQ(nav.routeNames(), (QStringList{"/", "/step_four_point_one", "/step_four_point_two", ""}));  // the toast stays
  NavigatorHelper::removePage(nav.currentPage());
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_four_point_one"});
}

TEST_F(RoutingHistoryTest, TheSystemBackTakesOnlyTheEntryOfANamedPage) {
  QWidget* fourTwo = nav.currentPage();
  AlertDialogSpec spec;
  spec.paragraphs = {alertText(QStringLiteral("Vui lòng chọn một loại thẻ"))};
  DialogHelper::showAlertDialog(fourTwo, spec);
  nav.back();  // the dialog
  DialogHelper::showBottomSheet(fourTwo, new QLabel(QStringLiteral("sheet")));
  nav.back();  // the sheet
  nav.push(new QLabel(QStringLiteral("confirm")));
  nav.back();  // the unnamed page
  settle();
  EXPECT_EQ(nav.currentPage(), fourTwo);
  EXPECT_EQ(NavigatorHelper::routingHistory(), kHistory);

  nav.back();  // screen 4.2 itself
  settle();
  EXPECT_EQ(nav.topRouteName(), QStringLiteral("/step_four_point_one"));
  EXPECT_EQ(NavigatorHelper::routingHistory(), QStringList{"/step_four_point_one"});
  // A page put in place of another by a back action goes the same way.
  NavigatorHelper::pushReplacementNamed(nav.currentPage(), QStringLiteral("/step_three_liveeness_instruction"));
  nav.back();
  settle();
  EXPECT_EQ(nav.routeNames(), QStringList{"/"});
  EXPECT_TRUE(NavigatorHelper::routingHistory().isEmpty());
}

}  // namespace
