#pragma once

#include <QImage>

#include "platform/base/camera_types.h"

// Builds camera frames from pictures, laid out as the phone cameras deliver them:
// Android: YUV 4:2:0 in three planes over one interleaved V/U buffer (chroma pixel stride 2);
// iOS: one BGRA 8888 plane that carries its own width and height.
namespace CameraFrameBuilder {

CameraFrame yuv420FromImage(const QImage& image);
CameraFrame bgra8888FromImage(const QImage& image);
// Yuv420 or Bgra8888; any other group gives the YUV layout.
CameraFrame fromImage(const QImage& image, ImageFormatGroup format);

// The frame as a picture again (the inverse of the above, for previews and recordings).
QImage toImage(const CameraFrame& frame);

}  // namespace CameraFrameBuilder
