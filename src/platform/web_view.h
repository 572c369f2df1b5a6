#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QTimer;
class QWebEngineView;

// An embedded web page at one address, its scripts running. It stays on the host it started
// on: the page cannot move itself, or be moved by a link, to another host or port or a non-web
// scheme (a page may carry a login token). A page held to its start makes no request at all
// beyond the scheme, host and port it started on: no picture, frame, fetch, beacon, WebSocket
// (also of a dedicated worker) or other request reaches another origin, so neither does its
// address as referrer; it starts no service worker, opens no window and gets no clipboard.
// Shared workers, WebTransport and peer connections over UDP are off for every page of the
// process (WebEngineFlags). What no switch closes: a peer connection over TCP, to a relay or a
// peer of the page's choosing. No page gets the device's location, camera, microphone, screen,
// notifications or files. It keeps nothing on disk (no cache, no cookies after it closes) and
// writes neither its address nor the page's console messages to the log.
//
// A page is bounded in memory: the web engine's process of the page may hold at most
// kMaxPageMemoryBytes of its own; past that (a document without end, a page that grows without
// end) the page is stopped and dropped, its process with it, and droppedOverMemoryBound says so.
// The bound is on memory, not on the document's bytes: the engine spends about 25 times a
// document's size on it, and it is read from the process itself (Linux /proc), where no byte
// count of the engine's load is given.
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

  // The most memory of its own the page's process may hold.
  static constexpr qint64 kMaxPageMemoryBytes = 96LL * 1024 * 1024;

  // None once the page was dropped.
  QWebEngineView* view() const { return view_; }
  QWebEnginePage* page() const;
  QUrl url() const;
  bool isDroppedOverMemoryBound() const { return dropped_; }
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
  // The page went past its memory bound and is gone; nothing is shown in its place.
  void droppedOverMemoryBound();

 private:
  void watchMemory();
  void dropPage();

  QWebEngineProfile* profile_;
  QWebEngineView* view_;
  bool loading_ = true;
  bool dropped_ = false;
  QTimer* memoryWatch_;
  int refused_ = 0;
  int blocked_ = 0;
};
