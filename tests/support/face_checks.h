#pragma once

#include <gtest/gtest.h>

#include "face_validation/face_validation.h"
#include "platform/camera_frame_builder.h"
#include "sim_camera/face_pictures.h"
#include "support/event_pump.h"

// One YUV camera frame of the fixture's face in the middle of the picture.
inline CameraFrame centredFaceFrame() {
  const auto photo = SimFacePictures::FacePhoto::load(QStringLiteral(EKYC_FIXTURES_DIR "/astronaut.png"));
  return CameraFrameBuilder::fromImage(SimFacePictures::draw(photo, SimFacePictures::Kind::Centre),
                                       ImageFormatGroup::Yuv420);
}

// Hands the face checks one frame once their models and workers are ready, and waits until
// both workers have answered for it.
inline void analyseOnce(vision::FaceValidation* checks, const CameraFrame& frame) {
  ASSERT_NE(checks, nullptr);
  ASSERT_TRUE(pumpUntil([checks] { return checks->isReady(); }));
  checks->runDetect(frame);
  ASSERT_TRUE(checks->isDetecting());
  ASSERT_TRUE(pumpUntil([checks] { return !checks->isDetecting() && !checks->isRecognising(); }));
}
