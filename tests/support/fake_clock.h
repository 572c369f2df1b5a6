#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/base/module_clock.h"

// A module clock that moves only when the test advances it; due timers fire in time order, each
// at its own time, also timers that callbacks start or cancel on the way. Installed while it
// lives: every timer of the module started meanwhile (toasts' too) waits for advance().
class FakeClock : public ModuleClock {
 public:
  FakeClock() : before_(&ModuleClock::current()) { ModuleClock::setCurrent(this); }
  ~FakeClock() override { ModuleClock::setCurrent(before_); }

  qint64 nowMs() const override { return now_; }

  std::unique_ptr<Timer> start(int ms, bool repeat, std::function<void()> callback) override {
    auto entry = std::make_shared<Entry>();
    entry->due = now_ + std::max(0, ms);
    entry->period = repeat ? std::max(1, ms) : 0;
    entry->callback = std::move(callback);
    entry->order = nextOrder_++;
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
  }

  // Moves time on by `ms`, firing what falls due.
  void advance(qint64 ms) {
    const qint64 end = now_ + ms;
    for (;;) {
      std::shared_ptr<Entry> next;
      for (const auto& e : entries_)
        if (e->active && e->due <= end && (!next || e->due < next->due || (e->due == next->due && e->order < next->order)))
          next = e;
      if (!next) break;
      now_ = next->due;
      if (next->period > 0) {
        next->due += next->period;
        next->order = nextOrder_++;
      } else {
        next->active = false;
      }
      const auto callback = next->callback;
      callback();
      entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->active; }),
                     entries_.end());
    }
    now_ = end;
  }

  int activeTimers() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->active; }));
  }

 private:
  struct Entry {
    qint64 due = 0;
    qint64 period = 0;
    std::function<void()> callback;
    bool active = true;
    long order = 0;
  };
  class Handle : public Timer {
   public:
    explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Handle() override { entry_->active = false; }
    void cancel() override { entry_->active = false; }
    bool isActive() const override { return entry_->active; }

   private:
    std::shared_ptr<Entry> entry_;
  };

  ModuleClock* before_;
  qint64 now_ = 1'000'000;
  long nextOrder_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
};

// The wall clock `scale` times faster, in use while it lives.
class ScaledClockInUse : public ScaledClock {
 public:
  explicit ScaledClockInUse(double scale) : ScaledClock(scale), before_(&ModuleClock::current()) {
    ModuleClock::setCurrent(this);
  }
  ~ScaledClockInUse() override { ModuleClock::setCurrent(before_); }

 private:
  ModuleClock* before_;
};
