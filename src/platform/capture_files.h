#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

#include "platform/base/result.h"

// The module's private directory for captured pictures and videos. Other programs on the
// device must not read a person's identity card or face, so it is not the shared temporary
// directory: it is made with mode 0700 on first use in a run and removed, with everything in
// it, when the process exits (also after SIGTERM or SIGINT where the program lets them quit
// its event loop, see platform/termination_signals.h). A run that could not clean up (killed,
// crashed) leaves its directory; the next run removes it. Files inside keep the fixed names
// the screens give them. Each is written whole or not at all (writeWhole, PendingFile), and a
// recording goes as soon as nothing names it any more (DisposableFile).
namespace CaptureFiles {

// Absolute path of the directory, created now if needed; "" when it cannot be created.
QString directory();

// Absolute path of `fileName` inside the directory; "" when there is no directory or the
// name is not a plain file name (no separators, not "." or "..").
QString path(const QString& fileName);

// A fresh name for a file the camera writes ("CAP_3.jpg"), inside the directory.
QString uniquePath(const QString& prefix, const QString& suffix);

// Removes the directory and its contents now; the next use makes a new one. Exit does this
// by itself; tests call it to check the clean-up.
void removeDirectory();

// Removes the directories that runs which are gone left behind. Only our own directories of
// runs in our own parent are touched, never a symbolic link or anything else found there; a
// run that is still going keeps its directory. The first use in a run does this too.
void removeAbandoned();

// A file written under a temporary name beside its own and put in its place only once it is
// whole, so that a write that fails half-way (a full disk) leaves nothing cut at `path`, and an
// earlier file there stays as it was. The temporary file goes with this object unless committed.
class PendingFile {
 public:
  explicit PendingFile(const QString& path);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const QString& path() const { return path_; }
  // Where the writer writes, and must have closed before commit.
  const QString& writingPath() const { return writingPath_; }

  // Flushes the written file to storage and moves it to `path`, replacing what was there.
  // The error, if any; the temporary file is removed then.
  std::optional<QString> commit();
  // Removes the temporary file now.
  void discard();

 private:
  QString path_;
  QString writingPath_;
  bool done_ = false;
};

// Writes `bytes` to `path` whole or not at all (through a PendingFile); `path` or the error.
Result<QString> writeWhole(const QString& path, const QByteArray& bytes);

// Removes a file of the capture directory that nobody uses any more; a path outside it, or
// anything but a plain file, is left alone.
void removeFile(const QString& path);

// A capture file on its way somewhere (a recording to its upload): removed when the last
// holder lets go of it, unless kept because something handed on (a result) names it.
class DisposableFile {
 public:
  explicit DisposableFile(QString path) : path_(std::move(path)) {}
  ~DisposableFile() {
    if (!kept_) removeFile(path_);
  }
  DisposableFile(const DisposableFile&) = delete;
  DisposableFile& operator=(const DisposableFile&) = delete;

  const QString& path() const { return path_; }
  void keep() { kept_ = true; }

 private:
  QString path_;
  bool kept_ = false;
};

}  // namespace CaptureFiles
