#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

// The module's page stack. Full-screen pages (named, built through the route factory, or
// unnamed) and modal routes (dialogs, bottom sheets) share one stack, so popping past a page
// also closes what lies above it. Covered pages are hidden, not destroyed; removed routes are
// deleted later, never while their own code runs. Page changes are instant.
class Navigator : public QWidget {
  Q_OBJECT
 public:
  enum class RouteKind { Page, Modal };
  using RouteFactory = std::function<QWidget*(const QString& name, const QVariant& arguments)>;
  using RouteId = quint64;  // 0: no route

  explicit Navigator(QWidget* parent = nullptr);
  ~Navigator() override;

  // The navigator enclosing `context` (walking its parents), else the root navigator.
  static Navigator* of(QWidget* context);
  static Navigator* root();
  static void setRoot(Navigator* navigator);

  void setRouteFactory(RouteFactory factory) { factory_ = std::move(factory); }

  RouteId pushNamed(const QString& name, const QVariant& arguments = {});
  RouteId push(QWidget* page);
  // Replaces the topmost full page; modal routes above it stay on top.
  RouteId pushReplacementNamed(const QString& name, const QVariant& arguments = {});
  RouteId pushReplacement(QWidget* page);
  // `overlay` covers the whole navigator (barrier and content).
  RouteId pushModal(QWidget* overlay);

  // Closes the top route; refuses (false) when only one route is left, an empty window being
  // worse than a page that stays.
  bool pop();
  // Closes routes from the top until a full page opened under `name` is on top; never closes
  // the bottom page, so an unknown name stops there.
  void popUntil(const QString& name);
  // Closes one route wherever it stands (a toast closing its own sheet). False when it is gone.
  bool removeRoute(RouteId id);

  // System back action: ignored while the loading overlay is shown; a route's back handler
  // may take it (returns true); otherwise the top route is closed and poppedByBack reports it.
  void back();
  void setBackHandler(RouteId id, std::function<bool()> handler);

  // Runs once when the route leaves the stack (closed or replaced).
  void addRemovalListener(RouteId id, std::function<void()> listener);

  bool containsRoute(RouteId id) const;
  // Whether `widget` is a route of this stack now (removed routes awaiting deletion are not).
  bool hasRoute(const QWidget* widget) const;
  RouteId routeIdOf(const QWidget* widget) const;
  // Name of a route of the stack: "" for unnamed pages, modal routes and routes not there.
  QString routeName(RouteId id) const;
  // Whether `widget` lies inside a route of this stack (not one removed and awaiting deletion).
  bool isInStack(const QWidget* widget) const;
  // Whether `widget` still belongs to a live screen: not destroyed, and not inside a removed
  // route of its navigator. Widgets outside any navigator count as live.
  static bool isLive(const QWidget* widget);
  // Whether `widget` belongs to the page the person is on: live, and inside the topmost full
  // page of its navigator (dialogs and sheets above that page do not count as leaving it).
  // What an answer does about it is AnswerGuard's decision (helpers/answer_guard.h).
  static bool isCurrent(const QWidget* widget);
  // Where the page of `widget` stands: shown (isCurrent), covered by another page but still in
  // the stack, or gone (destroyed, removed, never in it).
  enum class Standing { Shown, Covered, Gone };
  static Standing standing(const QWidget* widget);
  // The route of this stack that holds `widget` (the page itself, or the modal route it lies
  // in); nullptr when it lies in none.
  QWidget* routeWidgetOf(const QWidget* widget) const;
  // Names of the routes above the one that holds `widget`, bottom first ("" for unnamed pages
  // and modal routes); empty when it lies in none.
  QStringList routeNamesAbove(const QWidget* widget) const;

  // Whether `widget` lies inside the bottom route: the page opened first, below which a way back
  // finds nothing to return to.
  bool isFirstPage(const QWidget* widget) const;

  // The stack's history as serials, counted up as routes come in: now; when a route of that name
  // last came in (0: never); and the last change at which the route holding `widget` was shown,
  // the top page or a modal route above it (0: it is in no route of the stack).
  quint64 changeSerial() const { return changes_; }
  quint64 openedAt(const QString& name) const;
  quint64 shownAt(const QWidget* widget) const;

  int count() const { return static_cast<int>(routes_.size()); }
  QString topRouteName() const;
  QWidget* topWidget() const;
  // The full page shown now (below any modal routes).
  QWidget* currentPage() const;
  // Names of the stack, bottom first ("" for unnamed pages and modal routes).
  QStringList routeNames() const;

 signals:
  // action: "push", "replace" or "pop"; name: the route pushed, or the route removed
  // ("" for unnamed pages and modal routes).
  void routeChanged(const QString& action, const QString& name);
  // The system back action closed the top route ("" for unnamed pages and modal routes).
  void poppedByBack(const QString& name);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Route {
    RouteId id = 0;
    RouteKind kind = RouteKind::Page;
    QString name;
    QPointer<QWidget> widget;
    std::vector<std::function<void()>> removalListeners;
    std::function<bool()> backHandler;
    quint64 shownAt = 0;
  };

  RouteId insertRoute(size_t index, RouteKind kind, const QString& name, QWidget* widget);
  QWidget* build(const QString& name, const QVariant& arguments);
  int topPageIndex() const;
  void prune();
  // Takes the route out of the stack; its listeners run after the whole change (see finish).
  void detach(size_t index, std::vector<Route>& removed);
  void finish(std::vector<Route>& removed);
  void relayout();
  Route* find(RouteId id);

  RouteFactory factory_;
  std::vector<Route> routes_;
  RouteId nextId_ = 1;
  quint64 changes_ = 0;
  QHash<QString, quint64> openedAt_;
};
