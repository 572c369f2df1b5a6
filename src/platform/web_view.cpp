#include "platform/web_view.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/base/log.h"

namespace {

class HostBoundPage : public QWebEnginePage {
 public:
  HostBoundPage(const QUrl& start, QWebEngineProfile* profile, std::function<void()> onRefused, QObject* parent)
      : QWebEnginePage(profile, parent), start_(start), onRefused_(std::move(onRefused)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || WebView::isNavigationAllowed(start_, url)) return true;
    // The host only: the address may carry a token.
    Log::write(QStringLiteral("Web view: navigation to another host refused (") + url.host() + QLatin1Char(')'));
    onRefused_();
    return false;
  }
  // Console lines may quote the page address.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  QUrl start_;
  std::function<void()> onRefused_;
};

}  // namespace

WebView::WebView(const QUrl& url, QWidget* parent)
    : QWidget(parent), profile_(new QWebEngineProfile(this)), view_(new QWebEngineView(this)) {
  setObjectName(QStringLiteral("web_view"));
  // A profile without a storage name is off the record: memory only.
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  auto* page = new HostBoundPage(url, profile_, [this] { ++refused_; }, view_);
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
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
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  if (scheme != start.scheme() && scheme != QLatin1String("https")) return false;
  return !target.host().isEmpty() && target.host().compare(start.host(), Qt::CaseInsensitive) == 0;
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
