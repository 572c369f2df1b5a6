#include <QtTest/QTest>

#include "helpers/app_func.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "module_fixture.h"
#include "platform/method_channel.h"

namespace {

using DanglingScreen = ModuleTest;

// A page that is removed while a toast, a timer and a host reply it asked for are pending.
TEST_F(DanglingScreen, LateToastTimerOrReplyOfARemovedScreenDoesNothing) {
  start();
  HostChannels::setHost(nullptr);
  sendConfig(QStringLiteral("{}"));
  NavigatorHelper::pushNamed(nav->currentPage(), QStringLiteral("/otp_step_one"));
  QPointer<QWidget> otp = nav->currentPage();
  int ran = 0;
  ToastHelper::showErrorWithCallback(otp, QStringLiteral("x"), [&] { ++ran; }, 5);
  AppFunc::setTimeout(otp, [&] { ++ran; }, 5);
  MethodChannel(QStringLiteral("close")).invokeMethod(QStringLiteral("close"), {}, [otp, &ran](const ChannelReply&) {
    if (otp) ++ran;
  });
  NavigatorHelper::popUntil(otp, QStringLiteral("/step_one"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(otp.isNull());
  QTest::qWait(30);
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(nav->routeNames(), QStringList{"/step_one"});
  // A toast asked for by the dead screen afterwards shows nothing.
  ToastHelper::show(otp, QStringLiteral("late"));
  EXPECT_EQ(nav->count(), 1);
}

}  // namespace
