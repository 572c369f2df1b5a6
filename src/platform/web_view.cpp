#include "platform/web_view.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "platform/base/log.h"

namespace {

using Rule = bool (*)(const QUrl& start, const QUrl& target);

bool isWebScheme(const QString& scheme) { return scheme == QLatin1String("http") || scheme == QLatin1String("https"); }

bool isSameHost(const QUrl& start, const QUrl& target) {
  return !target.host().isEmpty() && target.host().compare(start.host(), Qt::CaseInsensitive) == 0;
}

// A port written as the scheme's default counts as none written.
int portOf(const QUrl& url) {
  const int port = url.port();
  if ((port == 80 && url.scheme() == QLatin1String("http")) || (port == 443 && url.scheme() == QLatin1String("https")))
    return -1;
  return port;
}

class HostBoundPage : public QWebEnginePage {
 public:
  HostBoundPage(const QUrl& start, Rule rule, QWebEngineProfile* profile, std::function<void()> onRefused,
                QObject* parent)
      : QWebEnginePage(profile, parent), start_(start), rule_(rule), onRefused_(std::move(onRefused)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || rule_(start_, url)) return true;
    // The host only: the address may carry a token.
    Log::write(QStringLiteral("Web view: navigation to another host refused (") + url.host() + QLatin1Char(')'));
    onRefused_();
    return false;
  }
  // Console lines may quote the page address.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  QUrl start_;
  Rule rule_;
  std::function<void()> onRefused_;
};

// Sees every request of the profile's pages, where the page sees only navigations: pictures,
// frames, fetch, beacons, workers and redirects too. Runs on the UI thread.
class StartOriginRequests : public QWebEngineUrlRequestInterceptor {
 public:
  StartOriginRequests(const QUrl& start, std::function<void()> onBlocked, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), start_(start), onBlocked_(std::move(onBlocked)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (WebView::isSameOrigin(start_, info.requestUrl())) return;
    info.block(true);
    onBlocked_();
  }

 private:
  const QUrl start_;
  std::function<void()> onBlocked_;
};

}  // namespace

WebView::WebView(const QUrl& url, QWidget* parent, Reach reach)
    : QWidget(parent), profile_(new QWebEngineProfile(this)), view_(new QWebEngineView(this)) {
  setObjectName(QStringLiteral("web_view"));
  // A profile without a storage name is off the record: memory only.
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  // Navigations are the page's to judge; a page held to its start has every other request
  // judged too. The interceptor goes with the profile, which goes with this view.
  const bool heldToStart = reach == Reach::StartOrigin;
  if (heldToStart) profile_->setUrlRequestInterceptor(new StartOriginRequests(url, [this] { ++blocked_; }, profile_));
  const Rule rule = heldToStart ? &WebView::isSameOrigin : &WebView::isNavigationAllowed;
  auto* page = new HostBoundPage(url, rule, profile_, [this] { ++refused_; }, view_);
  QWebEngineSettings* settings = page->settings();
  // A script of the page could reach another origin where no filter sees it: a service or
  // shared worker's WebSocket, a peer connection's relay (UDP or TCP), WebTransport; and one
  // can always take a fresh frame, where nothing done to the page's own scripts applies. So a
  // page held to its start runs none of its scripts.
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, !heldToStart);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  view_->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(page, &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    loading_ = false;
    emit loadFinished(ok);
  });
  page->setUrl(url);
}

WebView::~WebView() {
  // The page must go before its profile.
  delete view_;
  view_ = nullptr;
}

QWebEnginePage* WebView::page() const { return view_->page(); }

QUrl WebView::url() const { return view_->url(); }

bool WebView::isNavigationAllowed(const QUrl& start, const QUrl& target) {
  const QString scheme = target.scheme();
  if (!isWebScheme(scheme)) return false;
  if (scheme != start.scheme() && scheme != QLatin1String("https")) return false;
  return isSameHost(start, target) && portOf(target) == portOf(start);
}

bool WebView::isSameOrigin(const QUrl& start, const QUrl& target) {
  return isWebScheme(target.scheme()) && target.scheme() == start.scheme() && isSameHost(start, target) &&
         portOf(target) == portOf(start);
}

QPixmap WebView::grabWithPages(QWidget* widget) {
  QPixmap picture = widget->grab();
  QPainter painter(&picture);
  for (WebView* web : widget->findChildren<WebView*>()) {
    QWidget* surface = web->view_ ? web->view_->focusProxy() : nullptr;
    if (!surface || !surface->isVisibleTo(widget)) continue;
    painter.drawPixmap(surface->mapTo(widget, QPoint(0, 0)), surface->grab());
  }
  return picture;
}
