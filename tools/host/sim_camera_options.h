#pragma once

#include <QString>
#include <QStringList>

#include "json_lines.h"

class SimCameraService;

// What the simulated cameras show and which of their operations fail, chosen by the host's
// options (--back-card, --front-face, --face-photo, --camera-fault) or by the script command
// "camera". Empty lists leave that part as it is.
struct SimCameraChoice {
  QStringList backCards;   // drawn card pictures for the back camera (SimCardPictures kind names)
  QStringList frontFaces;  // face pictures for the front camera (SimFacePictures kind names, "liveness")
  QString facePhoto;       // the photograph the face pictures are made from
  QStringList faults;      // SimCameraService fault names; "none" clears them all
  bool setsFaults = false;

  // From {"cmd":"camera","back_card":...,"front_face":...,"fault":...}; each a text or a list
  // of texts. `facePhoto` is the host's --face-photo. "" on success, else the error.
  static QString fromCommand(const JsonLines::Json& command, const QString& facePhoto, SimCameraChoice* choice);
};

// Applies the choice; "" on success, else the error (an unknown name, an unreadable photo).
QString applySimCameraChoice(SimCameraService& service, const SimCameraChoice& choice);
