/*
 * Lookup tables and small decisions that keep no state between calls. The caller passes in the
 * current turn step, the last sound path and the phase, and stores what comes back. Input outside
 * a table gives empty strings, not an error.
 */
#include "step_three/ekyc_step_three_liveness_prompts.h"

namespace LivenessPrompts {

namespace {
// Shared by the mask, cover, hand and sunglasses results, which report the same key and differ in
// prompt and sound.
const QString kFaceCovered = QStringLiteral("Face_covered");
QString sound(const char* file) { return QStringLiteral("assets/sounds/") + QLatin1String(file); }
}  // namespace

FaceResultPrompt forFaceResult(const QString& name) {
  if (name == QLatin1String("MASK")) return {QStringLiteral("Hãy bỏ khẩu trang"), kFaceCovered, sound("no_mask.mp3")};
  if (name == QLatin1String("COVER") || name == QLatin1String("HAND"))
    return {QStringLiteral("Khuôn mặt bị che"), kFaceCovered, sound("cover.mp3")};
  if (name == QLatin1String("SUNGLASSES")) return {QStringLiteral("Hãy bỏ kính"), kFaceCovered, sound("sunglasses.mp3")};
  if (name == QLatin1String("TWO_FACE"))
    return {QStringLiteral("Nhiều khuôn mặt trong hình"), QStringLiteral("Many_Faces"), sound("two_face.mp3")};
  if (name == QLatin1String("SMALL_FACE"))
    return {QStringLiteral("Đưa mặt lại gần hơn"), QStringLiteral("Closer_Face"), sound("closer.mp3")};
  // The one listed result with a prompt and a sound but no event key.
  if (name == QLatin1String("VALID"))
    return {QStringLiteral("Video sẽ tự động bắt đầu, vui lòng giữ nguyên khuôn mặt"), QString(), sound("intro.mp3")};
  if (name == QLatin1String("NO_FACE"))
    return {QStringLiteral("Đưa mặt vào khung hình"), QStringLiteral("No_Face"), sound("no_face.mp3")};
  return {};
}

TurnStepPrompt forTurnStep(int step) {
  switch (step) {
    case -1: return {QStringLiteral("Đưa mặt vào giữa khung hình"), sound("center.mp3")};
    case 1: return {QStringLiteral("Quay sang trái"), sound("turn_left.mp3")};
    case 2: return {QStringLiteral("Quay sang phải"), sound("turn_right.mp3")};
    case 3: return {QStringLiteral("Giữ nguyên khuôn mặt"), sound("stay_still.mp3")};
    default: break;
  }
  return {};
}

// Works from the latest angle, not as a fixed sequence. From step 1, a percent of -60 gives 2 and
// a following 60 gives 3, but 60 straight away also gives 3, and 10 at step 2 goes back to 1.
// Exactly -50 or 50 gives 1. Step 3 is final here, so the caller has to reset the step for a new
// recording.
int nextTurnStep(int step, bool isValid, double percent) {
  if (!isValid || step >= 3) return step;
  if (percent < -50) return 2;
  if (percent > 50) return 3;
  return 1;
}

bool shouldStartSound(bool isPlaying, const QString& lastAudioPath, const QString& key, int phase) {
  const bool phaseAllows = phase != kFailed && phase != kSuccess;
  if (isPlaying) return key == kUploadingSound && phaseAllows;
  // With closer.mp3 as the last path and nothing playing, closer.mp3 is refused while no_face.mp3
  // may start. An empty last path lets the same sound start again.
  return (lastAudioPath.isEmpty() || lastAudioPath != key) && phaseAllows;
}

const QStringList& soundAssets() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. A
  // sound added to the tables above needs an entry here too, or the list no longer covers them.
  static const QStringList assets = {
      sound("intro.mp3"),   sound("no_face.mp3"), sound("closer.mp3"),    sound("two_face.mp3"),
      sound("no_mask.mp3"), sound("cover.mp3"),   sound("sunglasses.mp3"), sound("center.mp3"),
      sound("turn_left.mp3"), sound("turn_right.mp3"), sound("stay_still.mp3"), kUploadingSound};
  return assets;
}

}  // namespace LivenessPrompts
