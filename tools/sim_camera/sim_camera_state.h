#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <set>
#include <optional>

#include "sim_camera_controller.h"
#include "sim_camera_service.h"

// What a service shares with the controllers it made, so that changes reach them live.
struct SimCameraState {
  SimCameraService::Mode mode = SimCameraService::Mode::BackAndFront;
  QList<QImage> backPictures;
  QList<QImage> frontPictures;
  int version = 0;  // bumped on every picture change
  int frameIntervalMs = 33;
  int framesPerPicture = 30;
  std::optional<ImageFormatGroup> streamFormat;
  QList<QPointer<SimCameraController>> controllers;
  std::set<SimCameraService::Fault> faults;

  const QList<QImage>& picturesFor(CameraLensDirection lens) const {
    return lens == CameraLensDirection::Front ? frontPictures : backPictures;
  }
};
