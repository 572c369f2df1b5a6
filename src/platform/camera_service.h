#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/camera_types.h"
#include "platform/base/result.h"

class QWidget;

// A camera opened at a resolution preset. Created unopened; the screen initialises,
// uses and disposes it. Callbacks arrive on the UI thread.
class CameraController : public QObject {
  Q_OBJECT
 public:
  CameraController(const CameraDescription& description, ResolutionPreset preset, bool enableAudio)
      : description_(description), preset_(preset), enableAudio_(enableAudio) {}
  ~CameraController() override = default;

  const CameraDescription& description() const { return description_; }
  ResolutionPreset resolutionPreset() const { return preset_; }
  bool enableAudio() const { return enableAudio_; }
  // Frame format asked of the camera; nothing means the camera's default.
  std::optional<ImageFormatGroup> imageFormatGroup() const { return std::nullopt; }

  // Opens the camera; `done` gets an error text on failure.
  virtual void initialize(std::function<void(std::optional<QString> error)> done) = 0;
  virtual bool isInitialized() const = 0;
  // Size of the preview pictures in pixels, once initialised.
  virtual QSize previewSize() const = 0;
  // A widget that shows the live preview (owned by `parent`).
  virtual QWidget* createPreviewWidget(QWidget* parent) = 0;

  virtual void startImageStream(std::function<void(const CameraFrame&)> onFrame) = 0;
  virtual void stopImageStream() = 0;
  virtual bool isStreamingImages() const = 0;

  // Writes a JPEG still picture and gives its path.
  virtual void takePicture(std::function<void(Result<QString> path)> done) = 0;
  // A still picture is being taken now (from takePicture until its answer).
  virtual bool isTakingPicture() const { return false; }

  virtual void prepareForVideoRecording() = 0;
  virtual void startVideoRecording(std::function<void(std::optional<QString> error)> done) = 0;
  // Ends the recording and gives the path of the video file.
  virtual void stopVideoRecording(std::function<void(Result<QString> path)> done) = 0;
  virtual bool isRecordingVideo() const = 0;

  // Releases the camera; the controller is unusable afterwards.
  virtual void dispose() = 0;

  // Preview width over height; 0 before the camera is initialised.
  double previewAspectRatio() const {
    const QSize s = previewSize();
    return s.isEmpty() ? 0.0 : double(s.width()) / s.height();
  }

 signals:
  // A value above changed: initialised, a picture or a recording started or ended, disposed.
  void changed();

 private:
  CameraDescription description_;
  ResolutionPreset preset_;
  bool enableAudio_;
};

// The device's camera service: the camera list and controllers.
class CameraService {
 public:
  virtual ~CameraService() = default;

  // The cameras in the order the device reports them; an error is the camera service's own.
  virtual void availableCameras(std::function<void(Result<std::vector<CameraDescription>>)> done) = 0;
  virtual std::unique_ptr<CameraController> createController(const CameraDescription& description,
                                                             ResolutionPreset preset, bool enableAudio) = 0;

  // The service in use (not owned). Start-up installs one before the first page.
  static CameraService* instance();
  static void setInstance(CameraService* service);
};
