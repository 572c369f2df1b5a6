#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/base/result.h"

// Command line of the desktop host.
struct HostOptions {
  QString configFile;
  QString settingsFile;
  QString backendUrl;
  QString platform;            // "ios", "android", "other"; empty: EKYC_PLATFORM or other
  QString camera = QStringLiteral("sim");  // sim, none, one, fail, qt
  QStringList backPictures;    // pictures the simulated back camera replays
  QStringList frontPictures;
  QString closeReply = QStringLiteral("true");  // true, false, error, none
  bool offscreen = false;
  QString qtPlatform;          // Qt's display plugin (vnc, offscreen, xcb ...); empty: Qt's choice
  QString script;              // a file, or "-" for stdin
  bool help = false;

  static Result<HostOptions> parse(const QStringList& arguments);
  static QString helpText();
};
