#include "helpers/navigator_helper.h"

#include <QPointer>
#include <memory>

#include "helpers/answer_guard.h"
#include "platform/base/log.h"
#include "platform/navigator.h"

namespace {
QStringList& history() {
  static QStringList list;
  return list;
}

// A route change speaks for the page of `context`, under the rule of every answer's effects
// (AnswerGuard): now while the person is on that page, once they are back on it while another
// page covers it, never once it has gone (`dropped` then runs instead).
void forPage(QWidget* context, std::function<void(Navigator*)> change, std::function<void()> dropped = {}) {
  QPointer<QWidget> page(context);
  AnswerGuard::run(
      context,
      [page, change = std::move(change)] {
        if (Navigator* nav = page ? Navigator::of(page) : nullptr) change(nav);
      },
      [dropped = std::move(dropped)] {
        Log::write(QStringLiteral("Navigation for a page that is no longer shown is dropped"));
        if (dropped) dropped();
      });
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
  forPage(context, [name, arguments](Navigator* nav) {
    addRoute(name);
    Log::write((arguments.isValid() ? QStringLiteral("Push to the next screen with Args: ")
                                    : QStringLiteral("Push to the next screen: ")) +
               name);
    nav->pushNamed(name, arguments);
  });
}

void NavigatorHelper::pushReplacementNamed(QWidget* context, const QString& name, const QVariant& arguments) {
  forPage(context, [name, arguments](Navigator* nav) {
    Log::write(QStringLiteral("Push replacement Named"));
    if (!history().isEmpty()) history().removeLast();
    addRoute(name);
    nav->pushReplacementNamed(name, arguments);
  });
}

void NavigatorHelper::push(QWidget* context, QWidget* page) {
  QPointer<QWidget> pushed(page);
  forPage(
      context, [pushed](Navigator* nav) {
        if (pushed) nav->push(pushed);
      },
      [pushed] { delete pushed.data(); });
}

void NavigatorHelper::pushReplacement(QWidget* context, QWidget* page) {
  QPointer<QWidget> pushed(page);
  forPage(
      context, [pushed](Navigator* nav) {
        if (pushed) nav->pushReplacement(pushed);
      },
      [pushed] { delete pushed.data(); });
}

void NavigatorHelper::popUntil(QWidget* context, const QString& name) {
  forPage(context, [name](Navigator* nav) {
    QStringList& h = history();
    while (!h.isEmpty() && h.last() != name) h.removeLast();
    Log::write(QStringLiteral("After popUntil"));
    printRoutingHistory();
    Log::write(QStringLiteral("Pop util: ") + name);
    nav->popUntil(name);
  });
}

// Only named pages have entries in the history: closing a dialog, a sheet or an unnamed page
// (a toast above a screen, a confirm page) must not take the entry of the screen below.
bool NavigatorHelper::pop(QWidget* context) {
  auto closed = std::make_shared<bool>(false);
  forPage(context, [closed](Navigator* nav) {
    const bool named = !nav->topRouteName().isEmpty();
    if (!nav->pop()) return;  // refused on the last page
    if (named && !history().isEmpty()) history().removeLast();
    *closed = true;
  });
  return *closed;
}

void NavigatorHelper::removePage(QWidget* page) {
  QPointer<QWidget> removed(page);
  forPage(page, [removed](Navigator* nav) {
    for (QWidget* w = removed.data(); w; w = w->parentWidget())
      if (const Navigator::RouteId id = nav->routeIdOf(w)) {
        const bool named = !nav->routeName(id).isEmpty();
        if (nav->removeRoute(id) && named && !history().isEmpty()) history().removeLast();
        return;
      }
  });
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
  forPage(context, [callback = std::move(callback)](Navigator* nav) {
    const QString name = QStringLiteral("/step_four_point_one");
    addRoute(name);
    const Navigator::RouteId id = nav->pushNamed(name, QVariant(QString()));
    if (callback) nav->addRemovalListener(id, callback);
  });
}
