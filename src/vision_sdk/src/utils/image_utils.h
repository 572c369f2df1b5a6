#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <optional>

#include "platform/base/camera_types.h"
#include "utils/sdk_config.h"

namespace vision {

// Conversions from camera frames to pictures, and the crops and resizes the checks use.
// Pictures are QImage::Format_RGBA8888: read as a 32-bit value, alpha is the top byte and
// red the lowest byte (little-endian memory order R, G, B, A).
class ImageUtils {
 public:
  // None when the format is neither YUV 4:2:0 nor BGRA 8888, or the planes are too short.
  static std::optional<QImage> convertCameraImage(const CameraFrame& frame);
  static std::optional<QImage> convertYUV420ToImage(const CameraFrame& frame);
  static std::optional<QImage> convertBGRA8888ToImage(const CameraFrame& frame);

  // convertCameraImage then orientForPlatform in one pass, without the unturned picture.
  static std::optional<QImage> convertAndOrient(const CameraFrame& frame, const CameraDescription& camera);

  // One RGBA pixel, packed as described above.
  static uint32_t yuv2rgb(int y, int u, int v);

  // Clockwise by a multiple of 90 degrees; any other angle leaves the picture as it is.
  static QImage rotateClockwise(const QImage& image, int degrees);

  // On Android the frame is turned by the camera's sensor orientation; elsewhere unchanged.
  static QImage orientForPlatform(const QImage& image, const CameraDescription& camera);

  // The window of `config` on a cover-fitted preview, in picture pixels, before clamping.
  static QRect cropRect(const QSize& picture, const SdkConfig& config);
  // Cuts the window; a window reaching past the picture yields a smaller crop.
  static QImage cropImage(const QImage& image, const SdkConfig& config);
  // Cuts a rectangle, clamping it into the picture (never padding). The crop shares the picture's
  // pixels (its rows keep the picture's bytes per line) and keeps them alive.
  static QImage crop(const QImage& image, const QRect& rect);

  // Size that covers 640 x 480 with the picture's aspect ratio.
  static QSize resizeTarget(const QSize& picture);
  static QImage resize(const QImage& image);

  // Exact nearest-neighbour: destination (x, y) takes source (x * W / newW, y * H / newH).
  static QImage resizeNearest(const QImage& image, const QSize& size);

  // resizeNearest to `size`, then R, G, B of each pixel through `table` (256 values) into `out`
  // (size.width() * size.height() * 3 floats), without the resized picture. `source` must not be null.
  static void sampleNearestRgb(const QImage& source, const QSize& size, const float* table, float* out);

  // Any picture in the SDK's pixel layout.
  static QImage toRgba(const QImage& image);
};

// Integer nearest to v, halves away from zero.
long long nearestInt(double v);

}  // namespace vision
