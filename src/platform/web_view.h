#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// An embedded web page at one address, with scripts on. It stays on the host it started
// on: the page cannot move itself, or be moved by a link, to another host or a non-web
// scheme (a page may carry a login token, and scripts run in it). It keeps nothing on disk
// (no cache, no cookies after it closes) and writes neither its address nor the page's
// console messages to the log.
class WebView : public QWidget {
  Q_OBJECT
 public:
  explicit WebView(const QUrl& url, QWidget* parent = nullptr);
  ~WebView() override;

  QWebEngineView* view() const { return view_; }
  QWebEnginePage* page() const;
  QUrl url() const;
  bool isLoading() const { return loading_; }
  int refusedNavigations() const { return refused_; }

  // Whether a page that started at `start` may show `target` in its main frame: the same
  // host, over the same scheme or https.
  static bool isNavigationAllowed(const QUrl& start, const QUrl& target);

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
};
