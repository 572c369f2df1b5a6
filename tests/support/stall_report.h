#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <iostream>
#include <string>

// The stalls of the event loop an ekyc-host run printed with --stall-report: the longest and the
// busiest (by the UI thread's own CPU time), and every stall over the report's threshold.
struct StallReport {
  QJsonObject longest, busiest;
  QStringList stalls;

  int busiestCpuMs() const { return busiest.value(QStringLiteral("cpu_ms")).toInt(-1); }

  template <class Lines>
  static StallReport of(const Lines& lines) {
    StallReport r;
    for (const QJsonObject& o : lines) {
      const QString type = o.value(QStringLiteral("type")).toString();
      if (type == QLatin1String("longest_stall")) r.longest = o;
      if (type == QLatin1String("busiest_stall")) r.busiest = o;
      if (type == QLatin1String("stall"))
        r.stalls << QStringLiteral("%1 ms (%2 ms working) at line %3 (%4)")
                        .arg(o.value(QStringLiteral("ms")).toInt())
                        .arg(o.value(QStringLiteral("cpu_ms")).toInt())
                        .arg(o.value(QStringLiteral("line")).toInt())
                        .arg(o.value(QStringLiteral("cmd")).toString());
    }
    return r;
  }

  static std::string figure(const QJsonObject& o) {
    return QStringLiteral("%1 ms (%2 ms working) at line %3")
        .arg(o.value(QStringLiteral("ms")).toInt())
        .arg(o.value(QStringLiteral("cpu_ms")).toInt())
        .arg(o.value(QStringLiteral("line")).toInt())
        .toStdString();
  }

  std::string summary() const {
    return "longest " + figure(longest) + ", busiest " + figure(busiest) + "; " + stalls.join(QStringLiteral(", ")).toStdString();
  }
};

// Hostile answers (texts megabytes long, lists thousands long) must not make the person wait
// longer than ordinary ones do: the busiest stall of the same script under the hostile back end
// stays within this of its busiest under the normal one, both measured in the same test, so that
// the bound holds on any machine, however fast or busy.
inline constexpr int kHostileStallMarginMs = 100;
// Far above it: only a backstop should the normal run stall badly too.
inline constexpr int kStallBackstopMs = 2000;

inline bool hostileStallsAsNormal(const StallReport& normal, const StallReport& hostile) {
  return !normal.busiest.isEmpty() && !hostile.busiest.isEmpty() &&
         hostile.busiestCpuMs() <= normal.busiestCpuMs() + kHostileStallMarginMs;
}

// A pair of runs may meet a stall of the machine's own (another process taking the caches or the
// core): a pair apart by more than the margin is run once more before it counts.
inline constexpr int kStallAttempts = 2;

inline void expectHostileStallsAsNormal(const StallReport& normal, const StallReport& hostile) {
  ASSERT_FALSE(normal.busiest.isEmpty() || hostile.busiest.isEmpty()) << "no stall report";
  std::cout << "busiest stall, normal run: " << StallReport::figure(normal.busiest)
            << "; hostile run: " << StallReport::figure(hostile.busiest) << std::endl;
  EXPECT_LE(hostile.busiestCpuMs(), normal.busiestCpuMs() + kHostileStallMarginMs)
      << "hostile: " << hostile.summary() << "\nnormal: " << normal.summary();
  EXPECT_LT(hostile.busiestCpuMs(), kStallBackstopMs) << hostile.summary();
  EXPECT_LT(normal.busiestCpuMs(), kStallBackstopMs) << normal.summary();
}
