#pragma once

#include <QString>
#include <functional>

class QWidget;

// Self-closing message strip in a bottom sheet: translucent black, or red for errors.
// A toast is shown on the page of its context when the answer guard says (AnswerGuard::run):
// at once while the person is on it, once they are back on it while another page covers it;
// for a context that is null, destroyed or inside a page removed from the stack it shows
// nothing and its callback never runs. The callback also does not run when its context's page
// goes away while the toast is open.
class ToastHelper {
 public:
  ToastHelper() = delete;

  static void show(QWidget* context, const QString& message, bool error = false, int timeoutMs = 3000);
  static void showError(QWidget* context, const QString& message);
  static void showErrorWithCallback(QWidget* context, const QString& message, std::function<void()> callback,
                                    int timeoutMs = 2000);

  using Observer = std::function<void(const QString& message, bool error, int timeoutMs)>;
  // Test hook: told of every toast as it is shown on the page the person is on (also when there is
  // no page stack to show it on), with the message as shown (server texts are cut, see
  // ShownText). Empty: none.
  static void setObserver(Observer observer);

  static constexpr unsigned kErrorColour = 0xB2E10700;
  static constexpr unsigned kPlainColour = 0xB2000000;
};
