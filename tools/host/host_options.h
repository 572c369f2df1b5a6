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
  QString caFile;              // extra CA certificates for the back-end clients (PEM)
  QString platform;            // "ios", "android", "other"; empty: EKYC_PLATFORM or other
  QString camera = QStringLiteral("sim");  // sim, none, one, fail, qt
  QStringList backPictures;    // pictures the simulated back camera replays
  QStringList frontPictures;
  QStringList backCards;       // drawn card pictures for the simulated back camera
  QStringList frontFaces;      // face pictures for the simulated front camera
  QString facePhoto;           // the photograph the face pictures are made from
  QStringList cameraFaults;    // operations of the simulated cameras that fail
  QString closeReply = QStringLiteral("true");  // true, false, error, none
  QString captureReply;        // reply to close_capture: any text, error, none; empty: closeReply
  // The host's Dravik settings; unset: the back end's address and the simulated credentials.
  std::optional<QString> dravikUrl, dravikTokenKey, dravikXCsrfToken;
  bool offscreen = false;
  QString qtPlatform;          // Qt's display plugin (vnc, offscreen, xcb ...); empty: Qt's choice
  QString script;              // a file, or "-" for stdin
  std::optional<int> stallReportMs;  // report event-loop stalls longer than this
  double clockScale = 1.0;           // the module's timers run this many times faster
  bool audit = false;                // each screenshot also checks what the window shows
  bool help = false;

  static Result<HostOptions> parse(const QStringList& arguments);
  static QString helpText();
};
