#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <memory>

#include "platform/camera_service.h"
#include "platform/base/target_platform.h"
#include "sim_camera_service.h"

struct SimCameraState;
class BackgroundVideoWriter;

// A controller of the simulated camera. Its timer replays the service's pictures as
// preview frames; still pictures and videos are written to the temporary directory.
class SimCameraController : public CameraController {
  Q_OBJECT
 public:
  SimCameraController(const CameraDescription& description, ResolutionPreset preset, bool enableAudio,
                      std::shared_ptr<SimCameraState> state);
  ~SimCameraController() override;

  // Preview size that the camera reports for a preset: landscape, as phone cameras report it.
  static QSize presetSize(ResolutionPreset preset, TargetPlatform platform);

  void initialize(std::function<void(std::optional<QString> error)> done) override;
  bool isInitialized() const override { return initialized_; }
  QSize previewSize() const override;
  QWidget* createPreviewWidget(QWidget* parent) override;

  void startImageStream(std::function<void(const CameraFrame&)> onFrame) override;
  void stopImageStream() override;
  bool isStreamingImages() const override { return static_cast<bool>(onFrame_); }

  void takePicture(std::function<void(Result<QString> path)> done) override;
  bool isTakingPicture() const override { return picturesPending_ > 0; }

  void prepareForVideoRecording() override {}
  void startVideoRecording(std::function<void(std::optional<QString> error)> done) override;
  void stopVideoRecording(std::function<void(Result<QString> path)> done) override;
  bool isRecordingVideo() const override { return static_cast<bool>(recorder_); }

  void dispose() override;
  bool isDisposed() const { return disposed_; }

  // One frame now, as the timer would deliver it (tests drive the stream with it).
  void deliverFrame();
  // Frames delivered since the camera was opened.
  int deliveredFrames() const { return tick_; }
  // Pictures whose frames are made ahead, off the UI thread, for the current pictures.
  int preparedPictures() const { return static_cast<int>(prepared_.size()); }
  // The picture currently shown, upright, at the preview size turned to portrait.
  QImage currentPicture() const;
  // The frame layout of the stream (fixed when the stream starts).
  ImageFormatGroup streamFormat() const;
  // Follows the service's frame interval.
  void restartTimer();

 signals:
  void pictureChanged();

 private:
  // One replayed picture as shown and as the stream delivers it.
  struct Prepared {
    QImage upright;
    CameraFrame frame;
    ImageFormatGroup format = ImageFormatGroup::Unknown;
  };
  // How the stream's frames lie against the picture shown: turned clockwise back by `turn`
  // degrees, and mirrored, they are the picture.
  struct SensorLayout {
    int turn = 0;
    bool mirrored = false;
  };
  static QImage sensorPicture(const QImage& upright, SensorLayout layout);
  static Prepared prepare(const QImage& picture, QSize size, ImageFormatGroup format, SensorLayout layout);
  void prepareAhead();
  SensorLayout sensorLayout() const;
  void refreshPicture();
  QSize uprightSize() const;
  bool hasFault(SimCameraService::Fault fault) const;

  std::shared_ptr<SimCameraState> state_;
  TargetPlatform platform_;
  QTimer timer_;
  bool initialized_ = false;
  bool disposed_ = false;
  std::function<void(const CameraFrame&)> onFrame_;
  ImageFormatGroup streamFormat_ = ImageFormatGroup::Yuv420;
  std::shared_ptr<BackgroundVideoWriter> recorder_;
  std::shared_ptr<BackgroundVideoWriter> finishing_;  // stopped, its file still being closed
  QString recordingPath_;
  int picturesPending_ = 0;

  QHash<int, Prepared> prepared_;  // by picture index, made ahead for the current pictures
  int preparedVersion_ = -1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int tick_ = 0;
  int shownIndex_ = -1;
  int shownVersion_ = -1;
  QImage upright_;
  CameraFrame frame_;
  ImageFormatGroup frameFormat_ = ImageFormatGroup::Unknown;
};
