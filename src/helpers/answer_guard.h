#pragma once

#include <QPointer>
#include <functional>

class QWidget;

// The one way an asynchronous answer (a network answer, a timer, a host reply) acts for the page
// that asked: its navigation, toasts, dialogs and sheets, and the state changes the person sees
// (a busy flag cleared, a number chosen, results, an error line). For the page of `context`:
// - shown (on top; a toast, dialog or sheet over it counts as shown): `effect` runs now;
// - covered by another page but still in the stack (a pick list, the fee page, the contract):
//   `effect` runs once the person is back on it, on a turn of its own after the stack has
//   changed, once, and after every effect held for that page before it;
// - gone (destroyed, removed from the stack, never in one, or under the splash "/", which
//   starts a new run of the module): `effect` never runs; `dropped` runs instead, at once or
//   when the covered page goes.
// A widget outside any page stack counts as shown. `dropped` is for what must not wait for a
// page that will not come back, such as a shared busy flag; while an effect is held its busy
// flag stays set, so that the person cannot send the same request again.
//
// Screens and state objects run their effects through here and do not test the page stack
// themselves. Whether a camera or face check runs while its page is covered is another matter.
class AnswerGuard {
 public:
  AnswerGuard() = delete;

  static void run(QWidget* context, std::function<void()> effect, std::function<void()> dropped = {});
  // Effects held now for the page of `context` (tests and logs).
  static int heldFor(QWidget* context);
};

// A page's showing of shared state that answers change (the loading veil), through the guard:
// `show` reads the state as it is when it runs, so while the page is covered one run waits for
// the person's return however often it is asked for. A member of the page it shows.
class GuardedShow {
 public:
  GuardedShow(QWidget* page, std::function<void()> show) : page_(page), show_(std::move(show)) {}
  void request();

 private:
  QPointer<QWidget> page_;
  std::function<void()> show_;
  bool held_ = false;
};
