#include "main.h"

#include "apis/network_picture.h"
#include "capture/capture_back_id_notifier.h"
#include "capture/capture_front_id_notifier.h"
#include "capture/capture_liveness_notifier.h"
#include "components/ekyc_banner.h"
#include "ekyc_otp/ekyc_otp_notifier.h"
#include "flow/onboarding_session.h"
#include "helpers/app_config.h"
#include "helpers/app_data.h"
#include "helpers/navigator_helper.h"
#include "platform/app_root.h"
#include "platform/base/log.h"
#include "platform/camera_service.h"
#include "platform/capture_files.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "shell/splash_screen_notifier.h"
#include "splash/app_routes.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "step_three/ekyc_step_three_liveness_notifier.h"
#include "step_three/ekyc_step_three_notifier.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "step_two/fee_modal/fee_detail_modal_notifier.h"

#include "platform/fonts.h"

void registerSharedStates() {
  StateRegistry& r = StateRegistry::instance();
  r.registerLazy<SplashScreenNotifier>();
  r.registerLazy<EKycStepOneNotifier>();
  r.registerLazy<EKycOTPNotifier>();
  r.registerLazy<FeeDetailModalNotifier>();
  r.registerLazy<EKycStepTwoNotifier>();
  r.registerLazy<EKycStepFourNotifier>();
  r.registerLazy<EKycStepThreeNotifier>();
  r.registerLazy<EKycStepThreeLivenessNotifier>(
      [] { return std::make_unique<EKycStepThreeLivenessNotifier>(1, QString()); });
  r.registerLazy<CaptureFrontIDNotifier>();
  r.registerLazy<CaptureBackIDNotifier>();
  r.registerLazy<CaptureLivenessNotifier>(
      [] { return std::make_unique<CaptureLivenessNotifier>(0, QString()); });
}

namespace {

void startWithCameras(std::vector<CameraDescription> cameras, const std::function<void(QWidget*)>& onReady) {
  AppRoutes::setCameras(std::move(cameras));
  registerSharedStates();

  auto* root = new AppRoot;
  Navigator* nav = root->navigator();
  Navigator::setRoot(nav);
  NavigatorHelper::followBackAction(nav);
  nav->setRouteFactory(&AppRoutes::build);
  // The initial route: not part of the routing history.
  nav->pushNamed(QStringLiteral("/"));
  if (onReady) onReady(root);
}

}  // namespace

void ekycMain(std::function<void(QWidget* root)> onReady) {
  Fonts::registerAll();
  EKycBanner::setLogoFetch(&NetworkPicture::fetchLogo);
  // Pictures of earlier runs that could not clean up go before anything else happens.
  CaptureFiles::removeAbandoned();
  CameraService* service = CameraService::instance();
  if (!service) {
    startWithCameras({}, onReady);
    return;
  }
  service->availableCameras([onReady](Result<std::vector<CameraDescription>> result) {
    if (!result.ok()) {
      Log::write(QStringLiteral("Error in fetching the cameras: ") + result.error());
      startWithCameras({}, onReady);
      return;
    }
    startWithCameras(std::move(result).value(), onReady);
  });
}

void ekycResetForTests() {
  StateRegistry::instance().clear();
  NavigatorHelper::clearForTests();
  AppConfig::instance().resetForTests();
  AppData::instance().clearForTests();
  OnboardingSession::instance().resetForTests();
  AppRoutes::setCameras({});
  for (const char* channel : {"config", "init_channel", "event", "close", "success"})
    MethodChannel(QLatin1String(channel)).setMethodCallHandler({});
  Navigator::setRoot(nullptr);
}
