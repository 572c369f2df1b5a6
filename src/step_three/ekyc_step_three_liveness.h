#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "apis/http_answer.h"
#include "platform/base/result.h"
#include "helpers/throttler.h"
#include "platform/base/module_clock.h"
#include "utils/sdk_config.h"

class EKycMediumText;
class EKycStepThreeLivenessNotifier;
class EKycStepThreeRecordingButton;
class EKycStepThreeZoomInOutAnim;
class QAbstractButton;
class QLabel;
class ScreenCamera;
class SoundPlayer;
namespace vision {
class FaceValidation;
struct Detection;
}  // namespace vision

// Route "/step_three_liveness": the guided face video. The camera picture fills the screen
// under the face frame; every preview frame goes to the on-device face checks. One clearly
// visible face starts a countdown from 3, then a recording of about eight seconds during which
// the prompts lead the head left, right and still; the video is uploaded and a "SUCCESS"
// answer opens screen 4.1, from which a return reopens the camera in the success phase. A
// failed upload offers a retry; from the third failure of a visit on, the attempt-limit notice
// leads back to step one.
//
// The phase and the prompt live in EKycStepThreeLivenessNotifier; timers run on the module clock.
// Timers, answers, sounds and face results that come after the screen is gone do nothing.
// While another page covers it the screen rests: no timers, camera, sound or face checks;
// shown again, it goes on in its phase (a face video that was under way starts over).
class EKycStepThreeLiveness : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kDefaultVideoError = QStringLiteral("Không nhận diện được khuôn mặt, vui lòng thử lại");

  explicit EKycStepThreeLiveness(QWidget* parent = nullptr);
  ~EKycStepThreeLiveness() override;

  // The two callbacks of the face checks (public: the checks call them, and tests script them).
  void onFaceLivenessCallback(bool isValid, const QString& name, const QString& message);
  void onFaceDetectionCallback(const std::vector<vision::Detection>& faces, const QImage& crop, bool isValid,
                               const QString& name, const QString& message, double percent);

  void onClosePressed();
  void onSwitchCamera();

  int faceTurnStep() const { return faceTurnStep_; }
  int countDownValue() const { return countDownValue_; }
  int recordSecondsLeft() const { return recordSecondsLeft_; }
  int livenessRetryCount() const { return livenessRetryCount_; }
  const QString& lastAudioPath() const { return lastAudioPath_; }
  ScreenCamera* camera() const { return camera_; }
  vision::FaceValidation* faceValidation() const { return faceValidation_.get(); }
  const vision::SdkConfig* sdkConfig() const { return sdkConfig_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int phase() const;
  // The page the person is on (dialogs over it included) and not resting.
  bool isShown() const;
  void stopTimers();
  void resumeShown();
  // The camera picture back without a new opening when one is open or opening.
  void reopenCamera();
  void initBrinexSDK();
  void onNewCameraSelected();
  void _disposeCamera();
  void _resetState();
  void startTimer_3_secondCountDown();
  void startVideoRecording();
  void startTimer();
  void onRecordingTick();
  void onRecordingStopped(const Result<QString>& file);
  void onUploadAnswer(bool success, const QString& message);
  void showUploadOutcome(bool success, const QString& message);
  void openAudio(const QString& assetKey);
  void disposeAssetAudioPlayer();
  void _handleVideoError(const QString& message = kDefaultVideoError);
  void showLivenessErrorDialog();
  void refresh();
  void relayout();

  EKycStepThreeLivenessNotifier& state_;
  ScreenCamera* camera_ = nullptr;
  std::shared_ptr<vision::SdkConfig> sdkConfig_;
  std::unique_ptr<vision::FaceValidation> faceValidation_;
  bool isSdkInitialized_ = false;
  Throttler messageThrottler_{1000};
  Throttler buttonStateThrottler_{300};
  Throttler turnMessageThrottler_{1000};
  std::unique_ptr<SoundPlayer> _assetsAudioPlayer;
  QString lastAudioPath_;
  int faceTurnStep_ = 0;
  int countDownValue_ = 3;
  int recordSecondsLeft_ = 7;
  int livenessRetryCount_ = 0;
  bool hasReset_ = false;   // this visit reached its waiting phase once
  bool resting_ = false;    // covered by another page since it was last shown
  bool uploading_ = false;  // this visit's video is on its way and its answer not yet in
  std::unique_ptr<ModuleClock::Timer> startupDelay_;
  std::unique_ptr<ModuleClock::Timer> resetWait_;
  std::unique_ptr<ModuleClock::Timer> _timer_3_secondCountDown;
  std::unique_ptr<ModuleClock::Timer> _timer;

  QLabel* countdown_ = nullptr;
  QLabel* faceFrame_ = nullptr;
  EKycStepThreeZoomInOutAnim* zoomHint_ = nullptr;
  QAbstractButton* switch_ = nullptr;
  QAbstractButton* close_ = nullptr;
  EKycStepThreeRecordingButton* recording_ = nullptr;
  QWidget* messageBox_ = nullptr;
  EKycMediumText* message_ = nullptr;
  QLabel* noCamera_ = nullptr;
  QPointer<QWidget> limitDialog_;
};
