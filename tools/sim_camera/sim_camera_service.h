#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/camera_service.h"

struct SimCameraState;

// A camera service for the desktop and the tests. It lists a back and a front camera
// (Android-like sensor orientations) and replays pictures as their preview.
class SimCameraService : public CameraService {
 public:
  enum class Mode { BackAndFront, None, BackOnly, Failing };

  // The error text the failing service answers with, as the camera service words it.
  static const QString kFailureText;

  // Faults of single operations, for the screens' failure paths; the camera list stays.
  enum class Fault {
    InitFails,      // initialize answers the permission error
    StillFails,     // takePicture answers an error
    RecordRefused,  // startVideoRecording answers an error
    NoVideoFile,    // stopVideoRecording gives no file
  };
  // "init", "still", "record", "nofile"; anything else gives nothing.
  static std::optional<Fault> parseFault(const QString& name);
  // Reaches open controllers at their next operation.
  void setFault(Fault fault, bool on = true);
  void clearFaults();
  bool hasFault(Fault fault) const;

  explicit SimCameraService(Mode mode = Mode::BackAndFront);
  ~SimCameraService() override;

  // "sim" (back and front), "none", "one" (back only), "fail"; anything else gives nothing.
  static std::optional<Mode> parseMode(const QString& name);

  void setMode(Mode mode);
  Mode mode() const;

  // Pictures that the cameras of `lens` replay, upright as the user would see them. No
  // pictures: a generated test picture. Changes reach open controllers at their next frame.
  void setPictures(CameraLensDirection lens, const QList<QImage>& pictures);
  // The same from image files; fails on the first file that cannot be read.
  Result<bool> setPictureFiles(CameraLensDirection lens, const QStringList& files);

  // Time between two frames; 0 stops the timer, frames then come only from
  // SimCameraController::deliverFrame (tests).
  void setFrameIntervalMs(int ms);
  // How many frames each picture is held before the next one.
  void setFramesPerPicture(int frames);
  // Frame layout of the stream; nothing: by platform (BGRA 8888 on iOS, YUV 4:2:0 elsewhere).
  void setStreamFormat(std::optional<ImageFormatGroup> format);

  // The cameras that availableCameras reports in the current mode.
  std::vector<CameraDescription> cameras() const;

  void availableCameras(std::function<void(Result<std::vector<CameraDescription>>)> done) override;
  std::unique_ptr<CameraController> createController(const CameraDescription& description,
                                                     ResolutionPreset preset, bool enableAudio) override;

 private:
  std::shared_ptr<SimCameraState> state_;
};
