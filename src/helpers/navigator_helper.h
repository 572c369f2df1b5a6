#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Navigator;
class QWidget;

// Route changes of the named screens, mirrored in the module's routing history.
// Arguments: an invalid QVariant means "no route arguments".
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
