#include <gtest/gtest.h>

#include <QStringList>
#include <QtTest/QTest>

#include "utils/debouncer.h"

namespace {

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

}  // namespace
