#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "apis/api_timeouts.h"
#include "backend_sim/backend_sim.h"
#include "capture/capture_back_id.h"
#include "capture/capture_back_id_notifier.h"
#include "capture/capture_camera.h"
#include "capture/capture_front_id.h"
#include "capture/capture_front_id_notifier.h"
#include "capture/capture_liveness.h"
#include "capture/capture_liveness_notifier.h"
#include "capture/capture_widgets.h"
#include "card_pictures.h"
#include "face_pictures.h"
#include "helpers/app_config.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "main.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/capture_files.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "platform/window_closer.h"
#include "sim_camera_controller.h"
#include "sim_camera_service.h"
#include "support/event_pump.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <QtTest/QTest>

namespace capturetest {

using Json = nlohmann::ordered_json;

inline const QString kToken = QStringLiteral("sim-token-key");
inline const QString kCsrf = QStringLiteral("sim-csrf-token");

struct ModuleCall {
  QString channel, method;
  QVariant argument;
};

// The embedding app as these tests play it: records every call and answers each method with
// the reply chosen for it; replies to capture results can be held back and sent later.
class CaptureHost : public HostApp {
 public:
  std::vector<ModuleCall> calls;
  std::map<QString, ChannelReply> replies;  // "channel/method"
  bool holdCaptureReplies = false;
  bool holdCloseReplies = false;  // "close" on channel "close"
  std::vector<std::function<void()>> held;

  void onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                    std::function<void(const ChannelReply&)> reply) override {
    calls.push_back({channel, method, argument});
    const QString key = channel + QLatin1Char('/') + method;
    const ChannelReply answer = replies.count(key) ? replies.at(key) : ChannelReply::success();
    if (!reply) return;
    if ((holdCaptureReplies && method == QLatin1String("close_capture")) ||
        (holdCloseReplies && method == QLatin1String("close"))) {
      held.push_back([reply, answer] { reply(answer); });
      return;
    }
    reply(answer);
  }
  void setReply(const QString& channel, const QString& method, const ChannelReply& reply) {
    replies[channel + QLatin1Char('/') + method] = reply;
  }
  int count(const QString& channel, const QString& method) const {
    int n = 0;
    for (const auto& c : calls) n += c.channel == channel && c.method == method;
    return n;
  }
  // Every capture result sent so far, decoded, and its text as sent.
  std::vector<Json> results() const {
    std::vector<Json> out;
    for (const QString& text : resultTexts()) out.push_back(Json::parse(text.toStdString()));
    return out;
  }
  QStringList resultTexts() const {
    QStringList out;
    for (const auto& c : calls)
      if (c.method == QLatin1String("close_capture")) out << c.argument.toString();
    return out;
  }
  QStringList events() const {
    QStringList names;
    for (const auto& c : calls)
      if (c.channel == QLatin1String("event")) names << c.method;
    return names;
  }
};

struct Toast {
  QString message;
  bool error;
};

// The whole module on the simulated cameras and the simulated back end, with the test host
// answering the Dravik settings request with the back end's address and credentials.
class CaptureTest : public ::testing::Test {
 public:
  void SetUp() override {
    sim::Options options;
    options.printOtp = false;
    options.stallMs = 800;
    backend = std::make_unique<sim::BackendSim>(options);
    ASSERT_TRUE(backend->start());
    ModuleSettings settings = ModuleSettings::defaults();
    settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = url();
    settings.defaultLogoUrl = QString();
    ModuleSettings::setCurrent(settings);
    PlatformQuery::setCurrent(TargetPlatform::Android);
    host.setReply("init_channel", "set_config", ChannelReply::success(settingsText(url(), kToken, kCsrf)));
    host.setReply("close", "close", ChannelReply::success(QStringLiteral("true")));
    host.setReply("close", "close_capture", ChannelReply::success(QStringLiteral("false")));
    HostChannels::setHost(&host);
    WindowCloser::instance().resetCountForTests();
    ToastHelper::setObserver([this](const QString& m, bool e, int) { toasts.push_back({m, e}); });
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(SimCardPictures::Kind::Front)});
    const auto photo = SimFacePictures::FacePhoto::load(QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"));
    cameras.setPictures(CameraLensDirection::Front, {SimFacePictures::draw(photo, SimFacePictures::Kind::Centre)});
    // Card screens get their frames one by one from the tests; the face tests start the timer.
    cameras.setFrameIntervalMs(0);
    CameraService::setInstance(&cameras);
    start();
  }

  void TearDown() override {
    ToastHelper::setObserver({});
    root.reset();
    settle();
    ekycResetForTests();
    HostChannels::setHost(nullptr);
    CameraService::setInstance(nullptr);
    ApiTimeouts::setCurrent(ApiTimeouts());
    ModuleSettings::setCurrent(ModuleSettings::defaults());
    PlatformQuery::setCurrent(TargetPlatform::Android);
    backend->stop();
  }

  void start() {
    ekycMain([this](QWidget* r) { root.reset(r); });
    ASSERT_TRUE(pumpUntil([this] { return root != nullptr; }, 5000));
    root->resize(390, 844);
    root->show();
    nav = Navigator::root();
  }

  QString url() const { return QString::fromStdString(backend->baseUrl()); }

  static QString settingsText(const QString& dravikUrl, const QString& token, const QString& csrf) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"dravik_url", dravikUrl},
                                                       {"dravik_token_key", token},
                                                       {"dravik_xcsrf_token", csrf}})
                                 .toJson(QJsonDocument::Compact));
  }

  // The host's configuration message naming the capture screen to open.
  void openCapture(const QString& screenId, QJsonObject extra = {}) {
    QJsonObject config{{"partner_code", "SIM_PARTNER"}, {"env", "dev"},          {"screen_id", screenId},
                       {"faceIdType", "CCCD"},          {"liveness_type", "OPEN_CARD"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) config[it.key()] = it.value();
    const ChannelReply r = HostChannels::callFromHost(QStringLiteral("config"), QStringLiteral("set_config"),
                                                      QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(r.isValue()) << r.errorMessage.toStdString();
    ASSERT_TRUE(waitRoute(screenId));
    settle();
  }

  // Name of the full page shown now, under any toast or dialog ("" for the unnamed back screen).
  QString topRoute() const {
    if (!nav) return QString();
    const QStringList names = nav->routeNames();
    if (qobject_cast<CaptureBackID*>(nav->currentPage())) return QString();
    for (auto it = names.rbegin(); it != names.rend(); ++it)
      if (!it->isEmpty()) return *it;
    return QString();
  }
  bool waitRoute(const QString& name, int ms = 8000) {
    return pumpUntil([&] { return topRoute() == name; }, ms);
  }
  QWidget* page() const { return nav ? nav->currentPage() : nullptr; }
  template <class T>
  T* pageAs() const {
    return qobject_cast<T*>(page());
  }
  template <class T>
  T* waitPage(int ms = 8000) {
    pumpUntil([&] { return pageAs<T>() != nullptr; }, ms);
    return pageAs<T>();
  }

  // The simulated controller of the camera a capture screen has open.
  static SimCameraController* simController(CaptureCamera* camera) {
    return camera ? qobject_cast<SimCameraController*>(camera->controller()) : nullptr;
  }
  // Card screens get their frames from the test: one frame now, once the camera is open.
  bool deliverFrame(CaptureIDScreen* screen) {
    if (!screen || !pumpUntil([screen] { return screen->camera()->isCameraInitialized(); }, 8000)) return false;
    simController(screen->camera())->deliverFrame();
    return screen->hasPreviewFrame();
  }
  // Presses the capture button of a card screen on a fresh frame and lets the check, the upload
  // and the host's reply run.
  void capture(CaptureIDScreen* screen) {
    ASSERT_TRUE(deliverFrame(screen));
    QPointer<CaptureIDScreen> guard(screen);
    screen->captureButton()->click();
    pumpUntil([guard] { return !guard || !guard->isTakingPicture(); });
    settleUploads();
  }
  void settleUploads() {
    pumpUntil([] {
      return !lookupState<CaptureFrontIDNotifier>().isUploading() && !lookupState<CaptureBackIDNotifier>().isUploading();
    });
    settle();
  }
  void showBackCamera(SimCardPictures::Kind kind) {
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(kind)});
  }

  std::vector<sim::RecordedRequest> dravikRequests() const {
    std::vector<sim::RecordedRequest> out;
    for (const auto& r : backend->requests())
      if (r.target.find("rest/v1/services/") != std::string::npos) out.push_back(r);
    return out;
  }
  bool sawToast(const QString& message, bool error = true) const {
    for (const auto& t : toasts)
      if (t.message == message && t.error == error) return true;
    return false;
  }
  int closeRequests() const { return WindowCloser::instance().requestCount(); }
  // Dravik answers the module has received so far (the client logs each one on arrival).
  int dravikAnswers() const {
    int n = 0;
    for (const QString& e : log.entries()) n += e.startsWith(QLatin1String("===API_RESPONSE: "));
    return n;
  }

  // The module's time ten times faster: a face recording takes 0.8 s.
  ScaledClockInUse clock{10};
  std::unique_ptr<sim::BackendSim> backend;
  CaptureHost host;
  SimCameraService cameras;
  std::unique_ptr<QWidget> root;
  QPointer<Navigator> nav;
  std::vector<Toast> toasts;
  LogCapture log;
};

}  // namespace capturetest
