/*
 * Tests three small process-wide services: opening links through a replaceable implementation,
 * asking the host to close the window, and naming the lifecycle states. Since they are reached
 * through static calls, each test sets up the shared state it depends on.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/app_lifecycle.h"
#include "platform/url_opener.h"
#include "platform/window_closer.h"

namespace {

class RecordingOpener : public UrlOpener::Implementation {
 public:
  // Keeps a plain pointer to the test's list, because the recorder itself is handed over to the
  // opener.
  explicit RecordingOpener(QList<QUrl>* launched) : launched_(launched) {}
  // Accepts by scheme only, so the https address passes and the tel one is refused without being
  // launched.
  bool canLaunch(const QUrl& url) override { return url.scheme() == QLatin1String("https"); }
  bool launch(const QUrl& url) override {
    launched_->append(url);
    return true;
  }

 private:
  QList<QUrl>* launched_;
};

TEST(UrlOpenerTest, UsesTheInstalledImplementation) {
  QList<QUrl> launched;
  UrlOpener::setImplementation(std::make_unique<RecordingOpener>(&launched));
  EXPECT_TRUE(UrlOpener::canLaunch(QUrl(QStringLiteral("https://example.org/dang-ky"))));
  EXPECT_FALSE(UrlOpener::canLaunch(QUrl(QStringLiteral("tel:19001234"))));
  UrlOpener::launch(QUrl(QStringLiteral("https://example.org/dang-ky")));
  EXPECT_EQ(launched, QList<QUrl>{QUrl(QStringLiteral("https://example.org/dang-ky"))});
  // Takes the recorder out before the list it points to goes out of scope.
  UrlOpener::setImplementation(nullptr);
  EXPECT_FALSE(UrlOpener::canLaunch(QUrl()));
}

TEST(WindowCloserTest, CountsRequestsAndSignalsTheHost) {
  // The closer is a single shared instance, so requests from other tests would otherwise be
  // counted in.
  WindowCloser::instance().resetCountForTests();
  QSignalSpy spy(&WindowCloser::instance(), &WindowCloser::closeRequested);
  WindowCloser::requestClose();
  WindowCloser::requestClose();
  EXPECT_EQ(WindowCloser::instance().requestCount(), 2);
  EXPECT_EQ(spy.size(), 2);
}

TEST(AppLifecycleTest, NamesTheFourStates) {
  EXPECT_EQ(AppLifecycle::name(AppLifecycleState::Resumed), QStringLiteral("resumed"));
  EXPECT_EQ(AppLifecycle::name(AppLifecycleState::Inactive), QStringLiteral("inactive"));
  EXPECT_EQ(AppLifecycle::name(AppLifecycleState::Paused), QStringLiteral("paused"));
  EXPECT_EQ(AppLifecycle::name(AppLifecycleState::Detached), QStringLiteral("detached"));
}

}  // namespace
