#pragma once

#include <QDir>
#include <QStringList>

#include "platform/capture_files.h"

// The still pictures the camera has written into the capture directory and nobody removed.
inline QStringList stillsLeft() {
  return QDir(CaptureFiles::directory()).entryList({QStringLiteral("CAP_*")}, QDir::Files | QDir::Hidden);
}
