#pragma once

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <memory>
#include <vector>

#include "ai_service/models/detection.h"
#include "capture/capture_upload_steps.h"
#include "helpers/throttler.h"
#include "platform/base/camera_types.h"
#include "platform/base/module_clock.h"

class CaptureCamera;
class CaptureImageButton;
class CaptureLivenessNotifier;
class EKycMediumText;
class StepTwoProgressIndicator;
namespace CaptureFiles {
class DisposableFile;
}  // namespace CaptureFiles
namespace vision {
class FaceValidation;
struct SdkConfig;
}  // namespace vision

// Host face capture (route "/capture_liveness"): the live front camera under the face frame,
// prompts from the on-device face checks, a record button that is enabled only for a valid
// face, an eight-second recording guided through a left and a right turn that keeps a frontal
// selfie, then the upload of the selfie or the video by the configured liveness type and the
// capture result to the host, whose reply returns the module to the splash or starts again.
class CaptureLiveness : public QWidget {
  Q_OBJECT
 public:
  explicit CaptureLiveness(const std::vector<CameraDescription>& cameras, QWidget* parent = nullptr);
  ~CaptureLiveness() override;

  const std::vector<CameraDescription>& cameras() const { return cameras_; }
  int selectedCameraIndex() const { return selectedCameraIndex_; }
  int faceTurnStep() const { return faceTurnStep_; }
  int recordSecondsLeft() const { return recordSecondsLeft_; }
  CaptureCamera* camera() const { return camera_; }
  vision::FaceValidation* faceValidation() const { return faceValidation_.get(); }

  QLabel* countdownLabel() const;
  QLabel* messageLabel() const;
  CaptureImageButton* recordButton() const { return record_; }
  CaptureImageButton* switchButton() const { return switch_; }
  CaptureImageButton* closeButton() const { return close_; }
  QWidget* spinner() const;

  void startVideoRecording();
  void switchCamera();
  void onBackPressed();

  // The two callbacks of the face checks.
  void onFaceLivenessCallback(bool isValid, const QString& name, const QString& message);
  void onFaceDetectionCallback(const std::vector<vision::Detection>& faces, const QImage& maskCrop, bool isValid,
                               const QString& name, const QString& message, double percent);

  static constexpr int kMaskTop = 173;
  static constexpr int kInitialSeconds = 7;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void initBrinexSDK();
  void onNewCameraSelected(int index);
  void _disposeCamera();
  void _resetState();
  void startTimer();
  void onTick();
  void upload(const std::shared_ptr<CaptureFiles::DisposableFile>& video);
  void sendResult(CaptureFiles::DisposableFile& video, CaptureUploadSteps::HostAnswer<void> read);
  // The capture cannot go on from where it is: a toast, then the start again.
  void restartWithToast(const QString& message);
  void refresh();
  void placeChildren();
  void setRecordSecondsLeft(int seconds);

  std::vector<CameraDescription> cameras_;
  CaptureLivenessNotifier& state_;
  CaptureCamera* camera_;
  int selectedCameraIndex_;
  std::shared_ptr<vision::SdkConfig> sdkConfig_;
  std::unique_ptr<vision::FaceValidation> faceValidation_;
  bool isSdkInitialized_ = false;
  Throttler messageThrottler_{1000};
  Throttler buttonStateThrottler_{300};
  Throttler turnMessageThrottler_{1000};
  int faceTurnStep_ = 0;
  std::unique_ptr<ModuleClock::Timer> _timer;  // the recording seconds
  int recordSecondsLeft_ = kInitialSeconds;
  bool startingRecording_ = false;
  bool leaving_ = false;
  // Back actions so far: an upload started before the last one belongs to a visit that was left.
  unsigned backActions_ = 0;
  bool backHandlerSet_ = false;

  QWidget* background_;
  QWidget* faceFrame_;
  QWidget* top_;
  QWidget* bottom_;
  CaptureImageButton* close_;
  QWidget* messageBox_;
  EKycMediumText* message_;
  EKycMediumText* countdown_;
  QWidget* recordSlot_;
  CaptureImageButton* record_;
  StepTwoProgressIndicator* spinner_;
  CaptureImageButton* switch_;
};
