#include "helpers/answer_guard.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <utility>
#include <vector>

#include "platform/base/log.h"
#include "platform/navigator.h"

namespace {

const QString kSplash = QStringLiteral("/");

// The page stack `widget` lies in; none outside any.
const Navigator* navigatorOf(const QWidget* widget) {
  for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* navigator = qobject_cast<const Navigator*>(w)) return navigator;
  return nullptr;
}

// Where the page of `widget` stands for its answers. A page the splash opened over since it was
// last shown belongs to a run the person has left (the module closed over it, and the next
// configuration put its first screen in the splash's place): gone.
Navigator::Standing standingOf(const QWidget* widget) {
  const Navigator::Standing standing = Navigator::standing(widget);
  if (standing != Navigator::Standing::Covered) return standing;
  const Navigator* navigator = navigatorOf(widget);
  if (navigator && navigator->openedAt(kSplash) > navigator->shownAt(widget)) return Navigator::Standing::Gone;
  return standing;
}

struct Held {
  std::function<void()> effect;
  std::function<void()> dropped;
};

// The effects held for one covered page, in the order they came. Owned by the page's navigator,
// not by the page: when the page goes, its effects are dropped, not lost unseen.
class HeldEffects : public QObject {
 public:
  HeldEffects(Navigator* navigator, QWidget* page) : QObject(navigator), page_(page) {
    connect(navigator, &Navigator::routeChanged, this, &HeldEffects::schedule);
    connect(page, &QObject::destroyed, this, &HeldEffects::schedule);
  }

  bool isFor(const QWidget* page) const { return page_ && page_.data() == page; }
  bool isRunning() const { return running_; }
  int count() const { return static_cast<int>(held_.size()); }

  void add(std::function<void()> effect, std::function<void()> dropped) {
    held_.push_back({std::move(effect), std::move(dropped)});
    schedule();
  }

 private:
  // Looked at once the change of the stack is complete (a pick list hands on its pick first).
  void schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      scheduled_ = false;
      settle();
    });
  }

  void settle() {
    const QPointer<HeldEffects> self(this);
    while (!held_.empty()) {
      const Navigator::Standing standing = standingOf(page_);
      if (standing == Navigator::Standing::Covered) return;
      Held next = std::move(held_.front());
      held_.pop_front();
      if (standing == Navigator::Standing::Gone) {
        Log::write(QStringLiteral("An answer for a page that has gone is dropped"));
        if (next.dropped) next.dropped();
      } else {
        // An effect that navigates away leaves the rest held for the next return.
        running_ = true;
        if (next.effect) next.effect();
        if (!self) return;
        running_ = false;
      }
      if (!self) return;
    }
    deleteLater();
  }

  QPointer<QWidget> page_;
  std::deque<Held> held_;
  bool scheduled_ = false;
  bool running_ = false;
};

std::vector<QPointer<HeldEffects>>& queues() {
  static std::vector<QPointer<HeldEffects>> list;
  return list;
}

HeldEffects* queueFor(const QWidget* page) {
  std::erase_if(queues(), [](const QPointer<HeldEffects>& q) { return q.isNull(); });
  for (const QPointer<HeldEffects>& q : queues())
    if (q->isFor(page) && q->count() + (q->isRunning() ? 1 : 0) > 0) return q.data();
  return nullptr;
}

// The route of the page stack that `context` lies in, or `context` outside any.
QWidget* pageOf(QWidget* context) {
  for (QWidget* w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* navigator = qobject_cast<Navigator*>(w)) return navigator->routeWidgetOf(context);
  return context;
}

}  // namespace

void AnswerGuard::run(QWidget* context, std::function<void()> effect, std::function<void()> dropped) {
  const Navigator::Standing standing = standingOf(context);
  QWidget* page = standing == Navigator::Standing::Gone ? nullptr : pageOf(context);
  if (!page) {
    if (dropped) dropped();
    return;
  }
  HeldEffects* held = queueFor(page);
  if (standing == Navigator::Standing::Shown && (!held || held->isRunning())) {
    // Shown with nothing held, or from inside an effect of this page: in its place.
    if (effect) effect();
    return;
  }
  if (!held) {
    Log::write(QStringLiteral("An answer for a covered page waits for the person's return"));
    auto* queue = new HeldEffects(Navigator::of(context), page);
    queues().push_back(queue);
    held = queue;
  }
  held->add(std::move(effect), std::move(dropped));
}

int AnswerGuard::heldFor(QWidget* context) {
  QWidget* page = standingOf(context) == Navigator::Standing::Gone ? nullptr : pageOf(context);
  HeldEffects* held = page ? queueFor(page) : nullptr;
  return held ? held->count() : 0;
}

struct AnswerFor::Busy {
  std::function<void()> clear;
  QMetaObject::Connection closeWatch;

  ~Busy() { QObject::disconnect(closeWatch); }
  void end() {
    QObject::disconnect(closeWatch);
    if (auto c = std::exchange(clear, nullptr)) c();
  }
};

AnswerFor::AnswerFor(QWidget* context) : context_(context) {
  for (QWidget* w = context ? context->parentWidget() : nullptr; w && !navigator_; w = w->parentWidget())
    navigator_ = qobject_cast<Navigator*>(w);
  if (navigator_) askedAt_ = navigator_->changeSerial();
}

AnswerFor::AnswerFor(QWidget* context, std::function<void()> clearBusy) : AnswerFor(context) {
  busy_ = std::make_shared<Busy>();
  busy_->clear = std::move(clearBusy);
  if (!navigator_) return;
  const std::weak_ptr<Busy> weak = busy_;
  const QPointer<Navigator> navigator = navigator_;
  const quint64 askedAt = askedAt_;
  busy_->closeWatch = QObject::connect(navigator_, &Navigator::routeChanged, navigator_, [weak, navigator, askedAt] {
    if (!navigator || navigator->openedAt(kSplash) <= askedAt) return;
    // Once the change of the stack is complete, as the guard acts.
    QTimer::singleShot(0, navigator, [weak] {
      if (const std::shared_ptr<Busy> busy = weak.lock()) {
        Log::write(QStringLiteral("The module closed while a call was under way; its busy flag is cleared"));
        busy->end();
      }
    });
  });
}

void AnswerFor::run(std::function<void()> effect, std::function<void()> dropped) const {
  if (navigator_ && navigator_->openedAt(kSplash) > askedAt_) {
    Log::write(QStringLiteral("An answer to a run of the module the person has left is dropped"));
    if (dropped) dropped();
    return;
  }
  AnswerGuard::run(context_, std::move(effect), std::move(dropped));
}

void AnswerFor::endCall(std::function<void()> effect) const {
  const std::shared_ptr<Busy> busy = busy_;
  const auto clear = [busy] {
    if (busy) busy->end();
  };
  run(
      [effect = std::move(effect), clear] {
        clear();
        if (effect) effect();
      },
      clear);
}

void GuardedShow::request() {
  if (held_) return;
  held_ = true;
  // The page owns this object: once the page is destroyed neither runs.
  QPointer<QWidget> page = page_;
  auto done = [page, this] {
    if (!page) return false;
    held_ = false;
    return true;
  };
  AnswerGuard::run(
      page_, [done, this] {
        if (done()) show_();
      },
      [done] { done(); });
}
