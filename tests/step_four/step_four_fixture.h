#pragma once

#include <gtest/gtest.h>

#include "support/event_pump.h"

#include "support/qt_printers.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QtTest/QTest>
#include <memory>
#include <vector>

#include "apis/api_timeouts.h"
#include "apis/step_one_api.h"
#include "backend_sim/backend_sim.h"
#include "helpers/app_data.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "main.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "platform/url_opener.h"
#include "step_four/ekyc_step_four_notifier.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "support/log_capture.h"
#include "support/module_fixture.h"
#include "support/recording_host.h"

namespace stepfourtest {

// The embedding app: the usage events and every other call, in order.
class StepFourHost : public EventRecordingHost {
 public:
  struct Call {
    QString channel, method;
    QVariant argument;
  };
  std::vector<Call> calls;

 protected:
  void onOtherCall(const QString& channel, const QString& method, const QVariant& argument) override {
    calls.push_back({channel, method, argument});
  }
};

// Records what the pages asked the URL opener; refuses the addresses in `refused`.
class RecordingOpener : public UrlOpener::Implementation {
 public:
  struct Log {
    QStringList asked, opened;
    QStringList refused;
  };
  explicit RecordingOpener(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  bool canLaunch(const QUrl& url) override {
    log_->asked << url.toString();
    return !log_->refused.contains(url.toString());
  }
  bool launch(const QUrl& url) override {
    log_->opened << url.toString();
    return true;
  }

 private:
  std::shared_ptr<Log> log_;
};

struct SeenToast {
  QString message;
  bool error;
};

// The module against the in-process simulated back end, configured, with a bearer token for
// a customer of the simulated back end (see docs/backend_sim.md).
class StepFourTest : public moduletest::ModuleFixture {
 protected:
  static inline const QString kPhone = QStringLiteral("0912345678");
  // Identity ending in 3: a register answer with a token; the digit before it picks the data.
  static inline const QString kOrdinary = QStringLiteral("001092012343");

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startBackend());
    opened = std::make_shared<RecordingOpener::Log>();
    UrlOpener::setImplementation(std::make_unique<RecordingOpener>(opened));
    moduletest::ModuleStart how;
    how.host = &host;
    how.timeouts.requestMs = 4000;
    // Back to no phone, as the program starts: its tests that start no module and set no
    // platform (the opener's, the web view's) run as on the desktop.
    how.platformAfter = TargetPlatform::Other;
    how.activateWindow = true;
    ASSERT_NO_FATAL_FAILURE(startModule(how));
    configure(QStringLiteral(R"({"partner_code":"SIM_PARTNER","color":"#0A7E3D","env":"dev"})"));
  }

  void TearDown() override { stopModule(); }
  void onToast(const QString& m, bool e, int) override { toasts.push_back({m, e}); }

  void configure(const QString& json) {
    const ChannelReply r = HostChannels::callFromHost(QStringLiteral("config"), QStringLiteral("set_config"), json);
    ASSERT_TRUE(r.isValue());
    settle();
  }

  // Registers with a token stored, and the phone number in step one's state.
  void login(const QString& pid = kOrdinary, const QString& phone = kPhone) {
    ASSERT_NO_FATAL_FAILURE(storeToken(phone, pid));
    lookupState<EKycStepOneNotifier>().setPhoneNumber(phone);
  }

  EKycStepFourNotifier& state() { return lookupState<EKycStepFourNotifier>(); }
  QWidget* page() const { return nav ? nav->currentPage() : nullptr; }

  // Runs a load of the state object against the back end and waits until it has settled.
  bool loadFourOne() {
    state().loadLeadInfo41(page());
    const bool ok = pumpUntil([&] { return state().isLeadInfo41Loaded() || state().isLeadInfo41Failed(); });
    settle();
    return ok && state().isLeadInfo41Loaded();
  }
  // A load of the 4.2 data with its card catalogue and referrer lookup, until both have been handled.
  bool loadFourTwo() {
    const int before = cardAnswers();
    state().loadLeadInfo42(page());
    const bool ok = pumpUntil([&] {
      return (state().isLeadInfo42Loaded() || state().isLeadInfo42Failed()) && cardAnswers() > before && !pendingDao();
    });
    settle();
    return ok && state().isLeadInfo42Loaded();
  }
  // Card catalogue answers handled so far (the log line comes just before the state takes it).
  int cardAnswers() const {
    int n = 0;
    for (const QString& e : log.entries())
      n += (e.startsWith(QStringLiteral("API_RESPONSE: ")) && e.contains(QStringLiteral("private/api/cardInfo"))) ||
           e.startsWith(QStringLiteral("Card catalogue failed"));
    return n;
  }
  // A referrer lookup that the load started and whose answer has not arrived (a code of 4 to 6
  // characters gets either a name or the error text).
  bool pendingDao() {
    const qsizetype n = state().daoNumber().size();
    return n >= 4 && n <= 6 && state().daoName().isEmpty() && state().daoError().isEmpty();
  }

  std::optional<sim::RecordedRequest> lastTo(const std::string& path) const {
    const auto all = backend->requests();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->target.find(path) != std::string::npos) return *it;
    return std::nullopt;
  }

  StepFourHost host;
  std::vector<SeenToast> toasts;
  std::shared_ptr<RecordingOpener::Log> opened;
};

}  // namespace stepfourtest
