#pragma once

#include <QString>

// The module's clock in the host runs the tests start (ekyc-host --clock-scale). Ten times
// faster: a face video's countdown and recording take 1.2 s instead of 12 s.
inline const QString kHostClockScale = QStringLiteral("10");
// Scripts that turn the face as the recording's prompts ask: the person (the script) and the
// face checks keep the wall clock, and a two-second recording leaves them time to follow, also
// on a busy machine.
inline const QString kGuidedFaceClockScale = QStringLiteral("4");
