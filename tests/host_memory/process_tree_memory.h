#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <map>
#include <sys/types.h>
#include <vector>

// What a process and all its descendants (the web engine's processes) hold, as a memory limit
// on the whole group counts it when it must kill: the memory it cannot take back, anonymous and
// shared memory, every page once (a page shared by several processes split among them: the
// proportional sizes Pss_Anon and Pss_Shmem, summed). Pages of files (libraries, the videos
// written) are left out: a limit drops them before it kills, and their proportional size moves
// with whatever else on the machine maps the same libraries. Read from /proc, so Linux only.
class ProcessTreeMemory {
 public:
  explicit ProcessTreeMemory(pid_t root) : root_(root) {}

  // The processes of the tree now, the root first.
  std::vector<pid_t> members() const {
    std::multimap<pid_t, pid_t> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool number = false;
      const pid_t pid = static_cast<pid_t>(entry.toInt(&number));
      if (!number) continue;
      const QByteArray stat = read(QStringLiteral("/proc/%1/stat").arg(pid));
      // "pid (name) state ppid ...": the name may hold blanks and brackets.
      const qsizetype close = stat.lastIndexOf(')');
      if (close < 0) continue;
      const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
      if (fields.size() > 1) children.emplace(static_cast<pid_t>(fields.at(1).toInt()), pid);
    }
    std::vector<pid_t> tree{root_};
    for (size_t i = 0; i < tree.size(); ++i) {
      const auto range = children.equal_range(tree[i]);
      for (auto it = range.first; it != range.second; ++it) tree.push_back(it->second);
    }
    return tree;
  }

  // Sums the tree's memory now and keeps the peaks; bytes.
  qint64 sample() {
    qint64 total = 0, withFiles = 0, root = 0;
    for (const pid_t pid : members()) {
      const QByteArray rollup = read(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
      const qint64 own = field(rollup, "Pss_Anon:") + field(rollup, "Pss_Shmem:");
      if (pid == root_) root = own;
      total += own;
      withFiles += field(rollup, "Pss:");
    }
    if (total > peak_) peak_ = total;
    if (root > rootPeak_) rootPeak_ = root;
    if (total - root > othersPeak_) othersPeak_ = total - root;
    if (withFiles > peakWithFiles_) peakWithFiles_ = withFiles;
    const qint64 rootPeak = field(read(QStringLiteral("/proc/%1/status").arg(root_)), "VmHWM:");
    if (rootPeak > rootPeakResident_) rootPeakResident_ = rootPeak;
    return total;
  }

  qint64 peak() const { return peak_; }
  // The peaks of the root alone and of the rest of the tree together (the web engine's
  // processes), counted as peak() counts.
  qint64 rootPeak() const { return rootPeak_; }
  qint64 othersPeak() const { return othersPeak_; }
  // The peak with the pages of files too (the whole proportional set size).
  qint64 peakWithFiles() const { return peakWithFiles_; }
  // The root's own resident peak (VmHWM), as last read.
  qint64 rootPeakResident() const { return rootPeakResident_; }

 private:
  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // A "Name:   123 kB" line of /proc, in bytes; 0 without it.
  static qint64 field(const QByteArray& text, const char* name) {
    for (const QByteArray& line : text.split('\n'))
      if (line.startsWith(name)) return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
  }

  pid_t root_;
  qint64 peak_ = 0;
  qint64 rootPeak_ = 0;
  qint64 othersPeak_ = 0;
  qint64 peakWithFiles_ = 0;
  qint64 rootPeakResident_ = 0;
};
