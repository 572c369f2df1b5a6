#include "platform/capture_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A run's directory is `run-` and six characters of mkdtemp. Its owner holds an exclusive
// lock on it for as long as it lives; the kernel drops the lock with the process, however it
// ends. A directory whose lock can be had belongs to a run that is gone (a pid in its name
// could have been reused).
constexpr char kRunPrefix[] = "run-";
constexpr int kRunSuffixLength = 6;

struct RunDirectory {
  QString path;
  int lockFd = -1;  // open on the directory itself, holding its lock
};

std::mutex& dirMutex() {
  static std::mutex m;
  return m;
}

RunDirectory& dirSlot() {
  static RunDirectory dir;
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

bool isOurDirectory(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == ::getuid(); }

bool makePrivateDir(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0 || !isOurDirectory(st)) return false;
  return ::chmod(native.constData(), 0700) == 0;
}

bool isRunName(const char* name) {
  if (std::strncmp(name, kRunPrefix, sizeof kRunPrefix - 1) != 0) return false;
  const char* suffix = name + sizeof kRunPrefix - 1;
  int length = 0;
  for (; suffix[length] != '\0'; ++length) {
    const char c = suffix[length];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return length == kRunSuffixLength;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the lock of the run directory `name` in the open parent `parentFd` when no living run
// holds it; the open directory, or -1. The directory must be ours, and no symbolic link.
int lockIfAbandoned(int parentFd, const char* name) {
  struct stat entry {};
  if (::fstatat(parentFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !isOurDirectory(entry)) return -1;
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {};
  // Once locked it must still be the entry looked at: another run may have removed it and
  // made a new one of the same name in between.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && sameFile(opened, entry) &&
      ::fstatat(parentFd, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, entry))
    return fd;
  ::close(fd);
  return -1;
}

void removeAbandonedRuns(const QString& parent) {
  const QByteArray native = QFile::encodeName(parent);
  const int parentFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parentFd < 0) return;
  struct stat st {};
  DIR* listing = ::fstat(parentFd, &st) == 0 && isOurDirectory(st) ? ::fdopendir(parentFd) : nullptr;
  if (!listing) {
    ::close(parentFd);
    return;
  }
  QStringList abandoned;
  std::vector<int> locks;
  while (const dirent* entry = ::readdir(listing)) {
    if (!isRunName(entry->d_name)) continue;
    const int fd = lockIfAbandoned(parentFd, entry->d_name);
    if (fd < 0) continue;
    abandoned << QFile::decodeName(entry->d_name);
    locks.push_back(fd);
  }
  // Removed under their locks, so that no other run starting now takes them over meanwhile.
  for (const QString& name : abandoned) QDir(parent + QLatin1Char('/') + name).removeRecursively();
  for (int fd : locks) ::close(fd);
  ::closedir(listing);
}

void removeAtExit() { CaptureFiles::removeDirectory(); }

RunDirectory createRunDirectory() {
  const QString parent = parentDirectory();
  if (!QDir().mkpath(QFileInfo(parent).absolutePath()) || !makePrivateDir(parent)) return {};
  removeAbandonedRuns(parent);
  for (int attempt = 0; attempt < 8; ++attempt) {
    QByteArray pattern = QFile::encodeName(parent + QLatin1Char('/') + QLatin1String(kRunPrefix)) + "XXXXXX";
    // mkdtemp makes the directory with mode 0700 and a name no other run has.
    if (!::mkdtemp(pattern.data())) return {};
    const int fd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened {}, named {};
    // Another run clearing abandoned directories may have taken it before it was locked.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(pattern.constData(), &named) == 0 && sameFile(opened, named)) {
      static std::once_flag registered;
      std::call_once(registered, [] { std::atexit(removeAtExit); });
      return {QFile::decodeName(pattern), fd};
    }
    if (fd >= 0) ::close(fd);
  }
  return {};
}

void release(RunDirectory& dir) {
  if (!dir.path.isEmpty()) QDir(dir.path).removeRecursively();
  if (dir.lockFd >= 0) ::close(dir.lockFd);
  dir = {};
}

}  // namespace

namespace CaptureFiles {

QString directory() {
  std::lock_guard lock(dirMutex());
  RunDirectory& dir = dirSlot();
  if (dir.path.isEmpty() || !QFileInfo(dir.path).isDir()) {
    release(dir);
    dir = createRunDirectory();
  }
  return dir.path;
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
  release(dirSlot());
}

void removeAbandoned() { removeAbandonedRuns(parentDirectory()); }

namespace {
QString pendingName(const QString& path) {
  static std::atomic<int> counter{0};
  return QStringLiteral("%1.%2.part").arg(path).arg(++counter);
}

QString systemError(const QString& what, const QString& path) {
  return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}
}  // namespace

PendingFile::PendingFile(const QString& path) : path_(path), writingPath_(pendingName(path)) {}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
  if (done_) return;
  done_ = true;
  QFile::remove(writingPath_);
}

std::optional<QString> PendingFile::commit() {
  if (done_) return QStringLiteral("Nothing to put in place at ") + path_;
  const QByteArray from = QFile::encodeName(writingPath_);
  const QByteArray to = QFile::encodeName(path_);
  std::optional<QString> error;
  // Some file systems report a full disk only when the data reach it.
  const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) error = systemError(QStringLiteral("Cannot write"), path_);
  if (fd >= 0) ::close(fd);
  if (!error && ::rename(from.constData(), to.constData()) != 0) error = systemError(QStringLiteral("Cannot replace"), path_);
  if (error) {
    discard();
    return error;
  }
  done_ = true;
  return std::nullopt;
}

Result<QString> writeWhole(const QString& path, const QByteArray& bytes) {
  using R = Result<QString>;
  if (path.isEmpty()) return R::failure(QStringLiteral("No file to write"));
  PendingFile pending(path);
  QFile file(pending.writingPath());
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
    return R::failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  file.close();
  if (file.error() != QFileDevice::NoError)
    return R::failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
  if (std::optional<QString> error = pending.commit()) return R::failure(*error);
  return path;
}

void removeFile(const QString& path) {
  if (path.isEmpty()) return;
  const QFileInfo file(path);
  QString dir;
  {
    std::lock_guard lock(dirMutex());
    dir = dirSlot().path;
  }
  if (dir.isEmpty() || file.isSymLink() || !file.isFile() || file.absolutePath() != dir) return;
  QFile::remove(file.absoluteFilePath());
}

}  // namespace CaptureFiles
