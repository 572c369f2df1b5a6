#include "platform/web_view.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineCookieStore>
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
#include "platform/web_page_teardown.h"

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

}  // namespace

namespace web_view_detail {

class HostBoundPage : public QWebEnginePage {
 public:
  HostBoundPage(const QUrl& start, Rule rule, QWebEngineProfile* profile)
      : QWebEnginePage(profile), start_(start), rule_(rule) {}

  int refusedNavigations() const { return refused_; }
  int refusedDialogs() const { return dialogs_; }
  void refuseDialog() {
    if (dialogs_++ == 0) Log::write(QStringLiteral("Web view: the page's dialogs are refused"));
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || rule_(start_, url)) return true;
    // The host only: the address may carry a token.
    Log::write(QStringLiteral("Web view: navigation to another host refused (") + url.host() + QLatin1Char(')'));
    ++refused_;
    return false;
  }
  // Console lines may quote the page address.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
  // The engine's own dialogs wait in a window of their own over the module, where "Đồng ý" and
  // the back action cannot reach, and taking the page down under one ends the host. Each is
  // answered at once as if dismissed: the page goes on.
  void javaScriptAlert(const QUrl&, const QString&) override { refuseDialog(); }
  bool javaScriptConfirm(const QUrl&, const QString&) override {
    refuseDialog();
    return false;
  }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    refuseDialog();
    return false;
  }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    refuseDialog();
    return {};
  }

 private:
  QUrl start_;
  Rule rule_;
  int refused_ = 0;
  int dialogs_ = 0;
};

// Sees every request of the profile's pages, where the page sees only navigations: pictures,
// frames, fetch, beacons, workers and redirects too. Runs on the UI thread. Closed, it lets
// nothing through: the page is being taken down, and its renderer may still send.
class PageRequests : public QWebEngineUrlRequestInterceptor {
 public:
  PageRequests(const QUrl& start, bool heldToStart, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), start_(start), heldToStart_(heldToStart) {}

  void close() { closed_ = true; }
  int blocked() const { return blocked_; }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!closed_ && isWithinReach(info)) return;
    info.block(true);
    ++blocked_;
  }

 private:
  bool isWithinReach(const QWebEngineUrlRequestInfo& info) const {
    if (!heldToStart_) return true;
    // A service worker's own connections pass no filter: none is started, from any origin.
    const bool worker = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeServiceWorker;
    return !worker && WebView::isSameOrigin(start_, info.requestUrl());
  }

  const QUrl start_;
  const bool heldToStart_;
  bool closed_ = false;
  int blocked_ = 0;
};

}  // namespace web_view_detail

namespace {

using web_view_detail::HostBoundPage;
using web_view_detail::PageRequests;

// Memory of its own that process `pid` holds now (resident, not shared); -1 when unknown.
qint64 privateResidentBytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (pid <= 0 || !status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// How often the page's memory is looked at: often while it loads, when it grows fastest, and
// often enough afterwards that a page storing without end is caught well short of the host's
// own limit (such a page grew the host by about 100 MB a second).
constexpr int kWatchLoadingMs = 20;
constexpr int kWatchLoadedMs = 50;

// What a page asks of the device or the person (location, camera and microphone, the screen,
// notifications, files, protocol handlers, a client certificate, a user name and password for
// a server or a proxy) is refused without asking.
void refuseRequests(HostBoundPage* page) {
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
  // A null authenticator cancels the request.
  QObject::connect(page, &QWebEnginePage::authenticationRequired, page, [page](const QUrl&, QAuthenticator* auth) {
    page->refuseDialog();
    *auth = QAuthenticator();
  });
  QObject::connect(page, &QWebEnginePage::proxyAuthenticationRequired, page,
                   [page](const QUrl&, QAuthenticator* auth, const QString&) {
                     page->refuseDialog();
                     *auth = QAuthenticator();
                   });
}

// The engine asks the cookie filter about a page's storage (IndexedDB, caches, session storage,
// file systems) with the page's origin alone, and about cookies with the addresses of the
// document and of the request.
bool isOriginAlone(const QUrl& url) { return url.path().size() <= 1 && !url.hasQuery(); }

// A page held to its start runs its scripts with every way to the outside closed that can be
// closed with them running: windows, the clipboard, name look-ups ahead of links, link pings,
// the device's own addresses in peer connections; and without storage of its own, which the
// engine keeps in the host's memory. Its cookies stay (in memory, with the profile).
void holdToStart(QWebEngineSettings* settings, QWebEngineProfile* profile) {
  using S = QWebEngineSettings;
  for (const S::WebAttribute off :
       {S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard, S::JavascriptCanPaste, S::DnsPrefetchEnabled,
        S::HyperlinkAuditingEnabled, S::ScreenCaptureEnabled, S::AllowGeolocationOnInsecureOrigins,
        S::AllowWindowActivationFromJavaScript, S::PluginsEnabled, S::FullScreenSupportEnabled,
        S::NavigateOnDropEnabled, S::LocalContentCanAccessFileUrls, S::LocalStorageEnabled})
    settings->setAttribute(off, false);
  settings->setAttribute(S::WebRTCPublicInterfacesOnly, true);
  profile->cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest& request) {
    return !(isOriginAlone(request.firstPartyUrl) && isOriginAlone(request.origin));
  });
}

}  // namespace

WebView::WebView(const QUrl& url, QWidget* parent, Reach reach)
    : QWidget(parent),
      // Neither the profile nor the page is a child of this view: both outlive it until the
      // page's process has ended (WebPageTeardown).
      profile_((WebEngineFlags::applyBeforeEngineStarts(), new QWebEngineProfile)),
      requests_(new PageRequests(url, reach == Reach::StartOrigin, profile_)),
      page_(new HostBoundPage(url, reach == Reach::StartOrigin ? &WebView::isSameOrigin : &WebView::isNavigationAllowed,
                              profile_)),
      view_(new QWebEngineView(this)),
      memoryWatch_(new QTimer(this)),
      hostLeast_(privateResidentBytes(QCoreApplication::applicationPid())) {
  setObjectName(QStringLiteral("web_view"));
  // A profile without a storage name is off the record: memory only.
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  // Navigations are the page's to judge; every other request is judged by the profile's
  // filter, which lets a page held to its start reach only its own origin.
  profile_->setUrlRequestInterceptor(requests_);
  QWebEngineSettings* settings = page_->settings();
  // The page's scripts run, as the pages the back end renders need them; what they could reach
  // beside the filters is closed by the engine's switches (WebEngineFlags) and below.
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  if (reach == Reach::StartOrigin) holdToStart(settings, profile_);
  refuseRequests(page_);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  view_->setPage(page_);
  // The engine's menu offers to copy the page's links and to save the page.
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(page_, &QWebEnginePage::loadStarted, this, [this] {
    loading_ = true;
    memoryWatch_->setInterval(kWatchLoadingMs);
  });
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    loading_ = false;
    memoryWatch_->setInterval(kWatchLoadedMs);
    emit loadFinished(ok);
  });
  // A process that ends while the page is shown was killed or crashed: the page is gone.
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] { dropPage(Drop::ProcessEnded); });
  connect(memoryWatch_, &QTimer::timeout, this, &WebView::watchMemory);
  memoryWatch_->start(kWatchLoadingMs);
  page_->setUrl(url);
}

void WebView::watchMemory() {
  if (!page_) return;
  const qint64 host = privateResidentBytes(QCoreApplication::applicationPid());
  if (host >= 0 && (hostLeast_ < 0 || host < hostLeast_)) hostLeast_ = host;
  const bool pageOver = privateResidentBytes(page_->renderProcessPid()) > kMaxPageMemoryBytes;
  const bool hostOver = host >= 0 && host - hostLeast_ > kMaxHostGrowthBytes;
  if (pageOver || hostOver) dropPage(Drop::OverMemoryBound);
}

void WebView::dropPage(Drop reason) {
  if (!page_) return;
  memoryWatch_->stop();
  Log::write(reason == Drop::OverMemoryBound ? QStringLiteral("Web view: page dropped, over its memory bound")
                                             : QStringLiteral("Web view: page dropped, its process ended"));
  takeDown();
  delete view_;
  view_ = nullptr;
  drop_ = reason;
  const bool wasLoading = loading_;
  loading_ = false;
  if (wasLoading) emit loadFinished(false);
  emit dropped();
}

void WebView::takeDown() {
  page_->disconnect(this);
  refused_ = page_->refusedNavigations();
  dialogs_ = page_->refusedDialogs();
  requests_->close();
  blocked_ = requests_->blocked();
  WebPageTeardown::takeDown(page_, profile_);
  page_ = nullptr;
  requests_ = nullptr;
  profile_ = nullptr;
}

WebView::~WebView() {
  // The view goes after this, its page no longer its own.
  if (page_) takeDown();
}

QWebEnginePage* WebView::page() const { return page_; }

QUrl WebView::url() const { return page_ ? page_->url() : QUrl(); }

int WebView::refusedNavigations() const { return page_ ? page_->refusedNavigations() : refused_; }

int WebView::blockedRequests() const { return requests_ ? requests_->blocked() : blocked_; }

int WebView::refusedDialogs() const { return page_ ? page_->refusedDialogs() : dialogs_; }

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
