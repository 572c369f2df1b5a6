/*
 * Tests the clock that the module reads time and starts timers from. A scaled clock makes module
 * time run faster or slower than the wall clock, so a timer's real wait is its module time divided
 * by the scale. Callbacks run from the event loop, which the tests pump until a condition holds.
 * Replacement clocks are in use for as long as they exist and can be nested.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest/QTest>
#include <memory>

#include "platform/base/module_clock.h"
#include "support/event_pump.h"
#include "support/fake_clock.h"

namespace {

// Only lower bounds on the wall clock: a busy machine may fire a timer late, never early.
struct ScaleCase {
  const char* name;
  double scale;
  int moduleMs;
};

class ScaledClockTimers : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledClockTimers, FireAfterTheirTimeOverTheScaleAndTheTimeReadMovesAsFast) {
  const ScaleCase c = GetParam();
  ScaledClock clock(c.scale);
  QElapsedTimer wall;
  wall.start();
  const qint64 startMs = clock.nowMs();
  qint64 firedWallMs = -1, firedModuleMs = -1;
  const auto timer = clock.start(c.moduleMs, false, [&] {
    firedWallMs = wall.elapsed();
    firedModuleMs = clock.nowMs() - startMs;
  });
  ASSERT_TRUE(pumpUntil([&] { return firedWallMs >= 0; }, 10000));
  // With 1000 ms at scale 10 the wait is at least 1000 / 10 - 1 = 99 ms; with 60 ms at scale 0.5
  // it is 60 / 0.5 - 1 = 119 ms. The 1 allows for rounding to whole milliseconds.
  EXPECT_GE(firedWallMs, static_cast<qint64>(c.moduleMs / c.scale) - 1);
  EXPECT_GE(firedModuleMs, c.moduleMs - 1);
  EXPECT_FALSE(timer->isActive());
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledClockTimers,
                         ::testing::Values(ScaleCase{"wall", 1, 120}, ScaleCase{"ten_times", 10, 1000},
                                           ScaleCase{"half", 0.5, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScaledClock, RepeatsUntilDroppedAlsoFromInsideItsOwnCallback) {
  ScaledClock clock(100);
  int ticks = 0;
  std::unique_ptr<ModuleClock::Timer> timer;
  timer = clock.start(1000, true, [&] {
    // Destroys the timer while its own callback is running, so the clock must not touch the
    // timer's state after the callback returns.
    if (++ticks == 3) timer.reset();
  });
  ASSERT_TRUE(pumpUntil([&] { return !timer; }, 10000));
  // At scale 100 a period of 1000 ms lasts 10 ms of wall time.
  QTest::qWait(50);  // five more periods
  EXPECT_EQ(ticks, 3);
}

TEST(ScaledClock, ZeroRunsAfterTheCurrentEventAndACancelledTimerNever) {
  ScaledClock clock;
  int zero = 0, cancelled = 0;
  const auto first = clock.start(0, false, [&] { ++zero; });
  const auto second = clock.start(0, false, [&] { ++cancelled; });
  second->cancel();
  // Even a delay of 0 never runs inside start(), so the caller can still store or cancel the timer
  // first.
  EXPECT_EQ(zero, 0);
  ASSERT_TRUE(pumpUntil([&] { return zero == 1; }));
  QTest::qWait(5);
  EXPECT_EQ(cancelled, 0);
}

TEST(ModuleClockInUse, IsTheWallClockUnlessAnotherIsPutIn) {
  ModuleClock* wall = &ModuleClock::current();
  ASSERT_NE(dynamic_cast<ScaledClock*>(wall), nullptr);
  EXPECT_EQ(static_cast<ScaledClock*>(wall)->scale(), 1.0);
  {
    FakeClock fake;
    EXPECT_EQ(&ModuleClock::current(), &fake);
    {
      // Covers the fake clock for this block only. Leaving each block restores the clock that was
      // current before it, so such objects have to be destroyed in the reverse order of their
      // creation.
      ScaledClockInUse faster(10);
      EXPECT_EQ(&ModuleClock::current(), &faster);
    }
    EXPECT_EQ(&ModuleClock::current(), &fake) << "the clock before comes back";
  }
  EXPECT_EQ(&ModuleClock::current(), wall);
}

}  // namespace
