#include "splash/app_routes.h"

#include "capture/capture_front_id.h"
#include "capture/capture_liveness.h"
#include "platform/base/log.h"
#include "splash/no_route_page.h"
#include "splash/splash_screen.h"
#include "ekyc_otp/ekyc_otp.h"
#include "step_four/ekyc_step_four_point_one.h"
#include "step_one/ekyc_step_one.h"
#include "step_three/ekyc_step_three.h"
#include "step_three/ekyc_step_three_camera_review.h"
#include "step_three/ekyc_step_three_card_camera.h"
#include "step_three/ekyc_step_three_liveness.h"
#include "step_three/ekyc_step_three_liveness_instruction.h"
#include "step_two/ekyc_step_two.h"
#include "step_four/card_gift/ekyc_card_gift_info.h"
#include "step_four/contract/ekyc_contract.h"
#include "step_four/ekyc_step_four_point_two.h"
#include "success/ekyc_success.h"

namespace {

std::vector<CameraDescription>& cameraSlot() {
  static std::vector<CameraDescription> cameras;
  return cameras;
}

QWidget* buildOtp(const RouteArgs&, const QString& mode) { return new EKycOtp(mode); }

}  // namespace

namespace AppRoutes {

const std::vector<std::pair<QString, RouteBuilder>>& table() {
  static const std::vector<std::pair<QString, RouteBuilder>> routes{
      {QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* { return new SplashScreen(a.cameras); }},
      {QStringLiteral("/step_one"), [](const RouteArgs& a) -> QWidget* { return new EKycStepOne(a.cameras); }},
      {QStringLiteral("/step_two"), [](const RouteArgs&) -> QWidget* { return new EKycStepTwo; }},
      {QStringLiteral("/step_three"), [](const RouteArgs&) -> QWidget* { return new EKycStepThree; }},
      {QStringLiteral("/capture_front_id"), [](const RouteArgs& a) -> QWidget* { return new CaptureFrontID(a.cameras); }},
      {QStringLiteral("/step_three_back_camera"), [](const RouteArgs&) -> QWidget* { return new EKycStepThreeBackCamera; }},
      {QStringLiteral("/step_three_front_camera"), [](const RouteArgs&) -> QWidget* { return new EKycStepThreeFrontCamera; }},
      {QStringLiteral("/step_three_liveness"), [](const RouteArgs&) -> QWidget* { return new EKycStepThreeLiveness; }},
      {QStringLiteral("/step_three_liveeness_instruction"), [](const RouteArgs&) -> QWidget* { return new EKycStepThreeLivenessInstruction; }},
      {QStringLiteral("/step_three_front_camera_review"), [](const RouteArgs&) -> QWidget* { return new EKycStepThreeFrontCameraReview; }},
      {QStringLiteral("/step_three_back_camera_review"), [](const RouteArgs&) -> QWidget* { return new EKycStepThreeBackCameraReview; }},
      {QStringLiteral("/step_four_point_one"), [](const RouteArgs&) -> QWidget* { return new EKycStepFourPointOne; }},
      {QStringLiteral("/step_four_point_two"), [](const RouteArgs&) -> QWidget* { return new EKycStepFourPointTwo; }},
      {QStringLiteral("/ekyc_contract"), [](const RouteArgs&) -> QWidget* { return new EKycContract; }},
      {QStringLiteral("/success_page"), [](const RouteArgs&) -> QWidget* { return new EKycSuccess; }},
      {QStringLiteral("/ekyc_card_gift"), [](const RouteArgs&) -> QWidget* { return new EKycCardGiftInfo; }},
      {QStringLiteral("/capture_liveness"), [](const RouteArgs& a) -> QWidget* { return new CaptureLiveness(a.cameras); }},
  };
  return routes;
}

QWidget* build(const QString& name, const QVariant& arguments) {
  const RouteArgs args{name, arguments, cameraSlot()};
  for (const auto& [routeName, builder] : table())
    if (routeName == name) return builder(args);

  Log::write(QStringLiteral("Go to Step: ") + name);
  if (name == QLatin1String("/otp_step_one")) return buildOtp(args, QStringLiteral("OTP_STEP_ONE"));
  if (name == QLatin1String("/otp_step_four")) return buildOtp(args, QStringLiteral("OTP_STEP_FOUR"));
  return new NoRoutePage(name);
}

const std::vector<CameraDescription>& cameras() { return cameraSlot(); }
void setCameras(std::vector<CameraDescription> cameras) { cameraSlot() = std::move(cameras); }

}  // namespace AppRoutes
