#include <gtest/gtest.h>

#include <QImage>
#include <QtTest/QTest>

#include "helpers/app_func.h"
#include "helpers/image_helpers.h"
#include "helpers/throttler.h"
#include "support/fake_clock.h"
#include "utils/debouncer.h"

namespace {

TEST(AppFuncTimeout, RunsAfterTheCurrentEventNotDuringTheCall) {
  int calls = 0;
  AppFunc::setTimeout([&] { ++calls; }, 0);
  EXPECT_EQ(calls, 0);
  QTRY_COMPARE(calls, 1);
}

TEST(AppFuncTimeout, CancelledOrGuardGoneNeverRuns) {
  int calls = 0;
  TimeoutHandle h = AppFunc::setTimeout([&] { ++calls; }, 0);
  EXPECT_TRUE(h.isActive());
  h.cancel();
  auto* guard = new QObject;
  AppFunc::setTimeout(guard, [&] { ++calls; }, 0);
  delete guard;
  QTest::qWait(5);
  EXPECT_EQ(calls, 0);
}

TEST(DebouncerTest, OnlyTheLastOfABurstRuns) {
  Debouncer d(5);
  QStringList ran;
  for (const char* n : {"a", "b", "c"}) d.run([&ran, n] { ran << n; });
  QTRY_VERIFY(!d.isPending());
  EXPECT_EQ(ran, QStringList{"c"});
}

TEST(DebouncerTest, PendingActionDiesWithTheDebouncer) {
  int calls = 0;
  {
    Debouncer d(0);
    d.run([&] { ++calls; });
  }
  QTest::qWait(5);
  EXPECT_EQ(calls, 0);
}

TEST(ThrottlerTest, FirstRunsLaterOnesInTheBlockingTimeAreDropped) {
  Throttler t(60000);
  int calls = 0;
  t.run([&] { ++calls; });
  t.run([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  t.dispose();
  t.run([&] { ++calls; });
  EXPECT_EQ(calls, 2);
}

TEST(ThrottlerTest, RunsAgainOnceTheBlockingTimeIsOver) {
  Throttler t(1);
  int calls = 0;
  t.run([&] { ++calls; });
  QTRY_VERIFY_WITH_TIMEOUT((t.run([&] { ++calls; }), calls == 2), 1000);
}

// The helpers' times on the module's clock, moved by hand: calls at given times, and which call
// ran when (call index, ms since the first call).
std::vector<std::pair<int, int>> runTimeline(const std::vector<int>& callsAtMs, int untilMs,
                                             const std::function<void(std::function<void()>)>& call) {
  FakeClock clock;
  const qint64 start = clock.nowMs();
  std::vector<std::pair<int, int>> ran;
  for (size_t i = 0; i < callsAtMs.size(); ++i) {
    clock.advance(start + callsAtMs[i] - clock.nowMs());
    call([&ran, &clock, start, i] { ran.emplace_back(int(i), int(clock.nowMs() - start)); });
  }
  clock.advance(start + untilMs - clock.nowMs());
  return ran;
}

TEST(TimingOnTheModulesClock, DebouncerRunsTheLastCall700MsAfterIt) {
  Debouncer d;
  EXPECT_EQ(runTimeline({0, 300, 600}, 5000, [&](auto action) { d.run(action); }),
            (std::vector<std::pair<int, int>>{{2, 1300}}));
  EXPECT_EQ(runTimeline({0, 700, 1500}, 5000, [&](auto action) { d.run(action); }),
            (std::vector<std::pair<int, int>>{{0, 700}, {1, 1400}, {2, 2200}}))
      << "a call 700 ms after the last starts a burst of its own";
}

TEST(TimingOnTheModulesClock, ThrottlerRunsTheFirstAndDropsCallsInItsBlockingTime) {
  Throttler t(1000);
  EXPECT_EQ(runTimeline({0, 500, 999, 1000, 1200, 2100}, 5000, [&](auto action) { t.run(action); }),
            (std::vector<std::pair<int, int>>{{0, 0}, {3, 1000}, {5, 2100}}));
}

TEST(TimingOnTheModulesClock, TimeoutRunsAfterItsDelayOrNeverOnceCancelled) {
  TimeoutHandle second;
  int n = 0;
  const auto ran = runTimeline({0, 10, 20}, 5000, [&](auto action) {
    TimeoutHandle h = AppFunc::setTimeout(action, 300);
    if (n++ == 1) second = h;
    if (n == 3) second.cancel();
  });
  EXPECT_EQ(ran, (std::vector<std::pair<int, int>>{{0, 300}, {2, 320}}));
  EXPECT_FALSE(second.isActive());
}

struct ResizeCase {
  int w, h, expectedW, expectedH;
};

class ResizeToMinimum : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeToMinimum, EnlargesOnlyTheShortSideCase) {
  const ResizeCase c = GetParam();
  QImage in(c.w, c.h, QImage::Format_ARGB32);
  in.fill(Qt::red);
  const QImage out = ImageHelpers::resizeImageToMinimumWidthHeight(in);
  EXPECT_EQ(out.size(), QSize(c.expectedW, c.expectedH));
}

INSTANTIATE_TEST_SUITE_P(Cases, ResizeToMinimum,
                         ::testing::Values(ResizeCase{400, 300, 480, 360}, ResizeCase{640, 400, 768, 480},
                                           ResizeCase{300, 1000, 480, 1600}, ResizeCase{480, 480, 480, 480},
                                           ResizeCase{1280, 720, 1280, 720}, ResizeCase{7, 3, 480, 205}));

TEST(ResizeNearest, SamplesTheNearestSourcePixelByFloor) {
  QImage in(2, 1, QImage::Format_ARGB32);
  in.setPixel(0, 0, 0xFF000000);
  in.setPixel(1, 0, 0xFFFFFFFF);
  const QImage out = ImageHelpers::resizeImageToMinimumWidthHeight(in);
  ASSERT_EQ(out.size(), QSize(480, 240));
  EXPECT_EQ(out.pixel(239, 0), 0xFF000000u);
  EXPECT_EQ(out.pixel(240, 0), 0xFFFFFFFFu);
}

}  // namespace
