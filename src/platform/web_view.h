#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// An embedded web page at one address. It stays on the host it started on: the page cannot
// move itself, or be moved by a link, to another host or port or a non-web scheme (a page may
// carry a login token). A page held to its start makes no request at all beyond the scheme,
// host and port it started on: no picture, frame or other request reaches another origin, so
// neither does its address as referrer; and it runs none of its scripts, since a script has
// ways to another origin that pass no request filter (workers' WebSockets, peer connections,
// WebTransport). An outside page runs its scripts. It keeps nothing on disk (no cache, no
// cookies after it closes) and writes neither its address nor the page's console messages to
// the log.
class WebView : public QWidget {
  Q_OBJECT
 public:
  // What the page may reach besides its own pages.
  enum class Reach {
    StartOrigin,  // nothing beyond its start: for a page whose address carries a token
    Anywhere,     // pictures, scripts and frames of other sites too (an outside page)
  };

  explicit WebView(const QUrl& url, QWidget* parent = nullptr, Reach reach = Reach::StartOrigin);
  ~WebView() override;

  QWebEngineView* view() const { return view_; }
  QWebEnginePage* page() const;
  QUrl url() const;
  bool isLoading() const { return loading_; }
  int refusedNavigations() const { return refused_; }
  // Requests of the page that went beyond its reach and were never sent.
  int blockedRequests() const { return blocked_; }

  // Whether a page that started at `start` may show `target` in its main frame: the same
  // host and port, over the same scheme or https.
  static bool isNavigationAllowed(const QUrl& start, const QUrl& target);
  // Whether `target` is of the origin of `start`: web scheme, host and port alike (a port
  // written as the scheme's default is the default).
  static bool isSameOrigin(const QUrl& start, const QUrl& target);

  // A picture of `widget` with the web pages inside it drawn in: their surfaces are not part
  // of a plain grab.
  static QPixmap grabWithPages(QWidget* widget);

 signals:
  // Once per load of the main frame; `ok` false when it failed (no connection, refused...).
  void loadFinished(bool ok);

 private:
  QWebEngineProfile* profile_;
  QWebEngineView* view_;
  bool loading_ = true;
  int refused_ = 0;
  int blocked_ = 0;
};
