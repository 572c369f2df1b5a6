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
#include "support/module_fixture.h"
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
class StepTwoTest : public moduletest::ModuleFixture {
 protected:
  static inline const QString kPhone = QStringLiteral("0912345678");

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startBackend());
    moduletest::ModuleStart how;
    how.host = &host;
    how.timeouts.requestMs = 4000;
    how.activateWindow = true;
    ASSERT_NO_FATAL_FAILURE(startModule(how));
    const ChannelReply r = HostChannels::callFromHost(
        QStringLiteral("config"), QStringLiteral("set_config"),
        QStringLiteral(R"({"partner_code":"SIM_PARTNER","color":"#0A7E3D","env":"dev"})"));
    ASSERT_TRUE(r.isValue());
    settle();
    ASSERT_NO_FATAL_FAILURE(obtainToken());
    lookupState<EKycStepOneNotifier>().setPhoneNumber(kPhone);
  }

  void TearDown() override { stopModule(); }
  void onToast(const QString& m, bool e, int) override { toasts.push_back({m, e}); }

  // A register answer with a bearer token (identity number ending in 3).
  void obtainToken() { storeToken(kPhone, QStringLiteral("001092012343")); }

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
  template <class T>
  T* find(const QString& name) const {
    return screen ? screen->findChild<T*>(name) : nullptr;
  }

  StepTwoHost host;
  QPointer<EKycStepTwo> screen;
  std::vector<SeenToast> toasts;
};

inline const std::string kSearchPath = "search/special-account";
inline const std::string kSelectPath = "api/select/special-account";
inline const std::string kUnselectPath = "un-selected/special-account";

}  // namespace steptwotest
