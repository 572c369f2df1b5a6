/*
 * Runs the module in the test process against a simulated back end and simulated cameras, and
 * brings it to the point where it is configured and holds a token. SetUp installs its doubles
 * through process-wide setters before ekycMain builds the root widget, so the module starts on
 * them; TearDown destroys the widget first and takes the doubles away afterwards. Helpers that act
 * on the screen end with settle(), so a check that follows sees the posted events handled. What a
 * test did is read back from the recorded events, toasts, requests and routes.
 */
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "apis/api_timeouts.h"
#include "apis/step_one_api.h"
#include "backend_sim/backend_sim.h"
#include "support/fake_clock.h"
#include "flow/step_two_fixture.h"
#include "helpers/app_data.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "main.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/camera_service.h"
#include "platform/capture_files.h"
#include "platform/fake_sound_player.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "sim_camera/card_pictures.h"
#include "sim_camera/face_pictures.h"
#include "sim_camera/sim_camera_controller.h"
#include "sim_camera/sim_camera_service.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "step_three/ekyc_step_three_notifier.h"
#include "step_three/screen_camera.h"
#include "support/event_pump.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

namespace stepthree {

using steptwotest::SeenEvent;

// The embedding app: records the usage events, answers every call at once.
using EventHost = steptwotest::StepTwoHost;

// Order and repeats are kept, so a test can compare the whole sequence and notice an event sent
// twice.
inline QStringList eventNames(const EventHost& host) {
  QStringList list;
  for (const auto& e : host.events) list << e.name;
  return list;
}

// Contrast ratio (1 to 21, as for text on the web) between the lightest and the darkest pixel
// around the text of `label` as drawn: white text on a white ground gives about 1.
inline double inkContrast(QWidget* root, const QLabel* label) {
  // Measured with the label's own wrapping and alignment, so the crop follows the drawn text and
  // leaves out the empty part of a wide label.
  const QRect text = label->fontMetrics().boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap,
                                                       label->text());
  // Grabbed from `root`, not from the label, so that a ground painted by a parent widget is in the
  // picture; grab() wants the rectangle in root's coordinates, hence mapTo().
  const QImage shot = root->grab(QRect(label->mapTo(root, text.topLeft()), text.size())).toImage();
  auto luminance = [](QRgb c) {
    auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white gives 1 and black gives 0.
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
  };
  // Both start at the opposite end, so the first pixel sets them. An empty picture leaves them
  // there and gives 0.05 / 1.05, below 1, which fails a check for a minimum contrast.
  double lightest = 0, darkest = 1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const double l = luminance(shot.pixel(x, y));
      lightest = std::max(lightest, l);
      darkest = std::min(darkest, l);
    }
  // The 0.05 keeps the divisor above zero: black and white give 1.05 / 0.05 = 21, a single colour
  // gives 1.
  return (lightest + 0.05) / (darkest + 0.05);
}

struct SeenToast {
  QString message;
  bool error;
  int timeoutMs;
};

// The module with the simulated back end and cameras, the fake clock of the face video and
// fake sound players, a bearer token in the store, and the configuration message answered.
class StepThreeTest : public ::testing::Test {
 protected:
  static inline const QString kPhone = QStringLiteral("0912345678");

  void SetUp() override {
    sim::Options options;
    options.printOtp = false;
    options.stallMs = 3000;
    backend = std::make_unique<sim::BackendSim>(options);
    ASSERT_TRUE(backend->start());
    ModuleSettings settings = ModuleSettings::defaults();
    // All three environments point to the simulator, so the "env" of the configuration message
    // cannot lead a request out of the process.
    settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = QString::fromStdString(backend->baseUrl());
    settings.defaultLogoUrl = QString();
    ModuleSettings::setCurrent(settings);
    ApiTimeouts quick;
    quick.requestMs = 5000;
    quick.pictureHeadersMs = 8000;
    quick.videoHeadersMs = 8000;
    ApiTimeouts::setCurrent(quick);
    PlatformQuery::setCurrent(TargetPlatform::Android);
    cameras.setFrameIntervalMs(0);  // frames come when a test delivers them
    cameras.setPictures(CameraLensDirection::Back, {SimCardPictures::draw(SimCardPictures::Kind::Front)});
    // The service is a member of the fixture and only its address is handed over, so TearDown must
    // unset it before the fixture goes.
    CameraService::setInstance(&cameras);
    HostChannels::setHost(&host);
    ToastHelper::setObserver([this](const QString& m, bool e, int t) { toasts.push_back({m, e, t}); });
    // The root widget arrives through a callback and belongs to the fixture from then on; the wait
    // below covers a callback that comes only once events run.
    ekycMain([this](QWidget* r) { root.reset(r); });
    ASSERT_TRUE(pumpUntil([this] { return root != nullptr; }));
    root->resize(390, 844);
    root->show();
    nav = Navigator::root();
    const ChannelReply r = HostChannels::callFromHost(
        QStringLiteral("config"), QStringLiteral("set_config"),
        QStringLiteral(R"({"partner_code":"SIM_PARTNER","color":"#0A7E3D","env":"dev","screen_id":"/step_one"})"));
    ASSERT_TRUE(r.isValue());
    settle();
    // An ASSERT inside a helper leaves just that helper; this wrapper makes SetUp stop too.
    ASSERT_NO_FATAL_FAILURE(obtainToken());
    // Events of the start and the registration are dropped, so a test sees its own only.
    host.events.clear();
  }

  void TearDown() override {
    // The observer captures `this`, so it goes first. The widgets go next, and settle() runs their
    // deferred deletions while host and cameras are still installed.
    ToastHelper::setObserver({});
    root.reset();
    settle();
    ekycResetForTests();
    HostChannels::setHost(nullptr);
    CameraService::setInstance(nullptr);
    ApiTimeouts::setCurrent(ApiTimeouts());
    ModuleSettings::setCurrent(ModuleSettings::defaults());
    PlatformQuery::setCurrent(TargetPlatform::Android);
    // TearDown also runs after a failed assertion in SetUp; `backend` is assigned before the first
    // of them, so it is not null here.
    backend->stop();
  }

  // A register answer with a bearer token (identity number ending in 3), stored as step one does.
  void obtainToken() {
    bool done = false;
    StepOneApi(nullptr).stepOneSubmit(kPhone, QStringLiteral("001092012343"), QStringLiteral("SIM_PARTNER"), QString(),
                                      QString(), [&](Result<StepOneResponseModel> result) {
                                        // Set before the assertion, so a failed answer ends the
                                        // wait at once instead of using up the time limit.
                                        done = true;
                                        ASSERT_TRUE(result.ok()) << result.error().toStdString();
                                        AppData::instance().setValue(QStringLiteral("JWT"), result->data.jwt);
                                      });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    backend->clearRequests();
  }

  // Opens a named screen as the flow does (pushed, in the routing history) and returns it.
  template <class T = QWidget>
  T* open(const QString& route) {
    NavigatorHelper::pushNamed(nav->currentPage(), route);
    settle();
    return qobject_cast<T*>(nav->currentPage());
  }

  // Searches from the top down and skips pages without a name: names "/a", "/b", "" give "/b".
  // Empty when no page has a name.
  QString topRoute() const {
    const QStringList names = nav->routeNames();
    for (auto it = names.rbegin(); it != names.rend(); ++it)
      if (!it->isEmpty()) return *it;
    return QString();
  }
  bool waitRoute(const QString& name, int ms = 10000) {
    return pumpUntil([&] { return topRoute() == name; }, ms);
  }
  // The simulated controller a screen's camera opened.
  static SimCameraController* simController(ScreenCamera* camera) {
    // Null for a null camera, for one without a controller and for a controller of another type.
    return camera ? qobject_cast<SimCameraController*>(camera->controller()) : nullptr;
  }
  // The visible widget of that name, the topmost when several are.
  QWidget* visible(const QString& name) const {
    QWidget* found = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(name))
      if (w->isVisible()) found = w;
    return found;
  }
  // Sends a real press and release to the widget's centre, so the widget's own mouse handling
  // decides what happens.
  void tap(const QString& name) {
    QWidget* w = visible(name);
    ASSERT_NE(w, nullptr) << name.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
  }
  // A missing or hidden label also gives an empty text, so an expected empty text does not prove
  // that the label is there.
  QString labelText(const QString& name) const {
    auto* label = qobject_cast<QLabel*>(visible(name));
    return label ? label->text() : QString();
  }
  void pressDialogButton(const QString& dialog, int index) {
    QWidget* d = visible(dialog);
    ASSERT_NE(d, nullptr) << dialog.toStdString();
    // Button names derive from the dialog's: index 1 of "x" is "x_button_1".
    auto* b = d->findChild<QAbstractButton*>(dialog + QStringLiteral("_button_") + QString::number(index));
    ASSERT_NE(b, nullptr);
    b->click();
    settle();
  }
  bool sawToast(const QString& message, bool error = true) const {
    for (const auto& t : toasts)
      if (t.message == message && t.error == error) return true;
    return false;
  }
  // Matches any part of the target, query included, and returns copies in the order the back end
  // lists them.
  std::vector<sim::RecordedRequest> requestsTo(const std::string& path) const {
    std::vector<sim::RecordedRequest> found;
    for (const auto& r : backend->requests())
      if (r.target.find(path) != std::string::npos) found.push_back(r);
    return found;
  }
  EKycStepThreeNotifier& cards() { return lookupState<EKycStepThreeNotifier>(); }

  std::unique_ptr<sim::BackendSim> backend;
  SimCameraService cameras;
  FakeSoundPlayers sounds;
  FakeClock clock;
  EventHost host;
  std::unique_ptr<QWidget> root;
  // Becomes null by itself when the navigator is destroyed along with the root widget.
  QPointer<Navigator> nav;
  std::vector<SeenToast> toasts;
  LogCapture log;
};

}  // namespace stepthree
