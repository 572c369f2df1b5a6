/*
 * Sends app lifecycle changes to a running splash and checks that each is logged in order, and
 * that logging stops once a configuration message has replaced the splash.
 */
#include "module/module_fixture.h"
#include "platform/app_lifecycle.h"
#include "support/log_capture.h"

namespace {

using SplashLifecycle = ModuleTest;

TEST_F(SplashLifecycle, LogsEachChangeOnlyWhileTheSplashIsOnTheStack) {
  start();
  LogCapture log;
  for (AppLifecycleState s : {AppLifecycleState::Inactive, AppLifecycleState::Paused, AppLifecycleState::Resumed,
                              AppLifecycleState::Detached})
    AppLifecycle::instance().notify(s);
  EXPECT_EQ(log.entries(), (QStringList{"AppLifecycleState.inactive", "AppLifecycleState.paused",
                                        "AppLifecycleState.resumed", "AppLifecycleState.detached"}));

  // Replaced, but not yet deleted: the splash is gone for the app.
  ASSERT_TRUE(HostChannels::callFromHost(QStringLiteral("config"), QStringLiteral("set_config"),
                                         QStringLiteral("{}"))
                  .isValue());
  // Drops the four earlier entries, which would otherwise fail the final check.
  log.clear();
  AppLifecycle::instance().notify(AppLifecycleState::Paused);
  // Forces the deferred deletion now, so Paused arrives while the replaced widget still exists and
  // Resumed after it has been deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  AppLifecycle::instance().notify(AppLifecycleState::Resumed);
  EXPECT_FALSE(log.anyStartsWith(QStringLiteral("AppLifecycleState.")));
}

}  // namespace
