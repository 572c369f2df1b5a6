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
// Every operation that takes a context acts on behalf of the page of that context, and only
// while the person is on it (Navigator::isCurrent: the page on top, dialogs and sheets over it
// included); asked for a page that is not shown, it changes neither the page stack nor the
// history. When an answer, a timer or a host reply navigates (now, on the person's return to a
// covered page, or never once the page is gone) is AnswerGuard's decision: such navigation
// runs through AnswerGuard::run.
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
  // closed: the navigator keeps its only route.
  static bool pop(QWidget* context);
  // Closes the page of `page` wherever it stands (modal routes above it, such as a toast, stay)
  // and drops the last routing-history entry when that page is a named one, as pop does.
  static void removePage(QWidget* page);
  // An unnamed page (a confirm page, a capture step) over the page of `context`, or in its
  // place; the routing history stays as it is. A page that cannot go on the stack is deleted.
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
