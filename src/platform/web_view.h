#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QTimer;
class QWebEngineView;

namespace web_view_detail {
class HostBoundPage;
class PageRequests;
}  // namespace web_view_detail

// An embedded web page at one address, its scripts running. It stays on the host it started
// on: the page cannot move itself, or be moved by a link, to another host or port or a non-web
// scheme (a page may carry a login token). A page held to its start makes no request at all
// beyond the scheme, host and port it started on: no picture, frame, fetch, beacon, WebSocket
// (also of a dedicated worker) or other request reaches another origin, so neither does its
// address as referrer; it starts no service worker, opens no window and gets no clipboard.
// That holds for as long as anything of the page runs, also while it is hidden and taken down
// (WebPageTeardown). Shared workers, WebTransport and peer connections over UDP are off for
// every page of the process (WebEngineFlags). What no switch closes: a peer connection over
// TCP, to a relay or a peer of the page's choosing. No page gets the device's location, camera,
// microphone, screen, notifications or files, nor any dialog: alert, confirm, prompt, the
// question before leaving, a file chooser and a request for a user name and password are all
// refused without a word (the engine's own windows would open over the module and a page could
// put any text before the person there). It keeps nothing on disk (no cache, no cookies after it
// closes) and writes neither its address nor the page's console messages to the log. A page held
// to its start has no storage of its own (local and session storage, IndexedDB, caches, file
// systems): the contract needs none, and the engine keeps them in the host's own memory.
//
// A page is bounded in memory: the web engine's process of the page may hold at most
// kMaxPageMemoryBytes of its own, and the host may grow by at most kMaxHostGrowthBytes while
// the page is shown (the engine keeps what a page makes it store, Blobs and a worker's
// IndexedDB records among them, in the host's own process); past either (a document without
// end, a page that grows or stores without end) the page is dropped, its process with it. So is
// a page whose process ends on its own (killed by the system, crashed). `dropped` says so. The
// bounds are on memory, not on the document's bytes: the engine spends about 25 times a
// document's size on it, and both are read from the processes themselves (Linux /proc), where
// no byte count of the engine's load is given.
class WebView : public QWidget {
  Q_OBJECT
 public:
  // What the page may reach besides its own pages.
  enum class Reach {
    StartOrigin,  // nothing beyond its start: for a page whose address carries a token
    Anywhere,     // pictures, scripts and frames of other sites too (an outside page)
  };
  // Why the page is gone while its view stays.
  enum class Drop { None, OverMemoryBound, ProcessEnded };

  explicit WebView(const QUrl& url, QWidget* parent = nullptr, Reach reach = Reach::StartOrigin);
  ~WebView() override;

  // The most memory of its own the page's process may hold.
  static constexpr qint64 kMaxPageMemoryBytes = 96LL * 1024 * 1024;
  // How much the host's own memory may grow while the page is shown, over the least it held.
  static constexpr qint64 kMaxHostGrowthBytes = 48LL * 1024 * 1024;

  // None once the page was dropped.
  QWebEngineView* view() const { return view_; }
  QWebEnginePage* page() const;
  QUrl url() const;
  Drop dropReason() const { return drop_; }
  bool isDroppedOverMemoryBound() const { return drop_ == Drop::OverMemoryBound; }
  bool isLoading() const { return loading_; }
  int refusedNavigations() const;
  // Requests of the page that went beyond its reach and were never sent.
  int blockedRequests() const;
  // Dialogs the page asked for, none of which was shown.
  int refusedDialogs() const;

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
  // The page is gone (dropReason says why); nothing is shown in its place.
  void dropped();

 private:
  void watchMemory();
  void dropPage(Drop reason);
  void takeDown();

  QWebEngineProfile* profile_;
  web_view_detail::PageRequests* requests_;
  web_view_detail::HostBoundPage* page_;
  QWebEngineView* view_;
  QTimer* memoryWatch_;
  bool loading_ = true;
  Drop drop_ = Drop::None;
  // The least the host held while the page was shown; -1 when unknown.
  qint64 hostLeast_ = -1;
  // The page's counts as they were when it was taken down.
  int refused_ = 0;
  int blocked_ = 0;
  int dialogs_ = 0;
};
