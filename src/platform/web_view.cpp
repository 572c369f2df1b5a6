#include "platform/web_view.h"

#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEnginePage>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "platform/base/log.h"
#include "platform/web_engine_flags.h"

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
    // A service worker's own connections pass no filter: none is started, from any origin.
    const bool worker = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker;
    if (!worker && WebView::isSameOrigin(start_, info.requestUrl())) return;
    info.block(true);
    onBlocked_();
  }

 private:
  const QUrl start_;
  std::function<void()> onBlocked_;
};

// Memory of its own that process `pid` holds now (resident, not shared); -1 when unknown.
qint64 privateResidentBytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// How often the page's memory is looked at: often while it loads, when it grows fastest.
constexpr int kWatchLoadingMs = 20;
constexpr int kWatchLoadedMs = 250;

// What a page asks of the device or the person (location, camera and microphone, the screen,
// notifications, files, protocol handlers, a client certificate) is refused without asking.
void refuseRequests(QWebEnginePage* page) {
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                     page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                   });
  QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
                   [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
                   [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::selectClientCertificate, page,
                   [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
}

// A page held to its start runs its scripts with every way to the outside closed that can be
// closed with them running: windows, the clipboard, name look-ups ahead of links, link pings,
// the device's own addresses in peer connections.
void holdToStart(QWebEngineSettings* settings) {
  using S = QWebEngineSettings;
  for (const S::WebAttribute off :
       {S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard, S::JavascriptCanPaste, S::DnsPrefetchEnabled,
        S::HyperlinkAuditingEnabled, S::ScreenCaptureEnabled, S::AllowGeolocationOnInsecureOrigins,
        S::AllowWindowActivationFromJavaScript, S::PluginsEnabled, S::FullScreenSupportEnabled,
        S::NavigateOnDropEnabled, S::LocalContentCanAccessFileUrls})
    settings->setAttribute(off, false);
  settings->setAttribute(S::WebRTCPublicInterfacesOnly, true);
}

}  // namespace

WebView::WebView(const QUrl& url, QWidget* parent, Reach reach)
    : QWidget(parent),
      profile_((WebEngineFlags::applyBeforeEngineStarts(), new QWebEngineProfile(this))),
      view_(new QWebEngineView(this)),
      memoryWatch_(new QTimer(this)) {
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
  // The page's scripts run, as the pages the back end renders need them; what they could reach
  // beside the filters is closed by the engine's switches (WebEngineFlags) and below.
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  if (heldToStart) holdToStart(settings);
  refuseRequests(page);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  view_->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(page, &QWebEnginePage::loadStarted, this, [this] {
    loading_ = true;
    memoryWatch_->setInterval(kWatchLoadingMs);
  });
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    loading_ = false;
    memoryWatch_->setInterval(kWatchLoadedMs);
    emit loadFinished(ok);
  });
  connect(memoryWatch_, &QTimer::timeout, this, &WebView::watchMemory);
  memoryWatch_->start(kWatchLoadingMs);
  page->setUrl(url);
}

void WebView::watchMemory() {
  if (!view_) return;
  if (privateResidentBytes(view_->page()->renderProcessPid()) > kMaxPageMemoryBytes) dropPage();
}

void WebView::dropPage() {
  memoryWatch_->stop();
  Log::write(QStringLiteral("Web view: page dropped, over its memory bound"));
  view_->page()->triggerAction(QWebEnginePage::Stop);
  // Its process goes with the last page it shows.
  delete view_;
  view_ = nullptr;
  dropped_ = true;
  const bool wasLoading = loading_;
  loading_ = false;
  if (wasLoading) emit loadFinished(false);
  emit droppedOverMemoryBound();
}

WebView::~WebView() {
  // The page must go before its profile.
  delete view_;
  view_ = nullptr;
}

QWebEnginePage* WebView::page() const { return view_ ? view_->page() : nullptr; }

QUrl WebView::url() const { return view_ ? view_->url() : QUrl(); }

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
