#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "apis/api_timeouts.h"
#include "apis/step_one_api.h"
#include "backend_sim/backend_sim.h"
#include "helpers/app_data.h"
#include "helpers/toast_helper.h"
#include "main.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/camera_service.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/url_opener.h"
#include "platform/window_closer.h"
#include "support/event_pump.h"
#include "support/log_capture.h"

namespace moduletest {

// The simulated back end in this process, printing no codes; `stallMs` is how long its stall
// faults wait (its own default when unset).
inline std::unique_ptr<sim::BackendSim> quietBackend(std::optional<int> stallMs = std::nullopt) {
  sim::Options options;
  options.printOtp = false;
  if (stallMs) options.stallMs = *stallMs;
  return std::make_unique<sim::BackendSim>(options);
}

// The default settings with every environment's address at `url`.
inline ModuleSettings settingsFor(const QString& url) {
  ModuleSettings settings = ModuleSettings::defaults();
  settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = url;
  return settings;
}

// What one program's tests start the module with.
struct ModuleStart {
  HostApp* host = nullptr;
  ApiTimeouts timeouts;
  TargetPlatform platform = TargetPlatform::Android;
  // The platform left for the program's tests that start no module.
  TargetPlatform platformAfter = TargetPlatform::Android;
  // The cameras enumerated at start-up; none unless the fixture brings its own.
  CameraService* cameras = nullptr;
  // Step two's and four's tests always ran in the active window, where focus and keys go; the
  // others never did, and stay so.
  bool activateWindow = false;
};

// The whole module against the simulated back end: started with startBackend() and
// startModule(), taken down with stopModule() in the order the module's singletons need.
class ModuleFixture : public ::testing::Test {
 protected:
  // The back end, and the module's addresses (logo off, so no picture is fetched) at it.
  void startBackend(std::optional<int> stallMs = std::nullopt) {
    backend = quietBackend(stallMs);
    ASSERT_TRUE(backend->start());
    ModuleSettings settings = settingsFor(QString::fromStdString(backend->baseUrl()));
    settings.defaultLogoUrl = QString();
    ModuleSettings::setCurrent(settings);
  }

  // Starts the module with the host attached and shows its root at a phone's size.
  void startModule(const ModuleStart& how) {
    started_ = how;
    ApiTimeouts::setCurrent(how.timeouts);
    PlatformQuery::setCurrent(how.platform);
    HostChannels::setHost(how.host);
    WindowCloser::instance().resetCountForTests();
    ToastHelper::setObserver([this](const QString& m, bool e, int t) { onToast(m, e, t); });
    CameraService::setInstance(how.cameras);
    ASSERT_NO_FATAL_FAILURE(showModule());
  }

  // The module's root page at a phone's size; also after a test took the module down.
  void showModule() {
    ekycMain([this](QWidget* r) { root.reset(r); });
    // With cameras, the module comes up once they are enumerated.
    ASSERT_TRUE(pumpUntil([this] { return root != nullptr; }));
    root->resize(390, 844);
    root->show();
    if (started_.activateWindow) QApplication::setActiveWindow(root.get());
    nav = Navigator::root();
  }

  // The pages first (their deferred deletions run), then the module's state, then what it used.
  void stopModule() {
    ToastHelper::setObserver({});
    UrlOpener::setImplementation(nullptr);
    root.reset();
    settle();
    ekycResetForTests();
    HostChannels::setHost(nullptr);
    CameraService::setInstance(nullptr);
    ApiTimeouts::setCurrent(ApiTimeouts());
    ModuleSettings::setCurrent(ModuleSettings::defaults());
    PlatformQuery::setCurrent(started_.platformAfter);
    if (backend) backend->stop();
  }

  // Registers (and confirms the code when the answer asks for one) and stores the bearer token
  // as step one does; the back end's request list starts empty after it.
  void storeToken(const QString& phone, const QString& pid) {
    bool done = false;
    StepOneResponseModel answer;
    StepOneApi(nullptr).stepOneSubmit(phone, pid, QStringLiteral("SIM_PARTNER"), QString(), QString(),
                                      [&](Result<StepOneResponseModel> result) {
                                        done = true;
                                        ASSERT_TRUE(result.ok()) << result.error().toStdString();
                                        answer = result.value();
                                      });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    QString jwt = answer.data.jwt;
    if (jwt.isEmpty()) {
      done = false;
      StepOneApi(nullptr).stepOneConfirmOtp(phone, pid, answer.data.sessionToConfirmed, QStringLiteral("123456"),
                                            QStringLiteral("SIM_PARTNER"), QString(), QString(),
                                            [&](Result<StepOneConfirmOTPResponseModel> result) {
                                              done = true;
                                              ASSERT_TRUE(result.ok()) << result.error().toStdString();
                                              jwt = result->data.jwt;
                                            });
      ASSERT_TRUE(pumpUntil([&] { return done; }));
    }
    ASSERT_FALSE(jwt.isEmpty());
    AppData::instance().setValue(QStringLiteral("JWT"), jwt);
    backend->clearRequests();
  }

  // Each toast the module shows.
  virtual void onToast(const QString& message, bool error, int timeoutMs) = 0;

  int requestsTo(const std::string& path) const {
    int n = 0;
    for (const auto& r : backend->requests()) n += r.target.find(path) != std::string::npos;
    return n;
  }
  // The JSON body of the last request to `path`, empty when there was none.
  QJsonObject lastBody(const std::string& path) const {
    const auto all = backend->requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->target.find(path) != std::string::npos)
        return QJsonDocument::fromJson(QByteArray::fromStdString(it->body)).object();
    return QJsonObject();
  }

  std::unique_ptr<sim::BackendSim> backend;
  std::unique_ptr<QWidget> root;
  QPointer<Navigator> nav;
  LogCapture log;

 private:
  ModuleStart started_;
};

}  // namespace moduletest
