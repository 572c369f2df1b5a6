#pragma once

#include <gtest/gtest.h>

#include "support/event_pump.h"

#include "support/qt_printers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtTest/QTest>
#include <memory>
#include <vector>

#include "apis/api_timeouts.h"
#include "apis/step_one_api.h"
#include "backend_sim/backend_sim.h"
#include "flow/onboarding_session.h"
#include "helpers/app_data.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "main.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "step_two/ekyc_step_two.h"
#include "step_two/ekyc_step_two_notifier.h"
#include "support/log_capture.h"
#include "support/recording_host.h"

namespace steptwotest {

using ::SeenEvent;
// The embedding app: records every usage event and answers every call at once.
using StepTwoHost = EventRecordingHost;

struct SeenToast {
  QString message;
  bool error;
};

// The module against the in-process simulated back end, with a bearer token from a register
// answer that carries one, and the step-two screen on top of step one.
class StepTwoTest : public ::testing::Test {
 protected:
  static inline const QString kPhone = QStringLiteral("0912345678");

  void SetUp() override {
    sim::Options options;
    options.printOtp = false;
    backend = std::make_unique<sim::BackendSim>(options);
    ASSERT_TRUE(backend->start());
    ModuleSettings settings = ModuleSettings::defaults();
    settings.devBaseUrl = settings.pilotBaseUrl = settings.prodBaseUrl = QString::fromStdString(backend->baseUrl());
    settings.defaultLogoUrl = QString();
    ModuleSettings::setCurrent(settings);
    ApiTimeouts quick;
    quick.requestMs = 4000;
    ApiTimeouts::setCurrent(quick);
    PlatformQuery::setCurrent(TargetPlatform::Android);
    HostChannels::setHost(&host);
    ToastHelper::setObserver([this](const QString& m, bool e, int) { toasts.push_back({m, e}); });
    ekycMain([this](QWidget* r) { root.reset(r); });
    ASSERT_TRUE(root);
    root->resize(390, 844);
    root->show();
    QApplication::setActiveWindow(root.get());
    nav = Navigator::root();
    const ChannelReply r = HostChannels::callFromHost(
        QStringLiteral("config"), QStringLiteral("set_config"),
        QStringLiteral(R"({"partner_code":"SIM_PARTNER","color":"#0A7E3D","env":"dev"})"));
    ASSERT_TRUE(r.isValue());
    settle();
    ASSERT_NO_FATAL_FAILURE(obtainToken());
    lookupState<EKycStepOneNotifier>().setPhoneNumber(kPhone);
  }

  void TearDown() override {
    ToastHelper::setObserver({});
    root.reset();
    settle();
    ekycResetForTests();
    HostChannels::setHost(nullptr);
    ApiTimeouts::setCurrent(ApiTimeouts());
    ModuleSettings::setCurrent(ModuleSettings::defaults());
    backend->stop();
  }

  // A register answer with an access token (identity number ending in 3), stored as step one does.
  void obtainToken() {
    bool done = false;
    StepOneApi(nullptr).stepOneSubmit(kPhone, QStringLiteral("001092012343"), QStringLiteral("SIM_PARTNER"), QString(),
                                      QString(), [&](Result<StepOneResponseModel> result) {
                                        done = true;
                                        ASSERT_TRUE(result.ok()) << result.error().toStdString();
                                        ASSERT_FALSE(result->data.jwt.isEmpty());
                                        AppData::instance().setValue(QStringLiteral("JWT"), result->data.jwt);
                                      });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    backend->clearRequests();
  }

  // Opens step two (as step one does after the token) with the given progress code.
  EKycStepTwo* openStepTwo(const QString& lastStep = QString()) {
    OnboardingSession::instance().setLastStep(lastStep);
    NavigatorHelper::pushNamed(nav->currentPage(), QStringLiteral("/step_two"));
    settle();
    screen = qobject_cast<EKycStepTwo*>(nav->currentPage());
    EXPECT_NE(screen, nullptr);
    return screen;
  }

  // Tail search through the state object, as the main button does in tail mode.
  void search(const QString& tail, int rangeIndex) {
    state().setSpecialNumberType(EKycStepTwoNotifier::kTailNumberType);
    state().setTailNumber(tail);
    state().setSelectedTailNumberType(rangeIndex);
    state().searchSpecialAccount(screen.data());
    ASSERT_TRUE(pumpUntil([&] { return !state().isLoading(); }));
    settle();
  }

  bool waitIdle() {
    const bool ok = pumpUntil([&] { return !state().isBusy(); });
    settle();
    return ok;
  }

  EKycStepTwoNotifier& state() { return lookupState<EKycStepTwoNotifier>(); }
  // Route of the full page shown now (toast sheets above it do not count).
  QString topRoute() const {
    if (!nav) return QString();
    QWidget* page = nav->currentPage();
    if (qobject_cast<EKycStepTwo*>(page)) return QStringLiteral("/step_two");
    return nav->topRouteName();
  }
  int requestsTo(const std::string& path) const {
    int n = 0;
    for (const auto& r : backend->requests()) n += r.target.find(path) != std::string::npos;
    return n;
  }
  QJsonObject lastBody(const std::string& path) const {
    const auto all = backend->requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->target.find(path) != std::string::npos)
        return QJsonDocument::fromJson(QByteArray::fromStdString(it->body)).object();
    return QJsonObject();
  }
  template <class T>
  T* find(const QString& name) const {
    return screen ? screen->findChild<T*>(name) : nullptr;
  }

  std::unique_ptr<sim::BackendSim> backend;
  StepTwoHost host;
  std::unique_ptr<QWidget> root;
  QPointer<Navigator> nav;
  QPointer<EKycStepTwo> screen;
  std::vector<SeenToast> toasts;
  LogCapture log;
};

inline const std::string kSearchPath = "search/special-account";
inline const std::string kSelectPath = "api/select/special-account";
inline const std::string kUnselectPath = "un-selected/special-account";

}  // namespace steptwotest
