#pragma once

#include <QString>
#include <QStringList>

// The guidance of the face video: what each face result shows, says and reports while the
// screen waits for a face, how the turn steps advance while it records, and when a prompt
// sound may start. Pure rules, shared by the screen and its tests.
namespace LivenessPrompts {

inline const QString kUploadingSound = QStringLiteral("assets/sounds/uploading.mp3");
inline const QString kEvent = QStringLiteral("REGISTER_eKYC_OCR_CMND_BACK_precheck_fail");

// Phases of the screen (EKycStepThreeLivenessNotifier::captureButtonState).
enum Phase { kFailed = 0, kWaiting = 1, kRecording = 2, kSuccess = 3, kUploading = 4, kCountdown = 5, kStarting = 6 };

struct FaceResultPrompt {
  QString prompt;    // "" for a name outside the table
  QString eventKey;  // "" : the event goes out with no pair
  QString sound;     // "" : none
};
// For a face-classifier result name while waiting for a face.
FaceResultPrompt forFaceResult(const QString& name);

// Turn steps while recording: -1 centre, 1 turn left, 2 turn right, 3 keep still; 0 outside.
struct TurnStepPrompt {
  QString prompt;
  QString sound;
};
TurnStepPrompt forTurnStep(int step);
// The step after a detection result: a valid face below step 3 moves to 2 when percent < -50,
// else to 3 when percent > 50, else to 1; anything else keeps the step.
int nextTurnStep(int step, bool isValid, double percent);

// Whether a prompt sound starts now: while one plays only the uploading sound cuts in; none
// repeats the last one started; none starts in the failed and success phases.
bool shouldStartSound(bool isPlaying, const QString& lastAudioPath, const QString& key, int phase);

// The twelve sound assets.
const QStringList& soundAssets();

}  // namespace LivenessPrompts
