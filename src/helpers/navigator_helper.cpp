#include "helpers/navigator_helper.h"

#include "platform/base/log.h"
#include "platform/navigator.h"

namespace {
QStringList& history() {
  static QStringList list;
  return list;
}

// The navigator that acts for `context`, or none when the person has left its page.
Navigator* navigatorFor(QWidget* context) {
  if (!Navigator::isCurrent(context)) {
    Log::write(QStringLiteral("Navigation for a page that is no longer shown is dropped"));
    return nullptr;
  }
  return Navigator::of(context);
}
}  // namespace

const QStringList& NavigatorHelper::routingHistory() { return history(); }
void NavigatorHelper::clearForTests() { history().clear(); }

void NavigatorHelper::addRoute(const QString& name) {
  history().append(name);
  Log::write(QStringLiteral("After addRoute"));
  printRoutingHistory();
}

void NavigatorHelper::printRoutingHistory() {
  Log::write(QStringLiteral("Routing history"));
  const QStringList& h = history();
  for (int i = 0; i < h.size(); ++i) Log::write(QString::number(i + 1) + QStringLiteral(". ") + h.at(i));
}

void NavigatorHelper::pushNamed(QWidget* context, const QString& name, const QVariant& arguments) {
  Navigator* nav = navigatorFor(context);
  if (!nav) return;
  addRoute(name);
  Log::write((arguments.isValid() ? QStringLiteral("Push to the next screen with Args: ")
                                  : QStringLiteral("Push to the next screen: ")) +
             name);
  nav->pushNamed(name, arguments);
}

void NavigatorHelper::pushReplacementNamed(QWidget* context, const QString& name, const QVariant& arguments) {
  Navigator* nav = navigatorFor(context);
  if (!nav) return;
  Log::write(QStringLiteral("Push replacement Named"));
  if (!history().isEmpty()) history().removeLast();
  addRoute(name);
  nav->pushReplacementNamed(name, arguments);
}

void NavigatorHelper::push(QWidget* context, QWidget* page) {
  if (Navigator* nav = navigatorFor(context))
    nav->push(page);
  else
    delete page;
}

void NavigatorHelper::pushReplacement(QWidget* context, QWidget* page) {
  if (Navigator* nav = navigatorFor(context))
    nav->pushReplacement(page);
  else
    delete page;
}

void NavigatorHelper::popUntil(QWidget* context, const QString& name) {
  Navigator* nav = navigatorFor(context);
  if (!nav) return;
  QStringList& h = history();
  while (!h.isEmpty() && h.last() != name) h.removeLast();
  Log::write(QStringLiteral("After popUntil"));
  printRoutingHistory();
  Log::write(QStringLiteral("Pop util: ") + name);
  nav->popUntil(name);
}

// Only named pages have entries in the history: closing a dialog, a sheet or an unnamed page
// (a toast above a screen, a confirm page) must not take the entry of the screen below.
bool NavigatorHelper::pop(QWidget* context) {
  Navigator* nav = navigatorFor(context);
  if (!nav) return false;
  const bool named = !nav->topRouteName().isEmpty();
  if (!nav->pop()) return false;  // refused on the last page
  if (named && !history().isEmpty()) history().removeLast();
  return true;
}

void NavigatorHelper::removePage(QWidget* page) {
  Navigator* nav = navigatorFor(page);
  if (!nav) return;
  for (QWidget* w = page; w; w = w->parentWidget())
    if (const Navigator::RouteId id = nav->routeIdOf(w)) {
      const bool named = !nav->routeName(id).isEmpty();
      if (nav->removeRoute(id) && named && !history().isEmpty()) history().removeLast();
      return;
    }
}

bool NavigatorHelper::contains(const QString& name) { return history().contains(name); }

void NavigatorHelper::followBackAction(Navigator* navigator) {
  QObject::connect(navigator, &Navigator::poppedByBack, navigator, [](const QString& name) {
    if (name.isEmpty()) return;  // dialogs, sheets and unnamed pages have no entry
    QStringList& h = history();
    const qsizetype at = h.lastIndexOf(name);
    if (at >= 0) h.removeAt(at);
  });
}

void NavigatorHelper::pushNamedWithCallback(QWidget* context, std::function<void()> callback) {
  Navigator* nav = navigatorFor(context);
  if (!nav) return;
  const QString name = QStringLiteral("/step_four_point_one");
  addRoute(name);
  const Navigator::RouteId id = nav->pushNamed(name, QVariant(QString()));
  if (callback) nav->addRemovalListener(id, std::move(callback));
}
