/*
 * Runs the module inside the test process against a simulated back end and a fake embedding app,
 * so that a test can drive whole screens and then check routes, requests, host calls and toasts.
 * SetUp replaces process-wide state (settings, timeouts, platform, host, cameras, toast observer)
 * before it starts the module, and TearDown puts defaults back for the next test. The helpers act
 * through the notifiers or the host channel, then pump the event loop until the module is quiet,
 * so results can be read as soon as they return.
 */
#pragma once

#include <gtest/gtest.h>

#include "support/event_pump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest/QTest>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "apis/api_timeouts.h"
#include "backend_sim/backend_sim.h"
#include "ekyc_otp/ekyc_otp.h"
#include "ekyc_otp/ekyc_otp_notifier.h"
#include "helpers/app_config.h"
#include "helpers/app_data.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "main.h"
#include "platform/camera_service.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "platform/url_opener.h"
#include "platform/window_closer.h"
#include "step_one/ekyc_step_one.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "support/log_capture.h"

namespace flowtest {

struct ModuleCall {
  QString channel, method;
  QVariant argument;
};

// The embedding app as the tests play it: records every call, answers "close" as told.
class TestHost : public HostApp {
 public:
  std::vector<ModuleCall> calls;
  ChannelReply closeReply = ChannelReply::success(QStringLiteral("true"));
  // When set, "close" is answered only by answerClose(), as a slow host would.
  bool holdCloseReply = false;
  // Holds one reply: a second held "close" replaces the first, which is then never answered.
  std::function<void(const ChannelReply&)> heldCloseReply;

  void onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                    std::function<void(const ChannelReply&)> reply) override {
    // Recorded before any reply runs, so a held "close" is counted too, and calls made from inside
    // a reply come after it.
    calls.push_back({channel, method, argument});
    if (holdCloseReply && channel == QLatin1String("close")) {
      heldCloseReply = std::move(reply);
      return;
    }
    if (reply) reply(channel == QLatin1String("close") ? closeReply : ChannelReply::success());
  }
  void answerClose() {
    // The slot is emptied before the reply runs, so a second answerClose() does nothing.
    // closeReply is read now, not when the call came in.
    if (auto reply = std::exchange(heldCloseReply, nullptr)) reply(closeReply);
  }
  QStringList events() const {
    QStringList names;
    for (const auto& c : calls)
      if (c.channel == QLatin1String("event")) names << c.method;
    return names;
  }
  int count(const QString& channel) const {
    int n = 0;
    for (const auto& c : calls) n += c.channel == channel;
    return n;
  }
};

// Gives a fixed answer to canLaunch, while launch records the URL and reports success whatever
// that answer is. The list belongs to the caller and must outlive this object.
class FakeUrlOpener : public UrlOpener::Implementation {
 public:
  explicit FakeUrlOpener(bool can, QList<QUrl>* opened) : can_(can), opened_(opened) {}
  bool canLaunch(const QUrl&) override { return can_; }
  bool launch(const QUrl& url) override {
    opened_->append(url);
    return true;
  }

 private:
  bool can_;
  QList<QUrl>* opened_;
};

struct Toast {
  QString message;
  bool error;
};

// The whole module against the in-process simulated back end, with the test host attached.
class FlowTest : public ::testing::Test {
 protected:
  static inline const QString kOtp = QStringLiteral("123456");

  // The order matters: the back end must be running before its URL goes into the settings, and
  // everything the module reads at start-up must be in place before ekycMain. A failed assertion
  // here skips the test body, but TearDown still runs.
  void SetUp() override {
    sim::Options options;
    options.printOtp = false;
    // Below the 5000 ms request timeout set further down, so a stalled answer comes late instead
    // of timing out.
    options.stallMs = 800;
    backend = std::make_unique<sim::BackendSim>(options);
    ASSERT_TRUE(backend->start());
    ModuleSettings settings = ModuleSettings::defaults();
    // All three environments point at the simulator, so the choice of "env" cannot lead to another
    // server.
    settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = QString::fromStdString(backend->baseUrl());
    settings.hotlineNumber = QStringLiteral("1900 0000");
    settings.registrationLink = QStringLiteral("https://vexa.example/dang-ky");
    settings.defaultLogoUrl = QString();
    ModuleSettings::setCurrent(settings);
    ApiTimeouts quick;
    quick.requestMs = 5000;
    ApiTimeouts::setCurrent(quick);
    // Read here once, so a derived fixture has to set platform, like cameraService, in its
    // constructor; later changes go through PlatformQuery.
    PlatformQuery::setCurrent(platform);
    HostChannels::setHost(&host);
    WindowCloser::instance().resetCountForTests();
    ToastHelper::setObserver([this](const QString& m, bool e, int) { toasts.push_back({m, e}); });
    CameraService::setInstance(cameraService);
    // The module hands over its root widget through this callback, possibly after ekycMain has
    // returned, and the fixture owns it from then on.
    ekycMain([this](QWidget* r) { root.reset(r); });
    // With cameras, the module comes up once they are enumerated.
    ASSERT_TRUE(pumpUntil([this] { return root != nullptr; }));
    root->resize(390, 844);
    root->show();
    nav = Navigator::root();
    lookupState<EKycOTPNotifier>().setLimitToastMs(20);
  }

  // The widgets go first, and events still pending run while the host and back end are there. The
  // observer and host pointer must be cleared because they refer to this fixture, which is
  // destroyed next.
  void TearDown() override {
    ToastHelper::setObserver({});
    UrlOpener::setImplementation(nullptr);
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

  ChannelReply sendConfig(const QJsonObject& config) {
    const ChannelReply r = HostChannels::callFromHost(
        QStringLiteral("config"), QStringLiteral("set_config"),
        QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
    settle();
    return r;
  }
  // Configuration message, then step one on top.
  void openStepOne(const QString& partner = QStringLiteral("SIM_PARTNER")) {
    // A failed assertion leaves only this helper, not the calling test; wrap the call in
    // ASSERT_NO_FATAL_FAILURE where going on makes no sense.
    ASSERT_TRUE(sendConfig({{"partner_code", partner}, {"color", "#0A7E3D"}, {"env", "dev"},
                            {"referral_code", "REF1"}, {"campaign_id", "CMP1"}})
                    .isValue());
    ASSERT_EQ(topRoute(), QStringLiteral("/step_one"));
  }

  EKycStepOneNotifier& stepOne() { return lookupState<EKycStepOneNotifier>(); }
  EKycOTPNotifier& otpState() { return lookupState<EKycOTPNotifier>(); }
  // Name of the full page shown now, under any toast or dialog.
  QString topRoute() const {
    if (!nav) return QString();
    const QStringList names = nav->routeNames();
    // Walks from the top down past unnamed routes: for "/step_one" with an unnamed route over it,
    // the result is "/step_one".
    for (auto it = names.rbegin(); it != names.rend(); ++it)
      if (!it->isEmpty()) return *it;
    return QString();
  }
  QWidget* page() const { return nav ? nav->currentPage() : nullptr; }
  template <class T>
  T* pageAs() const {
    // Null when there is no page or the page is of another type, so callers check it before use.
    return qobject_cast<T*>(page());
  }
  bool waitRoute(const QString& name) {
    return pumpUntil([&] { return topRoute() == name; }, 30000);
  }
  // Fills the step-one state and registers through the notifier, as the button does.
  void registerWith(const QString& phone, const QString& id) {
    stepOne().setPhoneNumber(phone);
    stepOne().setIdNumber(id);
    stepOne().onSubmit(page());
    // Shows only that loading is over, not that the registration was accepted; callers check the
    // route or the error for that.
    ASSERT_TRUE(pumpUntil([&] { return !stepOne().isLoading(); }));
    settle();
  }
  // Registration with a LEAD-01 / LEAD-09 number, ending on the OTP screen.
  EKycOtp* reachOtp(const QString& phone, const QString& id) {
    // ASSERT macros need a void function, so a wrong route is reported with EXPECT and the result
    // may be null.
    registerWith(phone, id);
    EXPECT_EQ(topRoute(), QStringLiteral("/otp_step_one"));
    return pageAs<EKycOtp>();
  }
  void confirmCode(const QString& code) {
    otpState().setOtp(code);
    otpState().stepOneConfirmOTP(page());
    ASSERT_TRUE(pumpUntil([&] { return !otpState().isLoading(); }));
    settle();
  }
  int requestsTo(const std::string& path) const {
    int n = 0;
    // Matches any part of the target, so "public/api/register" would also count a target ending in
    // "public/api/registerOTP".
    for (const auto& r : backend->requests()) n += r.target.find(path) != std::string::npos;
    return n;
  }
  QJsonObject lastBody(const std::string& path) const {
    // Kept in a local so that rbegin and rend come from the same list; walking backwards finds the
    // newest match first. No match, or a body that is not a JSON object, gives an empty object.
    const auto all = backend->requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->target.find(path) != std::string::npos)
        return QJsonDocument::fromJson(QByteArray::fromStdString(it->body)).object();
    return QJsonObject();
  }
  // The visible modal route with that object name.
  QWidget* dialog(const QString& name) const {
    // A hidden widget may carry the same name, so the search goes on until one is visible.
    for (QWidget* w : root->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  QString dialogText(const QString& name) const {
    QStringList parts;
    // Without a visible dialog the text is empty, so a check that some text is absent passes then
    // as well.
    if (QWidget* d = dialog(name))
      for (QLabel* l : d->findChildren<QLabel*>()) parts << l->text();
    return parts.join(QLatin1Char('\n'));
  }
  void pressDialogButton(const QString& dialogName, int index) {
    QWidget* d = dialog(dialogName);
    ASSERT_NE(d, nullptr) << dialogName.toStdString();
    // Button names are built from the dialog's: index 0 of "notice" is "notice_button_0".
    auto* b = d->findChild<QAbstractButton*>(dialogName + QStringLiteral("_button_") + QString::number(index));
    ASSERT_NE(b, nullptr);
    b->click();
    settle();
  }
  bool sawToast(const QString& message, bool error) const {
    // Looks at every toast since SetUp unless the test clears the list; text and error flag must
    // both match exactly.
    for (const auto& t : toasts)
      if (t.message == message && t.error == error) return true;
    return false;
  }

  std::unique_ptr<sim::BackendSim> backend;
  // The cameras the module enumerates at start-up; none unless a fixture brings its own.
  CameraService* cameraService = nullptr;
  // The phone platform the module behaves as from start-up.
  TargetPlatform platform = TargetPlatform::Android;
  TestHost host;
  std::unique_ptr<QWidget> root;
  // Turns null by itself when the navigator is destroyed, which is why topRoute() and page() test
  // it first.
  QPointer<Navigator> nav;
  std::vector<Toast> toasts;
  LogCapture log;
};

}  // namespace flowtest
