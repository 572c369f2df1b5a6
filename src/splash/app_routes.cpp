#include "splash/app_routes.h"

#include "platform/base/log.h"
#include "splash/placeholder_page.h"
#include "splash/splash_screen.h"
#include "ekyc_otp/ekyc_otp.h"
#include "step_four/ekyc_step_four_point_one.h"
#include "step_one/ekyc_step_one.h"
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

// Until a screen exists its route shows its name; replace the builder when it lands.
RouteBuilder placeholder() {
  return [](const RouteArgs& a) -> QWidget* { return new PlaceholderPage(a.name); };
}

QWidget* buildOtp(const RouteArgs&, const QString& mode) { return new EKycOtp(mode); }

}  // namespace

namespace AppRoutes {

const std::vector<std::pair<QString, RouteBuilder>>& table() {
  static const std::vector<std::pair<QString, RouteBuilder>> routes{
      {QStringLiteral("/"), [](const RouteArgs& a) -> QWidget* { return new SplashScreen(a.cameras); }},
      {QStringLiteral("/step_one"), [](const RouteArgs& a) -> QWidget* { return new EKycStepOne(a.cameras); }},
      {QStringLiteral("/step_two"), [](const RouteArgs&) -> QWidget* { return new EKycStepTwo; }},
      {QStringLiteral("/step_three"), placeholder()},
      {QStringLiteral("/capture_front_id"), placeholder()},
      {QStringLiteral("/step_three_back_camera"), placeholder()},
      {QStringLiteral("/step_three_front_camera"), placeholder()},
      {QStringLiteral("/step_three_liveness"), placeholder()},
      {QStringLiteral("/step_three_liveeness_instruction"), placeholder()},
      {QStringLiteral("/step_three_front_camera_review"), placeholder()},
      {QStringLiteral("/step_three_back_camera_review"), placeholder()},
      {QStringLiteral("/step_four_point_one"), [](const RouteArgs&) -> QWidget* { return new EKycStepFourPointOne; }},
      {QStringLiteral("/step_four_point_two"), [](const RouteArgs&) -> QWidget* { return new EKycStepFourPointTwo; }},
      {QStringLiteral("/ekyc_contract"), [](const RouteArgs&) -> QWidget* { return new EKycContract; }},
      {QStringLiteral("/success_page"), [](const RouteArgs&) -> QWidget* { return new EKycSuccess; }},
      {QStringLiteral("/ekyc_card_gift"), [](const RouteArgs&) -> QWidget* { return new EKycCardGiftInfo; }},
      {QStringLiteral("/capture_liveness"), placeholder()},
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
