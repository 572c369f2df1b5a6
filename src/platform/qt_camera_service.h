#pragma once

#include "platform/camera_service.h"

// The camera service over Qt Multimedia: the machine's video inputs, with the lens direction
// from the device position. Desktop cameras report no sensor orientation, so it is 0.
class QtCameraService : public CameraService {
 public:
  static std::vector<CameraDescription> listCameras();

  void availableCameras(std::function<void(Result<std::vector<CameraDescription>>)> done) override;
  std::unique_ptr<CameraController> createController(const CameraDescription& description,
                                                     ResolutionPreset preset, bool enableAudio) override;
};
