#include "step_four/pages_fixture.h"

#include "platform/web_engine_flags.h"

using namespace stepfourtwo;

namespace {

class WebViewTest : public PageTest {
 protected:
  QUrl contractUrl(const QString& token) const {
    return QUrl(QString::fromStdString(backend->baseUrl()) + QStringLiteral("contract?token=") + token);
  }
  QString obtainToken() {
    login();
    return AppData::instance().getValue<QString>(QStringLiteral("JWT")).value_or(QString());
  }
};

// `shown`: a page may show the target in its main frame; `fetched`: a page held to its start
// (the contract, whose address carries the token) may send any request there.
TEST(WebViewRule, StaysOnTheHostItStartedOn) {
  const QUrl start(QStringLiteral("https://onboarding.saldrin.example/contract?token=abc"));
  const QUrl local(QStringLiteral("http://127.0.0.1:8787/contract?token=abc"));
  struct Case {
    QUrl start;
    const char* target;
    bool shown;
    bool fetched;
  } cases[] = {
      {start, "https://onboarding.saldrin.example/tutorial", true, true},
      {start, "https://ONBOARDING.saldrin.example/x#frag", true, true},
      {start, "http://onboarding.saldrin.example/tutorial", false, false},  // no step down to plain http
      {start, "https://evil.example/?from=onboarding.saldrin.example", false, false},
      {start, "https://onboarding.saldrin.example.evil.example/", false, false},
      {start, "javascript:alert(1)", false, false},
      {start, "data:text/html,<h1>x</h1>", false, false},
      {start, "file:///etc/hosts", false, false},
      {start, "wss://onboarding.saldrin.example/socket", false, false},
      {local, "http://127.0.0.1:8787/tutorial", true, true},
      {local, "https://127.0.0.1:8787/tutorial", true, false},  // the same server, but another origin
      {local, "http://localhost:8787/tutorial", false, false},
      {local, "http://127.0.0.1:8788/tutorial", false, false},  // another port is another server
      {local, "http://127.0.0.1/tutorial", false, false},
      {start, "https://onboarding.saldrin.example:8443/", false, false},
      {start, "https://onboarding.saldrin.example:443/tutorial", true, true},  // the default port written out
  };
  for (const auto& c : cases) {
    const QUrl target(QString::fromLatin1(c.target));
    EXPECT_EQ(WebView::isNavigationAllowed(c.start, target), c.shown) << c.target;
    EXPECT_EQ(WebView::isSameOrigin(c.start, target), c.fetched) << c.target;
  }
}

// The host's own switches for the engine stay; ours join them, however the host wrote its lists.
TEST(WebEngineFlags, OursJoinTheHostsSwitches) {
  const QByteArray ours = "--disable-blink-features=SharedWorker,WebTransport --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  const struct {
    const char* host;
    const char* merged;
  } cases[] = {
      {"", ours.constData()},
      {"--enable-logging  --v=1", "--enable-logging --v=1 --disable-blink-features=SharedWorker,WebTransport "
                                  "--force-webrtc-ip-handling-policy=disable_non_proxied_udp"},
      // The engine reads only the last of a repeated list: one list holds them all.
      {"--disable-blink-features=Foo --x --disable-blink-features=Bar,SharedWorker",
       "--x --disable-blink-features=Foo,Bar,SharedWorker,WebTransport --force-webrtc-ip-handling-policy=disable_non_proxied_udp"},
      {"--force-webrtc-ip-handling-policy=default", ours.constData()},
  };
  for (const auto& c : cases) EXPECT_EQ(WebEngineFlags::merged(c.host), QByteArray(c.merged)) << c.host;
}

TEST_F(WebViewTest, ShowsThePageAndStaysOnItsHost) {
  const QString token = obtainToken();
  auto web = std::make_unique<WebView>(contractUrl(token));
  web->resize(350, 590);
  web->show();
  ASSERT_TRUE(waitLoaded(web.get()));
  EXPECT_EQ(evaluate(web.get(), QStringLiteral("document.getElementById('token-state').dataset.valid")),
            QStringLiteral("true"));

  // A link and a script both try to leave for another host: refused, the page stays.
  evaluate(web.get(), QStringLiteral("document.getElementById('bank-link').click(); 'clicked'"));
  ASSERT_TRUE(pumpUntil([&] { return web->refusedNavigations() == 1; }, 10000));
  evaluate(web.get(), QStringLiteral("window.location.href = 'https://saldrin.example/'; 'moved'"));
  ASSERT_TRUE(pumpUntil([&] { return web->refusedNavigations() == 2; }, 10000));
  settle();
  EXPECT_EQ(web->url(), contractUrl(token));
  EXPECT_EQ(evaluate(web.get(), QStringLiteral("document.getElementById('token-state') ? 'still' : 'gone'")),
            QStringLiteral("still"));

  // A page of the same host opens.
  evaluate(web.get(), QStringLiteral("document.getElementById('help-link').click(); 'clicked'"));
  ASSERT_TRUE(pumpUntil([&] { return web->url().path() == QLatin1String("/tutorial") && !web->isLoading(); }, 15000));
  EXPECT_EQ(web->refusedNavigations(), 2);
  EXPECT_FALSE(log.all().contains(token));
}

TEST_F(WebViewTest, AFailedLoadEnds) {
  // A port where nothing listens.
  backend->stop();
  auto web = std::make_unique<WebView>(contractUrl(QStringLiteral("x")));
  bool finished = false, ok = true;
  QObject::connect(web.get(), &WebView::loadFinished, [&](bool result) {
    finished = true;
    ok = result;
  });
  web->show();
  ASSERT_TRUE(pumpUntil([&] { return finished; }, 20000));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(web->isLoading());
}

}  // namespace
