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
#include "flow/onboarding_session.h"
#include "helpers/app_config.h"
#include "helpers/app_data.h"
#include "helpers/navigator_helper.h"
#include "helpers/toast_helper.h"
#include "main.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "platform/camera_service.h"
#include "platform/method_channel.h"
#include "platform/navigator.h"
#include "platform/state_registry.h"
#include "platform/url_opener.h"
#include "platform/window_closer.h"
#include "step_one/ekyc_step_one.h"
#include "step_one/ekyc_step_one_notifier.h"
#include "support/log_capture.h"
#include "support/module_fixture.h"
#include "support/ui_driver.h"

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
  std::function<void(const ChannelReply&)> heldCloseReply;

  void onModuleCall(const QString& channel, const QString& method, const QVariant& argument,
                    std::function<void(const ChannelReply&)> reply) override {
    calls.push_back({channel, method, argument});
    if (holdCloseReply && channel == QLatin1String("close")) {
      heldCloseReply = std::move(reply);
      return;
    }
    if (reply) reply(channel == QLatin1String("close") ? closeReply : ChannelReply::success());
  }
  void answerClose() {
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
class FlowTest : public moduletest::ModuleFixture {
 protected:
  static inline const QString kOtp = QStringLiteral("123456");

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startBackend(800));
    ModuleSettings settings = ModuleSettings::current();
    settings.hotlineNumber = QStringLiteral("1900 0000");
    settings.registrationLink = QStringLiteral("https://vexa.example/dang-ky");
    ModuleSettings::setCurrent(settings);
    moduletest::ModuleStart how;
    how.host = &host;
    how.timeouts.requestMs = 5000;
    how.platform = platform;
    how.cameras = cameraService;
    ASSERT_NO_FATAL_FAILURE(startModule(how));
    lookupState<EKycOTPNotifier>().setLimitToastMs(20);
  }

  void TearDown() override { stopModule(); }
  void onToast(const QString& m, bool e, int) override { toasts.push_back({m, e}); }

  ChannelReply sendConfig(const QJsonObject& config) {
    const ChannelReply r = HostChannels::callFromHost(
        QStringLiteral("config"), QStringLiteral("set_config"),
        QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)));
    settle();
    return r;
  }
  // Configuration message, then step one on top.
  void openStepOne(const QString& partner = QStringLiteral("SIM_PARTNER")) {
    ASSERT_TRUE(sendConfig({{"partner_code", partner}, {"color", "#0A7E3D"}, {"env", "dev"},
                            {"referral_code", "REF1"}, {"campaign_id", "CMP1"}})
                    .isValue());
    ASSERT_EQ(topRoute(), QStringLiteral("/step_one"));
  }

  EKycStepOneNotifier& stepOne() { return lookupState<EKycStepOneNotifier>(); }
  EKycOTPNotifier& otpState() { return lookupState<EKycOTPNotifier>(); }
  OnboardingSession& session() { return OnboardingSession::instance(); }
  // Name of the full page shown now, under any toast or dialog.
  QString topRoute() const { return TestUi::topRoute(nav.data()); }
  QWidget* page() const { return nav ? nav->currentPage() : nullptr; }
  template <class T>
  T* pageAs() const {
    return qobject_cast<T*>(page());
  }
  bool waitRoute(const QString& name) { return TestUi::waitRoute(nav.data(), name, 30000); }
  // Types into the named field, replacing what an earlier customer left there.
  void type(const char* name, const QString& text) {
    QLineEdit* edit = root->findChild<QLineEdit*>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    edit->selectAll();
    UiDriver::type(edit, text);
    settle();
  }
  // Clicks the visible widget of that name that lies on top.
  void tap(const char* name) {
    QWidget* w = UiDriver::lastVisibleNamed(root.get(), QLatin1String(name));
    ASSERT_NE(w, nullptr) << name;
    UiDriver::click(w);
    settle();
  }
  // Fills the step-one state and registers through the notifier, as the button does.
  void registerWith(const QString& phone, const QString& id) {
    stepOne().setPhoneNumber(phone);
    stepOne().setIdNumber(id);
    stepOne().onSubmit(page());
    ASSERT_TRUE(pumpUntil([&] { return !stepOne().isLoading(); }));
    settle();
  }
  // Registration with a LEAD-01 / LEAD-09 number, ending on the OTP screen.
  EKycOtp* reachOtp(const QString& phone, const QString& id) {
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
  // The visible modal route with that object name.
  QWidget* dialog(const QString& name) const {
    for (QWidget* w : root->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  }
  QString dialogText(const QString& name) const {
    QStringList parts;
    if (QWidget* d = dialog(name))
      for (QLabel* l : d->findChildren<QLabel*>()) parts << l->text();
    return parts.join(QLatin1Char('\n'));
  }
  void pressDialogButton(const QString& dialogName, int index) {
    QWidget* d = dialog(dialogName);
    ASSERT_NE(d, nullptr) << dialogName.toStdString();
    auto* b = d->findChild<QAbstractButton*>(dialogName + QStringLiteral("_button_") + QString::number(index));
    ASSERT_NE(b, nullptr);
    b->click();
    settle();
  }
  bool sawToast(const QString& message, bool error) const {
    for (const auto& t : toasts)
      if (t.message == message && t.error == error) return true;
    return false;
  }

  // The cameras the module enumerates at start-up; none unless a fixture brings its own.
  CameraService* cameraService = nullptr;
  // The phone platform the module behaves as from start-up.
  TargetPlatform platform = TargetPlatform::Android;
  TestHost host;
  std::vector<Toast> toasts;
};

}  // namespace flowtest
