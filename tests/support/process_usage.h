#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// What this process holds now, as the kernel counts it.
namespace ProcessUsage {

// Threads of the process (entries of /proc/self/task).
inline int threads() {
  return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Resident memory in bytes (VmRSS), after handing freed heap pages back to the system, so that
// memory still held is what counts and not what the allocator keeps for later.
inline qint64 residentBytes() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// Bytes the program has allocated and not freed (glibc's count over all its arenas); unlike the
// resident memory it does not move with how the allocator's free space happens to lie. -1
// where that count is not there.
inline qint64 heapInUseBytes() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
  const struct mallinfo2 info = mallinfo2();
  return static_cast<qint64>(info.uordblks + info.hblkhd);
#else
  return -1;
#endif
}

inline double mebibytes(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

// What some runs of a piece of work left behind in the process.
struct Growth {
  int threads = 0;
  qint64 resident = 0;
  qint64 allocated = 0;  // 0 where the allocator does not count
  int threadsBefore = 0;
  qint64 residentBefore = 0;

  double residentMiB() const { return mebibytes(resident); }
  double allocatedMiB() const { return mebibytes(allocated); }
  QString describe() const {
    return QString::asprintf("%+d threads, %+.1f MiB resident, %+.1f MiB allocated (from %d threads, %.1f MiB)", threads,
                             residentMiB(), allocatedMiB(), threadsBefore, mebibytes(residentBefore));
  }
};

// Runs `work` `warmUps` times (what a first use sets up for good: caches, pools, fonts), then
// `times` times, and gives what those last runs added. Stops at a fatal failure of the work.
inline Growth growthOver(int warmUps, int times, const std::function<void()>& work) {
  Growth g;
  for (int i = 0; i < warmUps && !::testing::Test::HasFatalFailure(); ++i) work();
  g.threadsBefore = threads();
  g.residentBefore = residentBytes();
  const qint64 heap = heapInUseBytes();
  for (int i = 0; i < times && !::testing::Test::HasFatalFailure(); ++i) work();
  g.threads = threads() - g.threadsBefore;
  g.resident = residentBytes() - g.residentBefore;
  g.allocated = heap >= 0 ? heapInUseBytes() - heap : 0;
  return g;
}

}  // namespace ProcessUsage
