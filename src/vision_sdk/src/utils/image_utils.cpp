#include "utils/image_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/frame_conversion.h"
#include "platform/base/target_platform.h"

namespace vision {

long long nearestInt(double v) { return std::llround(v); }

namespace {

PixelsSpan spanOf(QImage& image) {
  return {reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(), image.bytesPerLine() / 4};
}

// Pictures in the SDK's layout are 32-bit aligned rows of 32-bit pixels.
PixelsView viewOf(const QImage& image) {
  return {reinterpret_cast<const uint32_t*>(image.constBits()), image.width(), image.height(),
          image.bytesPerLine() / 4};
}

std::optional<YuvLayout> layoutOf(const CameraFrame& frame) {
  if (frame.planes.size() < 3 || !frame.planes[1].bytesPerPixel) return std::nullopt;
  const CameraPlane& y = frame.planes[0];
  const CameraPlane& u = frame.planes[1];
  const CameraPlane& v = frame.planes[2];
  YuvPlanes p;
  p.width = frame.width;
  p.height = frame.height;
  p.y = reinterpret_cast<const uint8_t*>(y.bytes.constData());
  p.ySize = static_cast<size_t>(y.bytes.size());
  p.yRowBytes = y.bytesPerRow;
  p.u = reinterpret_cast<const uint8_t*>(u.bytes.constData());
  p.uSize = static_cast<size_t>(u.bytes.size());
  p.v = reinterpret_cast<const uint8_t*>(v.bytes.constData());
  p.vSize = static_cast<size_t>(v.bytes.size());
  p.chromaRowBytes = u.bytesPerRow;
  p.chromaPixelBytes = *u.bytesPerPixel;
  return yuvLayout(p);
}

// A picture whose rows start on cache lines (when their length allows), so that the converter
// writes whole lines.
QImage alignedPicture(int w, int h) {
  const qsizetype stride = static_cast<qsizetype>(w) * 4;
  void* data = std::aligned_alloc(64, static_cast<size_t>((stride * h + 63) / 64 * 64));
  if (!data) return {};
  return QImage(static_cast<uchar*>(data), w, h, stride, QImage::Format_RGBA8888, std::free, data);
}

std::optional<QImage> convertYuv(const CameraFrame& frame, int turns) {
  const std::optional<YuvLayout> l = layoutOf(frame);
  if (!l) return std::nullopt;
  QImage image = alignedPicture(turnedWidth(l->w, l->h, turns), turnedHeight(l->w, l->h, turns));
  if (image.isNull()) return std::nullopt;
  vision::convertYuv(*l, turns, spanOf(image));
  return image;
}

}  // namespace

uint32_t ImageUtils::yuv2rgb(int y, int u, int v) { return yuvToRgba(y, u, v); }

std::optional<QImage> ImageUtils::convertCameraImage(const CameraFrame& frame) {
  switch (frame.format) {
    case ImageFormatGroup::Yuv420: return convertYUV420ToImage(frame);
    case ImageFormatGroup::Bgra8888: return convertBGRA8888ToImage(frame);
    default: return std::nullopt;
  }
}

std::optional<QImage> ImageUtils::convertYUV420ToImage(const CameraFrame& frame) { return convertYuv(frame, 0); }

std::optional<QImage> ImageUtils::convertAndOrient(const CameraFrame& frame, const CameraDescription& camera) {
  const int turns = PlatformQuery::isAndroid() ? quarterTurns(camera.sensorOrientation) : 0;
  if (frame.format == ImageFormatGroup::Yuv420) return convertYuv(frame, turns);
  std::optional<QImage> picture = convertCameraImage(frame);
  if (!picture) return std::nullopt;
  return orientForPlatform(*picture, camera);
}

std::optional<QImage> ImageUtils::convertBGRA8888ToImage(const CameraFrame& frame) {
  if (frame.planes.empty()) return std::nullopt;
  const CameraPlane& plane = frame.planes[0];
  if (!plane.width || !plane.height) return std::nullopt;
  const int w = *plane.width;
  const int h = *plane.height;
  if (w <= 0 || h <= 0) return std::nullopt;
  // Rows can be padded: a stride below the row's own length means the plane is packed.
  const qsizetype stride = std::max(plane.bytesPerRow, w * 4);
  if (plane.bytes.size() < stride * (h - 1) + w * 4) return std::nullopt;
  QImage image(w, h, QImage::Format_RGBA8888);
  if (image.isNull()) return std::nullopt;
  convertBgra(reinterpret_cast<const uint8_t*>(plane.bytes.constData()), stride, w, h, spanOf(image));
  return image;
}

QImage ImageUtils::toRgba(const QImage& image) {
  if (image.format() == QImage::Format_RGBA8888) return image;
  return image.convertToFormat(QImage::Format_RGBA8888);
}

QImage ImageUtils::rotateClockwise(const QImage& source, int degrees) {
  const int turns = quarterTurns(degrees);
  if (source.isNull() || turns == 0) return source;
  const QImage src = toRgba(source);
  QImage out(turnedWidth(src.width(), src.height(), turns), turnedHeight(src.width(), src.height(), turns),
             QImage::Format_RGBA8888);
  rotatePixels(viewOf(src), turns, spanOf(out));
  return out;
}

QImage ImageUtils::orientForPlatform(const QImage& image, const CameraDescription& camera) {
  if (!PlatformQuery::isAndroid()) return image;
  return rotateClockwise(image, camera.sensorOrientation);
}

QRect ImageUtils::cropRect(const QSize& picture, const SdkConfig& config) {
  const double W = picture.width();
  const double H = picture.height();
  const double sw = config.screenSize.width();
  const double sh = config.screenSize.height();
  const MaskView& m = config.maskView;
  const double r = (sw / sh) * (H / W);
  double fx, fy, fw, fh;
  if (r >= 1 || std::isnan(r)) {
    const double d = sw * H / W;
    fx = m.left / sw;
    fy = (m.top + (d - sh) / 2) / d;
    fw = m.width / sw;
    fh = m.height / d;
  } else {
    const double d = sh * W / H;
    fx = (m.left + (d - sw) / 2) / d;
    fy = m.top / sh;
    fw = m.width / d;
    fh = m.height / sh;
  }
  auto toInt = [](double v) -> int {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp<long long>(nearestInt(v), INT32_MIN / 2, INT32_MAX / 2));
  };
  return QRect(toInt(fx * W), toInt(fy * H), toInt(fw * W), toInt(fh * H));
}

QImage ImageUtils::crop(const QImage& source, const QRect& rect) {
  if (source.isNull()) return {};
  const QImage src = toRgba(source);
  const int W = src.width();
  const int H = src.height();
  const int x = std::clamp(rect.x(), 0, W - 1);
  const int y = std::clamp(rect.y(), 0, H - 1);
  int w = rect.width();
  int h = rect.height();
  if (x + w > W) w = W - x;
  if (y + h > H) h = H - y;
  if (w <= 0 || h <= 0) return {};
  // A view into the source's rows, no copy: it keeps the source's pixels alive, and writing to it
  // detaches it from them as with any shared picture.
  auto* owner = new QImage(src);
  return QImage(owner->constScanLine(y) + 4 * x, w, h, owner->bytesPerLine(), QImage::Format_RGBA8888,
                [](void* info) { delete static_cast<QImage*>(info); }, owner);
}

QImage ImageUtils::cropImage(const QImage& image, const SdkConfig& config) {
  if (image.isNull()) return {};
  return crop(image, cropRect(image.size(), config));
}

QSize ImageUtils::resizeTarget(const QSize& picture) {
  const double W = picture.width();
  const double H = picture.height();
  const double r = W / H;
  if (r >= 4.0 / 3.0 || std::isnan(r)) return QSize(static_cast<int>(nearestInt(480 * r)), 480);
  return QSize(640, static_cast<int>(nearestInt(640 * H / W)));
}

QImage ImageUtils::resizeNearest(const QImage& source, const QSize& size) {
  if (source.isNull() || size.isEmpty()) return {};
  const QImage src = toRgba(source);
  if (src.size() == size) return src.copy();
  const long long W = src.width();
  const long long H = src.height();
  const int nw = size.width();
  const int nh = size.height();
  QImage out(nw, nh, QImage::Format_RGBA8888);
  std::vector<int> columns(nw);
  for (int x = 0; x < nw; ++x) columns[x] = static_cast<int>(x * W / nw);
  for (int y = 0; y < nh; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(src.constScanLine(static_cast<int>(y * H / nh)));
    auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < nw; ++x) dst[x] = row[columns[x]];
  }
  return out;
}

void ImageUtils::sampleNearestRgb(const QImage& source, const QSize& size, const float* table, float* out) {
  const QImage src = toRgba(source);
  vision::sampleNearestRgb(viewOf(src), size.width(), size.height(), table, out);
}

QImage ImageUtils::resize(const QImage& image) {
  if (image.isNull()) return {};
  return resizeNearest(image, resizeTarget(image.size()));
}

}  // namespace vision
