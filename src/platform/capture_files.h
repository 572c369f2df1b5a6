#pragma once

#include <QString>

// The module's private directory for captured pictures and videos. Other programs on the
// device must not read a person's identity card or face, so it is not the shared temporary
// directory: it is made with mode 0700 on first use in a run and removed, with everything in
// it, when the process exits (also after SIGTERM or SIGINT where the program lets them quit
// its event loop, see platform/termination_signals.h). A run that could not clean up (killed,
// crashed) leaves its directory; the next run removes it. Files inside keep the fixed names
// the screens give them.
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

}  // namespace CaptureFiles
