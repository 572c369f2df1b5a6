/*
 * Tests how a screen name becomes a page. Names in the route table are built directly; other names
 * go to a fallback that logs the name and then builds either an OTP page or a page saying that no
 * route is defined. Names arrive by a push on the navigator or in a configuration sent by the
 * host. Since the host chooses that text, the tests also check that it is shown literally and
 * stays inside the window.
 */
#include "module/module_fixture.h"
#include "splash/app_routes.h"
#include "splash/no_route_page.h"
#include "support/event_pump.h"
#include "support/log_capture.h"
#include "support/screenshot.h"

namespace {

using RouteTable = ModuleTest;

TEST_F(RouteTable, HoldsTheSeventeenNamesInOrder) {
  QStringList names;
  for (const auto& [name, builder] : AppRoutes::table()) names << name;
  EXPECT_EQ(names, (QStringList{"/", "/step_one", "/step_two", "/step_three", "/capture_front_id",
                                "/step_three_back_camera", "/step_three_front_camera", "/step_three_liveness",
                                "/step_three_liveeness_instruction", "/step_three_front_camera_review",
                                "/step_three_back_camera_review", "/step_four_point_one", "/step_four_point_two",
                                "/ekyc_contract", "/success_page", "/ekyc_card_gift", "/capture_liveness"}));
}

TEST_F(RouteTable, TableNamesNeverReachTheFallback) {
  start();
  // Created after start(), so only log entries from the pushes below are examined.
  LogCapture log;
  for (const auto& [name, builder] : AppRoutes::table()) {
    if (name == QLatin1String("/")) continue;
    nav->pushNamed(name);
    EXPECT_EQ(qobject_cast<NoRoutePage*>(nav->currentPage()), nullptr) << name.toStdString();
  }
  // The fallback logs this prefix for every name it gets, so its absence shows that no name in the
  // loop went there.
  EXPECT_FALSE(log.anyStartsWith(QStringLiteral("Go to Step: ")));
}

struct FallbackCase {
  const char* name;
  QVariant arguments;
  const char* text;  // of the "No route" page, or the OTP mode
};

// The OTP mode a page was built in: the screen names its page after it.
QString otpModeOf(QWidget* page) {
  if (page->objectName() == QLatin1String("otp_step_one_page")) return QStringLiteral("OTP_STEP_ONE");
  if (page->objectName() == QLatin1String("otp_step_four_page")) return QStringLiteral("OTP_STEP_FOUR");
  return QString();
}

class RouteFallback : public ModuleTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(RouteFallback, LogsAndBuildsTheOtpModeOrTheNoRoutePage) {
  start();
  LogCapture log;
  nav->pushNamed(QString::fromUtf8(GetParam().name), GetParam().arguments);
  // Compares the whole list, so the name has to be logged exactly once and nothing else may be
  // logged on the way.
  EXPECT_EQ(log.entries(), QStringList{QStringLiteral("Go to Step: ") + QString::fromUtf8(GetParam().name)});
  const QString expected = QString::fromUtf8(GetParam().text);
  // The prefix decides what the expected text is compared with: the mode read from the page's
  // object name, or the text the page shows.
  if (expected.startsWith(QLatin1String("OTP_")))
    EXPECT_EQ(otpModeOf(nav->currentPage()), expected);
  else
    EXPECT_EQ(topText(), expected);
}

// The arguments vary between none, a string and a map, and the mode stays the same. Names are
// matched letter by letter: "/STEP_ONE" is not "/step_one", and "/step_three_liveness_instruction"
// is not the table's "/step_three_liveeness_instruction", so both end on the page without a route.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteFallback,
    ::testing::Values(FallbackCase{"/otp_step_one", {}, "OTP_STEP_ONE"},
                      FallbackCase{"/otp_step_one", QStringLiteral("x"), "OTP_STEP_ONE"},
                      FallbackCase{"/otp_step_one", QVariantMap{{"a", "b"}}, "OTP_STEP_ONE"},
                      FallbackCase{"/otp_step_four", QVariantMap{{"data", "x"}}, "OTP_STEP_FOUR"},
                      FallbackCase{"/step_three_liveness_instruction", {},
                                   "No route defined for /step_three_liveness_instruction"},
                      FallbackCase{"/STEP_ONE", {}, "No route defined for /STEP_ONE"}));

// The host names the screen: what it sent is shown as text, never as markup.
TEST_F(RouteTable, AnUnknownScreenOfTheHostIsNamedAsText) {
  start();
  sendConfig(QStringLiteral(R"({"screen_id":"<b>x</b><img src='file:///etc/hostname'>"})"));
  auto* text = nav->currentPage()->findChild<QLabel*>(QStringLiteral("no_route_text"));
  ASSERT_NE(text, nullptr);
  // With automatic detection Qt would render the tags and might load the image, so the format has
  // to be fixed to plain text.
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  EXPECT_EQ(text->text(), QStringLiteral("No route defined for <b>x</b><img src='file:///etc/hostname'>"));
}

// A name without a blank, longer than the window is wide, breaks into lines inside the window.
TEST_F(RouteTable, ALongUnknownScreenNameWrapsInsideTheWindow) {
  start();
  // 80 copies in a row offer no blank to break at, so wrapping only at word ends would leave one
  // line much wider than the window.
  const QString name = QStringLiteral("/") + QStringLiteral("Đường").repeated(80);
  sendConfig(QStringLiteral(R"({"screen_id":"%1"})").arg(name));
  // Lets the layout finish, because the geometry read below is not final before that.
  settle();
  auto* text = nav->currentPage()->findChild<QLabel*>(QStringLiteral("no_route_text"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("No route defined for ") + name);
  // The label's position is relative to its parent, so it is translated into the root's
  // coordinates before it is compared with the window.
  const QRect inRoot(text->mapTo(root.get(), QPoint(0, 0)), text->size());
  EXPECT_GE(inRoot.left(), 0);
  // QRect::right() is left + width - 1, so in a window 390 wide the last allowed column is 389.
  EXPECT_LE(inRoot.right(), root->width() - 1);
  // All its lines have room: the label is as tall as the text needs at its width.
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  // Guards the check above: the text really takes more than four lines, so a label that never
  // wrapped can't pass.
  EXPECT_GT(text->heightForWidth(text->width()), 4 * text->fontMetrics().height());
  saveScreenshot(root.get(), QStringLiteral("no_route_page_long_name"));
}

TEST_F(RouteTable, NoRoutePageLooksBare) {
  start();
  nav->pushNamed(QStringLiteral("/nowhere"));
  EXPECT_EQ(nav->currentPage()->objectName(), QStringLiteral("no_route_page"));
  saveScreenshot(root.get(), QStringLiteral("no_route_page"));
}

}  // namespace
