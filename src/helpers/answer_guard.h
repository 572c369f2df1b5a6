#pragma once

#include <QPointer>
#include <functional>
#include <memory>

class Navigator;
class QWidget;

// The one way an asynchronous answer (a network answer, a timer, a host reply) acts for the page
// that asked: its navigation, toasts, dialogs and sheets, and the state changes the person sees
// (a busy flag cleared, a number chosen, results, an error line). For the page of `context`:
// - shown (on top; a toast, dialog or sheet over it counts as shown): `effect` runs now;
// - covered by another page but still in the stack (a pick list, the fee page, the contract):
//   `effect` runs once the person is back on it, on a turn of its own after the stack has
//   changed, once, and after every effect held for that page before it;
// - gone (destroyed, removed from the stack, never in one, or of a run the person has left: the
//   splash "/" that starts a new run of the module opened over it, the page still below that
//   splash or below what the next configuration put in its place, until the person is back on
//   it): `effect` never runs; `dropped` runs instead, at once or when the covered page goes.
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

// The page a request is sent for, taken as the request goes out. Its answer acts through the
// guard for that page, and is dropped once the module has closed since the request went out (the
// splash "/" opened after it), also where the person has brought that page back meanwhile: it
// answers a run they have left.
class AnswerFor {
 public:
  explicit AnswerFor(QWidget* context);
  // For a call whose busy flag is set: `clearBusy` runs exactly once, when the answer ends the call
  // (see endCall) or as soon as the module closes while the call is under way, so that a slow
  // answer of a run the person has left does not block the next run.
  AnswerFor(QWidget* context, std::function<void()> clearBusy);

  QWidget* context() const { return context_.data(); }

  // As AnswerGuard::run.
  void run(std::function<void()> effect, std::function<void()> dropped = {}) const;
  // The answer that ends the call: its busy flag is cleared on every path (the page shown, held
  // and then back on it, or gone), just before `effect` where that runs.
  void endCall(std::function<void()> effect) const;

 private:
  struct Busy;

  QPointer<QWidget> context_;
  QPointer<Navigator> navigator_;
  quint64 askedAt_ = 0;
  std::shared_ptr<Busy> busy_;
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
