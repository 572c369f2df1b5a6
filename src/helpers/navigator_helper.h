#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Navigator;
class QWidget;

// Route changes of the named screens, mirrored in the module's routing history.
// Arguments: an invalid QVariant means "no route arguments".
//
// Every operation that takes a context acts on behalf of the page of that context, when the
// answer guard says (AnswerGuard::run): at once while the person is on it (the page on top,
// dialogs and sheets over it included), once they are back on it while another page covers it,
// and never once it has gone; until then neither the page stack nor the history changes.
class NavigatorHelper {
 public:
  NavigatorHelper() = delete;

  static void addRoute(const QString& name);
  static void printRoutingHistory();
  static void pushNamed(QWidget* context, const QString& name, const QVariant& arguments = {});
  static void pushReplacementNamed(QWidget* context, const QString& name, const QVariant& arguments = {});
  static void popUntil(QWidget* context, const QString& name);
  // Closes the top route; drops the last routing-history entry only when that route is a named
  // page (dialogs, sheets and unnamed pages have no entry of their own). False when nothing was
  // closed now: the navigator keeps its only route, or the page of `context` is not shown.
  static bool pop(QWidget* context);
  // Closes the page of `page` wherever it stands (modal routes above it, such as a toast, stay)
  // and drops the last routing-history entry when that page is a named one, as pop does.
  static void removePage(QWidget* page);
  // An unnamed page (a confirm page, a capture step) over the page of `context`, or in its
  // place; the routing history stays as it is. A page for a page that has gone is deleted.
  static void push(QWidget* context, QWidget* page);
  static void pushReplacement(QWidget* context, QWidget* page);
  static bool contains(const QString& name);
  // Keeps the history in step with `navigator`'s system back action: a named page it closes
  // takes its entry along, so that a later back action does not aim at a page that is gone.
  static void followBackAction(Navigator* navigator);
  // Opens "/step_four_point_one" with the argument ""; `callback` runs once when that page
  // leaves the page stack (closed or replaced).
  static void pushNamedWithCallback(QWidget* context, std::function<void()> callback);

  static const QStringList& routingHistory();
  // Tests only: a fresh process has an empty history.
  static void clearForTests();
};
