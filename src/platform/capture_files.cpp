#include "platform/capture_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& dirMutex() {
  static std::mutex m;
  return m;
}

QString& dirSlot() {
  static QString dir;
  return dir;
}

// Private parent for the per-run directories: the user's own cache, never /tmp.
QString parentDirectory() {
  const QByteArray overridden = qgetenv("EKYC_CAPTURE_PARENT");
  QString base = !overridden.isEmpty() ? QString::fromLocal8Bit(overridden)
                                       : QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
  return base + QStringLiteral("/ekyc-module");
}

bool makePrivateDir(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  return ::chmod(native.constData(), 0700) == 0;
}

void removeAtExit() { CaptureFiles::removeDirectory(); }

QString createRunDirectory() {
  const QString parent = parentDirectory();
  if (!QDir().mkpath(QFileInfo(parent).absolutePath()) || !makePrivateDir(parent)) return QString();
  QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/run-XXXXXX"));
  // mkdtemp makes the directory with mode 0700 and a name no other run has.
  if (!::mkdtemp(pattern.data())) return QString();
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(removeAtExit); });
  return QFile::decodeName(pattern);
}

}  // namespace

namespace CaptureFiles {

QString directory() {
  std::lock_guard lock(dirMutex());
  QString& dir = dirSlot();
  if (dir.isEmpty() || !QFileInfo(dir).isDir()) dir = createRunDirectory();
  return dir;
}

QString path(const QString& fileName) {
  if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
      fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
      fileName.contains(QChar(0)))
    return QString();
  const QString dir = directory();
  return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
}

QString uniquePath(const QString& prefix, const QString& suffix) {
  static std::atomic<int> counter{0};
  return path(QStringLiteral("%1_%2%3").arg(prefix).arg(++counter).arg(suffix));
}

void removeDirectory() {
  std::lock_guard lock(dirMutex());
  QString& dir = dirSlot();
  if (!dir.isEmpty()) QDir(dir).removeRecursively();
  dir.clear();
}

}  // namespace CaptureFiles
