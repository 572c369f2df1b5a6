/*
 * Keeps a stack of pages and modal layers as child widgets and decides which of them are visible.
 * A change first prunes entries whose widget has died, then alters the vector through insertRoute
 * or detach; relayout shows the topmost full page with what lies above it and hides the rest.
 * After that routeChanged goes out, and for removals finish runs the listeners last, so that both
 * see a settled stack. Lookups consult the stack and not just the parent chain, because a detached
 * widget remains a child until the event loop deletes it.
 */
#include "platform/navigator.h"

#include <QLabel>
#include <QResizeEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "helpers/shown_text.h"
#include "platform/loading_overlay.h"

namespace {
// The QPointer turns null by itself when the root navigator is destroyed, so root() gives nullptr
// then and not a dangling pointer.
QPointer<Navigator>& rootSlot() {
  static QPointer<Navigator> root;
  return root;
}
}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("navigator"));
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // With this context Escape works while the focus is on the navigator or on a widget inside it,
  // and leaves other parts of the window alone.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &Navigator::back);
}

Navigator::~Navigator() {
  // Listeners of routes that go down with the navigator are not run: their screens are gone too.
  routes_.clear();
}

Navigator* Navigator::of(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget())
    if (auto* nav = qobject_cast<Navigator*>(w)) return nav;
  return root();
}

Navigator* Navigator::root() { return rootSlot().data(); }
void Navigator::setRoot(Navigator* navigator) { rootSlot() = navigator; }

// The result is never null: a factory that returns nullptr for a name leads to the same
// placeholder page as having no factory, so the push methods can insert it unchecked.
QWidget* Navigator::build(const QString& name, const QVariant& arguments) {
  QWidget* page = factory_ ? factory_(name, arguments) : nullptr;
  if (!page) {
    // Without a factory every name is unknown; the page says so rather than leaving a gap.
    page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(page);
    ShownText::setPlain(label, QStringLiteral("No route defined for ") + name);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  return page;
}

// Puts the widget at `index`, moving the routes from there on up by one; `index` may equal the
// stack size, which means on top. The navigator becomes the widget's parent and thereby its owner.
Navigator::RouteId Navigator::insertRoute(size_t index, RouteKind kind, const QString& name, QWidget* widget) {
  Route r;
  r.id = nextId_++;
  r.kind = kind;
  r.name = name;
  r.widget = widget;
  // The counter goes up before relayout runs, so the new route is stamped with its own change.
  // Unnamed pages and modal routes share the entry under the empty name.
  openedAt_.insert(name, ++changes_);
  widget->setParent(this);
  widget->setGeometry(rect());
  routes_.insert(routes_.begin() + static_cast<std::ptrdiff_t>(index), std::move(r));
  // setParent leaves a widget hidden, so the new route appears only through the show() in
  // relayout.
  relayout();
  return routes_[index].id;
}

Navigator::RouteId Navigator::pushNamed(const QString& name, const QVariant& arguments) {
  prune();
  QWidget* page = build(name, arguments);
  const RouteId id = insertRoute(routes_.size(), RouteKind::Page, name, page);
  emit routeChanged(QStringLiteral("push"), name);
  return id;
}

Navigator::RouteId Navigator::push(QWidget* page) {
  prune();
  const RouteId id = insertRoute(routes_.size(), RouteKind::Page, QString(), page);
  emit routeChanged(QStringLiteral("push"), QString());
  return id;
}

Navigator::RouteId Navigator::pushModal(QWidget* overlay) {
  prune();
  const RouteId id = insertRoute(routes_.size(), RouteKind::Modal, QString(), overlay);
  emit routeChanged(QStringLiteral("push"), QString());
  return id;
}

// The new page takes the exact position of the old one. With [A, B, sheet] the top page index is
// 1: detaching B gives [A, sheet], and inserting C at 1 gives [A, C, sheet].
Navigator::RouteId Navigator::pushReplacementNamed(const QString& name, const QVariant& arguments) {
  prune();
  QWidget* page = build(name, arguments);
  std::vector<Route> removed;
  const int top = topPageIndex();
  // Without a full page in the stack nothing is replaced and the new page goes on top.
  size_t at = routes_.size();
  if (top >= 0) {
    at = static_cast<size_t>(top);
    detach(at, removed);
  }
  const RouteId id = insertRoute(at, RouteKind::Page, name, page);
  emit routeChanged(QStringLiteral("replace"), name);
  finish(removed);
  return id;
}

Navigator::RouteId Navigator::pushReplacement(QWidget* page) {
  prune();
  std::vector<Route> removed;
  const int top = topPageIndex();
  size_t at = routes_.size();
  if (top >= 0) {
    at = static_cast<size_t>(top);
    detach(at, removed);
  }
  const RouteId id = insertRoute(at, RouteKind::Page, QString(), page);
  emit routeChanged(QStringLiteral("replace"), QString());
  finish(removed);
  return id;
}

bool Navigator::pop() {
  prune();
  if (routes_.size() <= 1) return false;
  std::vector<Route> removed;
  // The name is copied first because detach moves the route out of the vector.
  const QString name = routes_.back().name;
  detach(routes_.size() - 1, removed);
  relayout();
  emit routeChanged(QStringLiteral("pop"), name);
  finish(removed);
  return true;
}

// With [home, list, sheet, detail] and the name "list", detail and sheet are taken off and list
// stays. The signals then report "detail" and "" in that order.
void Navigator::popUntil(const QString& name) {
  prune();
  std::vector<Route> removed;
  QStringList names;
  while (routes_.size() > 1) {
    const Route& top = routes_.back();
    if (top.kind == RouteKind::Page && top.name == name) break;
    // `top` refers into the vector and is no longer valid after detach, so its name must be saved
    // before.
    names.append(top.name);
    detach(routes_.size() - 1, removed);
  }
  relayout();
  // The signals wait until the loop and relayout are done, so slots do not meet a half-emptied
  // stack.
  for (const QString& n : names) emit routeChanged(QStringLiteral("pop"), n);
  finish(removed);
}

bool Navigator::removeRoute(RouteId id) {
  prune();
  for (size_t i = 0; i < routes_.size(); ++i) {
    if (routes_[i].id != id) continue;
    // The last route stays, as with pop.
    if (routes_.size() <= 1) return false;
    std::vector<Route> removed;
    const QString name = routes_[i].name;
    detach(i, removed);
    relayout();
    emit routeChanged(QStringLiteral("pop"), name);
    finish(removed);
    return true;
  }
  return false;
}

void Navigator::back() {
  if (LoadingOverlay::isShown()) return;
  prune();
  if (routes_.empty()) return;
  // The handler is copied out of the route, since it may remove that very route and would
  // otherwise destroy the function while it runs.
  if (auto handler = routes_.back().backHandler) {
    if (handler()) return;
  }
  // A handler that declined may still have changed the stack or deleted a widget, so the top is
  // looked up afresh.
  prune();
  if (routes_.empty()) return;
  const QString name = routes_.back().name;
  // pop refuses to close the last route, and then poppedByBack is not emitted.
  if (pop()) emit poppedByBack(name);
}

void Navigator::setBackHandler(RouteId id, std::function<bool()> handler) {
  if (Route* r = find(id)) r->backHandler = std::move(handler);
}

void Navigator::addRemovalListener(RouteId id, std::function<void()> listener) {
  if (Route* r = find(id)) r->removalListeners.push_back(std::move(listener));
}

bool Navigator::containsRoute(RouteId id) const {
  for (const Route& r : routes_)
    if (r.id == id && r.widget) return true;
  return false;
}

// Ids start at 1, which leaves 0 free to mean that no route was found.
bool Navigator::hasRoute(const QWidget* widget) const { return widget && routeIdOf(widget) != 0; }

Navigator::RouteId Navigator::routeIdOf(const QWidget* widget) const {
  for (const Route& r : routes_)
    if (r.widget && r.widget.data() == widget) return r.id;
  return 0;
}

QString Navigator::routeName(RouteId id) const {
  for (const Route& r : routes_)
    if (r.id == id && r.widget) return r.name;
  return QString();
}

// Climbs to the direct child of this navigator that holds `widget`, then checks that child against
// the stack. A page already detached still passes the climb but fails the check.
bool Navigator::isInStack(const QWidget* widget) const {
  const QWidget* w = widget;
  while (w && w->parentWidget() != this) w = w->parentWidget();
  return w && hasRoute(w);
}

bool Navigator::isFirstPage(const QWidget* widget) const {
  const QWidget* w = widget;
  while (w && w->parentWidget() != this) w = w->parentWidget();
  // The first entry with a living widget decides; entries whose widget has died are skipped
  // because const methods cannot prune.
  for (const Route& r : routes_)
    if (r.widget) return w && r.widget.data() == w;
  return false;
}

// The nearest enclosing navigator decides. The search starts at the parent, so a navigator passed
// in is itself judged by the one around it.
bool Navigator::isLive(const QWidget* widget) {
  if (!widget) return false;
  for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
    if (auto* nav = qobject_cast<const Navigator*>(w)) return nav->isInStack(widget);
  return true;
}

bool Navigator::isCurrent(const QWidget* widget) {
  if (!widget) return false;
  const QWidget* child = widget;
  // `child` trails one step behind `w`, so when `w` is the navigator, `child` is its direct child
  // and can be compared with the route widgets.
  for (const QWidget* w = widget->parentWidget(); w; child = w, w = w->parentWidget()) {
    if (auto* nav = qobject_cast<const Navigator*>(w)) {
      // The top full page and the modal routes above it are what the person sees.
      const int top = nav->topPageIndex();
      for (int i = static_cast<int>(nav->routes_.size()) - 1; i >= 0 && i >= top; --i)
        if (nav->routes_[static_cast<size_t>(i)].widget == child) return true;
      return false;
    }
  }
  return true;
}

Navigator::Standing Navigator::standing(const QWidget* widget) {
  if (isCurrent(widget)) return Standing::Shown;
  return isLive(widget) ? Standing::Covered : Standing::Gone;
}

QWidget* Navigator::routeWidgetOf(const QWidget* widget) const {
  const QWidget* w = widget;
  while (w && w->parentWidget() != this) w = w->parentWidget();
  return w && hasRoute(w) ? const_cast<QWidget*>(w) : nullptr;
}

QStringList Navigator::routeNamesAbove(const QWidget* widget) const {
  const QWidget* route = routeWidgetOf(widget);
  QStringList names;
  bool above = false;
  // `above` is set after the name is appended, so the route holding `widget` is not listed itself.
  // If there is no such route, it stays false and the list is empty.
  for (const Route& r : routes_) {
    if (!r.widget) continue;
    if (above) names.append(r.name);
    above = above || r.widget.data() == route;
  }
  return names;
}

quint64 Navigator::openedAt(const QString& name) const { return openedAt_.value(name, 0); }

quint64 Navigator::shownAt(const QWidget* widget) const {
  const QWidget* route = routeWidgetOf(widget);
  // The test for a null `route` matters: an entry whose widget has died also holds null and would
  // otherwise match.
  for (const Route& r : routes_)
    if (route && r.widget.data() == route) return r.shownAt;
  return 0;
}

QString Navigator::topRouteName() const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
    if (it->widget) return it->name;
  return QString();
}

QWidget* Navigator::topWidget() const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it)
    if (it->widget) return it->widget.data();
  return nullptr;
}

QWidget* Navigator::currentPage() const {
  const int i = topPageIndex();
  return i >= 0 ? routes_[static_cast<size_t>(i)].widget.data() : nullptr;
}

QStringList Navigator::routeNames() const {
  QStringList names;
  for (const Route& r : routes_)
    if (r.widget) names.append(r.name);
  return names;
}

void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Route& r : routes_)
    if (r.widget) r.widget->setGeometry(rect());
}

int Navigator::topPageIndex() const {
  for (int i = static_cast<int>(routes_.size()) - 1; i >= 0; --i)
    if (routes_[static_cast<size_t>(i)].kind == RouteKind::Page && routes_[static_cast<size_t>(i)].widget) return i;
  return -1;
}

void Navigator::prune() {
  // A route whose widget was deleted behind the navigator's back is simply gone.
  std::erase_if(routes_, [](const Route& r) { return r.widget.isNull(); });
}

// Routes above `index` move down by one, so indexes computed earlier for them no longer hold.
// Hiding takes the widget off the screen at once, while its deletion waits for the event loop.
void Navigator::detach(size_t index, std::vector<Route>& removed) {
  Route r = std::move(routes_[index]);
  routes_.erase(routes_.begin() + static_cast<std::ptrdiff_t>(index));
  if (r.widget) {
    r.widget->hide();
    r.widget->deleteLater();
  }
  removed.push_back(std::move(r));
}

void Navigator::finish(std::vector<Route>& removed) {
  // Listeners may change the stack again; they run once the change above is complete.
  std::vector<Route> done = std::move(removed);
  for (Route& r : done)
    for (auto& listener : r.removalListeners)
      if (listener) listener();
}

// Without a full page `top` is -1 and all the modal routes are shown. Raising from the bottom up
// makes the drawing order match the stack order.
void Navigator::relayout() {
  const int top = topPageIndex();
  for (int i = 0; i < static_cast<int>(routes_.size()); ++i) {
    QWidget* w = routes_[static_cast<size_t>(i)].widget.data();
    if (!w) continue;
    if (i < top) {
      w->hide();
    } else {
      // Pushing A and then B stamps A with 1 and B with 2. Popping B does not raise the counter,
      // but uncovers A and stamps it with 2.
      routes_[static_cast<size_t>(i)].shownAt = changes_;
      w->setGeometry(rect());
      w->show();
      w->raise();
    }
  }
}

// The pointer refers into the vector and holds only until a route is inserted or removed.
Navigator::Route* Navigator::find(RouteId id) {
  for (Route& r : routes_)
    if (r.id == id) return &r;
  return nullptr;
}
