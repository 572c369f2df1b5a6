/*
 * Gives API tests a simulated back end, a widget to act as the screen and a record of the toasts
 * shown, set up anew for each test. SetUp starts the back end, points the module settings at it,
 * clears the shared configuration and data, and sets short timeouts. Requests go out through post
 * or get, which turn a callback into a return value by pumping the event loop in Outcome::wait;
 * last then hands back what the back end recorded. The settings, timeouts and toast observer are
 * shared, so two fixtures must not be active at once.
 */
#pragma once

#include <gtest/gtest.h>

#include "support/event_pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "apis/api_helper.h"
#include "apis/api_timeouts.h"
#include "backend_sim/backend_sim.h"
#include "helpers/app_config.h"
#include "helpers/app_data.h"
#include "helpers/toast_helper.h"
#include "platform/base/settings.h"
#include "platform/base/target_platform.h"
#include "support/log_capture.h"
#include "support/module_fixture.h"

// Pumps the event loop until `done` holds; the cap only keeps a broken test from hanging.
// Completion slot that outlives the test body if the answer comes late.
template <class T>
struct Outcome {
  // Shared with the callback, which holds its own copy of the pointer and does not refer to the
  // Outcome. A second call would replace the first value.
  std::shared_ptr<std::optional<T>> slot = std::make_shared<std::optional<T>>();
  std::function<void(T)> callback() {
    auto s = slot;
    return [s](T value) { s->emplace(std::move(value)); };
  }
  const T& wait() {
    auto s = slot;
    EXPECT_TRUE(pumpUntil([s] { return s->has_value(); })) << "operation never completed";
    // EXPECT only records the failure; without the throw the next line would read an empty
    // optional. The reference returned below lives as long as the slot.
    if (!s->has_value()) throw std::runtime_error("operation never completed");
    return **s;
  }
};

// Compared by value, so a test can match the recorded toasts against an expected list.
struct ToastSeen {
  QString message;
  bool error;
  bool operator==(const ToastSeen& o) const { return message == o.message && error == o.error; }
};
inline std::ostream& operator<<(std::ostream& os, const ToastSeen& t) {
  return os << (t.error ? "red:" : "plain:") << t.message.toStdString();
}

inline QString s(const std::string& text) { return QString::fromStdString(text); }

// Names of the headers this module sets, in the order they were received.
inline std::vector<std::string> moduleHeaderNames(const sim::RecordedRequest& r) {
  static const std::vector<std::string> ours = {"Content-Type", "clientId", "partnerCode", "campaignCode",
                                                "deviceType",   "lang",     "channel",     "Authorization",
                                                "version",      "isNewAppCardCorvane",      "TokenKey",
                                                "x-csrf-token", "ChannelType"};
  std::vector<std::string> names;
  // Names are matched with exact case, and a header received twice is listed twice.
  for (const auto& [name, value] : r.headers)
    if (std::find(ours.begin(), ours.end(), name) != ours.end()) names.push_back(name);
  return names;
}

class ApiTest : public ::testing::Test {
 protected:
  static inline const QString kRetry = QStringLiteral("Đã có lỗi xảy ra, vui lòng thử lại");
  static inline const QString kRetryLater = QStringLiteral("Đã có lỗi xảy ra vui lòng thử lại sau");

  void SetUp() override {
    backend = moduletest::quietBackend(4000);
    // A failure here ends SetUp and skips the test body, but TearDown still runs, with screen
    // still null.
    ASSERT_TRUE(startWarm(*backend));
    useBaseUrl(s(backend->baseUrl()));
    AppConfig::instance().resetForTests();
    AppData::instance().clearForTests();
    PlatformQuery::setCurrent(TargetPlatform::Android);
    ApiTimeouts quick;  // nothing in a test waits long, even when it goes wrong
    quick.requestMs = quick.pictureHeadersMs = quick.pictureBodyMs = quick.videoHeadersMs = quick.videoBodyMs =
        quick.dravikHeadersMs = quick.dravikBodyMs = 3000;
    ApiTimeouts::setCurrent(quick);
    toasts.clear();
    // The observer holds a pointer to this fixture, so TearDown has to remove it before the
    // fixture is destroyed.
    ToastHelper::setObserver([this](const QString& message, bool error, int) { toasts.push_back({message, error}); });
    screen = std::make_unique<QWidget>();
  }

  void TearDown() override {
    ToastHelper::setObserver({});
    screen.reset();
    backend->stop();
    ApiTimeouts::setCurrent(ApiTimeouts());
    ApiHelper::setExtraCaCertificates({});
    AppConfig::instance().resetForTests();
    AppData::instance().clearForTests();
  }

  // Stopping the simulated back end before its server thread listens hangs the stop, so a
  // test begins only after one answer from it.
  static bool startWarm(sim::BackendSim& sim, const QList<QSslCertificate>& testCa = {}) {
    if (!sim.start()) return false;
    QNetworkAccessManager manager;
    QNetworkRequest probe(QUrl(s(sim.baseUrl() + "__control/requests")));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // With the default empty list nothing is added; a test of an encrypted back end passes its own
    // certificate authority here.
    tls.addCaCertificates(testCa);
    probe.setSslConfiguration(tls);
    QNetworkReply* reply = manager.get(probe);
    const bool answered = pumpUntil([reply] { return reply->isFinished(); });
    // Running out of time counts as a failed start, just like a network error.
    const bool ok = answered && reply->error() == QNetworkReply::NoError;
    delete reply;
    return ok;
  }

  static void useBaseUrl(const QString& url) { ModuleSettings::setCurrent(moduletest::settingsFor(url)); }

  static void setTimeoutsMs(int ms) {
    // Sets all seven limits to the same value. Call it after SetUp, which would otherwise
    // overwrite them with 3000.
    ApiTimeouts t;
    t.requestMs = t.pictureHeadersMs = t.pictureBodyMs = t.videoHeadersMs = t.videoBodyMs = t.dravikHeadersMs =
        t.dravikBodyMs = ms;
    ApiTimeouts::setCurrent(t);
  }

  // A picture file in a temporary directory.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = tmp.filePath(name);
    // Closed when the function returns, so the bytes are written out before the caller uses the
    // path.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
  }

  // ApiHelper's post and get with the test's screen, waited for.
  Result<HttpAnswer> post(const QString& path, const std::optional<QString>& body) {
    Outcome<Result<HttpAnswer>> out;
    // The helper object is gone at the end of this statement, while the answer is waited for on
    // the next line.
    ApiHelper().post(screen.get(), path, body, out.callback());
    return out.wait();
  }
  Result<HttpAnswer> get(const QString& path) {
    Outcome<Result<HttpAnswer>> out;
    ApiHelper().get(screen.get(), path, out.callback());
    return out.wait();
  }

  sim::RecordedRequest last(const std::string& prefix = "") {
    auto r = backend->lastRequest(prefix);
    // Throwing ends the test with a clear message instead of reading an empty optional.
    if (!r) throw std::runtime_error("no request recorded");
    return *r;
  }

  std::unique_ptr<sim::BackendSim> backend;
  std::unique_ptr<QWidget> screen;
  std::vector<ToastSeen> toasts;
  QTemporaryDir tmp;
  LogCapture log;
};
