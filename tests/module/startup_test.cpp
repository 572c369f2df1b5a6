/*
 * Checks what one call of start() leaves behind: the registered state objects, the splash page,
 * the camera list in the onboarding session and a capture directory cleared of old runs. Whatever
 * start() reads, such as the camera service, the environment or the log capture, has to be in
 * place before the call. The fake camera service answers within that call, so the results are
 * checked straight away, without waiting on the event loop.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <typeindex>

#include "capture/capture_back_id_notifier.h"
#include "capture/capture_front_id_notifier.h"
#include "capture/capture_liveness_notifier.h"
#include "ekyc_otp/ekyc_otp_notifier.h"
#include "flow/onboarding_session.h"
#include "helpers/navigator_helper.h"
#include "module_fixture.h"
#include "platform/app_root.h"
#include "platform/loading_overlay.h"
#include "platform/state_registry.h"
#include "shell/splash_screen_notifier.h"
#include "splash/splash_screen.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three/ekyc_step_three_notifier.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "step_two/fee_modal/fee_detail_modal_notifier.h"
#include "support/log_capture.h"

namespace {

using Startup = ModuleTest;

TEST_F(Startup, RegistersTheElevenStateObjectsInOrderNoneCreated) {
  start();
  // Vectors compare element by element, so two types that swap places fail the test just as a
  // missing one does.
  const std::vector<std::type_index> expected{
      typeid(SplashScreenNotifier),   typeid(EKycStepOneNotifier),          typeid(EKycOTPNotifier),
      typeid(FeeDetailModalNotifier), typeid(EKycStepTwoNotifier),          typeid(EKycStepFourNotifier),
      typeid(EKycStepThreeNotifier),  typeid(EKycStepThreeLivenessNotifier), typeid(CaptureFrontIDNotifier),
      typeid(CaptureBackIDNotifier),  typeid(CaptureLivenessNotifier)};
  EXPECT_EQ(StateRegistry::instance().registrationOrder(), expected);
  // The splash looked up none of them: what it hands on goes to the onboarding record.
  EXPECT_EQ(StateRegistry::instance().peek<EKycStepOneNotifier>(), nullptr);
  // peek() gives null for an object not made yet, so these checks have to come before the
  // lookupState() calls below, which create what they return.
  EXPECT_EQ(StateRegistry::instance().peek<EKycOTPNotifier>(), nullptr);
  // Equal addresses show that a second lookup returns the same object, not a new one.
  EXPECT_EQ(&lookupState<EKycStepFourNotifier>(), &lookupState<EKycStepFourNotifier>());
  // Both liveness notifiers have a captureButtonState(), but they start apart: 1 here and 0 in the
  // capture one.
  EXPECT_EQ(lookupState<EKycStepThreeLivenessNotifier>().captureButtonState(), 1);
  EXPECT_EQ(lookupState<EKycStepThreeLivenessNotifier>().livenessMessage(), QString());
  EXPECT_EQ(lookupState<CaptureLivenessNotifier>().captureButtonState(), 0);
}

TEST_F(Startup, OpensTheSplashOutsideTheHistoryInAPhoneSizedRoot) {
  start();
  EXPECT_EQ(root->size(), QSize(AppRoot::kDefaultWidth, AppRoot::kDefaultHeight));
  EXPECT_EQ(root->font().family(), QStringLiteral("svn_gilroy"));
  EXPECT_EQ(nav->routeNames(), QStringList{"/"});
  EXPECT_NE(qobject_cast<SplashScreen*>(nav->currentPage()), nullptr);
  // The navigator's own stack already holds "/", while the helper's history is a separate record
  // that the splash does not enter.
  EXPECT_TRUE(NavigatorHelper::routingHistory().isEmpty());
  // The overlay object exists from the start, so a non-null current() does not mean it is showing;
  // isShown() tells that.
  EXPECT_NE(LoadingOverlay::current(), nullptr);
  EXPECT_FALSE(LoadingOverlay::isShown());
}

// A run that could not clean up (killed, crashed) left its card pictures behind: the module's
// start removes them, whether or not this run comes to a capture.
TEST_F(Startup, RemovesThePicturesAnEndedRunLeftBehind) {
  QTemporaryDir parent;
  ASSERT_TRUE(parent.isValid());
  // Kept for the end of the test: a null value means the variable was unset and is removed again,
  // while any other value is put back.
  const QByteArray before = qgetenv("EKYC_CAPTURE_PARENT");
  qputenv("EKYC_CAPTURE_PARENT", QFile::encodeName(parent.path()));
  // The name has to fit the pattern of a run directory, "run-" and six characters; "Ended1" is
  // six, and a name of another length would be left alone.
  const QString left = parent.path() + QStringLiteral("/ekyc-module/run-Ended1");
  ASSERT_TRUE(QDir().mkpath(left));
  QFile picture(left + QStringLiteral("/front.jpg"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.close();
  start();
  EXPECT_FALSE(QFileInfo::exists(left));
  if (before.isNull())
    qunsetenv("EKYC_CAPTURE_PARENT");
  else
    qputenv("EKYC_CAPTURE_PARENT", before);
}

TEST_F(Startup, CamerasReachStepOneThroughTheSplash) {
  FakeCameraService cameras;
  cameras.cameras = {{"back", CameraLensDirection::Back, 90}, {"front", CameraLensDirection::Front, 270}};
  start(&cameras);
  // One query per start: the splash hands on the list already fetched.
  EXPECT_EQ(cameras.asked, 1);
  EXPECT_EQ(OnboardingSession::instance().cameras(), cameras.cameras);
}

TEST_F(Startup, NoCameraOrAFailingServiceStillStartsWithAnEmptyList) {
  FakeCameraService failing;
  failing.error = QStringLiteral("CameraAccessDenied");
  LogCapture log;
  start(&failing);
  // The capture is set up before start() because the message is logged during start-up.
  EXPECT_TRUE(log.contains(QStringLiteral("Error in fetching the cameras: CameraAccessDenied")));
  EXPECT_TRUE(OnboardingSession::instance().cameras().empty());
  EXPECT_NE(qobject_cast<SplashScreen*>(nav->currentPage()), nullptr);

  // Takes the first run down by hand, root before the module's state as TearDown does, so that the
  // second start() begins afresh.
  root.reset();
  ekycResetForTests();
  start(nullptr);  // no service installed, and a second start-up in the same process
  EXPECT_TRUE(OnboardingSession::instance().cameras().empty());
  EXPECT_NE(qobject_cast<SplashScreen*>(nav->currentPage()), nullptr);
}

TEST_F(Startup, BackIsSwallowedWhileLoading) {
  start();
  nav->pushNamed(QStringLiteral("/step_two"));
  LoadingOverlay::show();
  // Called twice on the same page: the first call leaves "/step_two" on top, and the second, once
  // the overlay is hidden, pops it to "/". That shows the overlay held the first one back, not the
  // page.
  nav->back();
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/step_two"));
  LoadingOverlay::hide();
  nav->back();
  EXPECT_EQ(nav->topRouteName(), QStringLiteral("/"));
}

}  // namespace
