#pragma once

#include <QVariant>
#include <QWidget>
#include <vector>

#include "helpers/app_config.h"
#include "platform/base/camera_types.h"
#include "platform/base/result.h"
#include "platform/method_channel.h"

// One configuration message of the host, read but not yet applied.
struct ConfigMessage {
  AppConfig::Values values;
  QString screenId;  // "/step_one" when absent or empty
};

// Reads the "set_config" argument: a text holding a JSON object, read as strictly as the back
// end's answers. Fails on another argument type, text that is not a JSON object, a text key
// holding something other than null or text, or a value sent as a header holding a control
// character. A "logo_ratio" that is not finite or lies outside 0.5 to 20 counts as absent.
Result<ConfigMessage> parseConfigMessage(const QVariant& argument);

// The page of route "/": draws nothing, hands the camera list to step one and waits for the
// host's configuration message on channel "config".
class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SplashScreen(const std::vector<CameraDescription>& cameras, QWidget* parent = nullptr);

  const std::vector<CameraDescription>& cameras() const { return cameras_; }

 private:
  void getConfig2();

  std::vector<CameraDescription> cameras_;
};
