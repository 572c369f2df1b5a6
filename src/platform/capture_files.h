#pragma once

#include <QString>

// The module's private directory for captured pictures and videos. Other programs on the
// device must not read a person's identity card or face, so it is not the shared temporary
// directory: it is made with mode 0700 on first use in a run and removed, with everything in
// it, when the process exits. Files inside keep the fixed names the screens give them.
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

}  // namespace CaptureFiles
