#include "utils/image_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/target_platform.h"

namespace vision {

long long nearestInt(double v) { return std::llround(v); }

namespace {

uint32_t packRgba(int r, int g, int b, int a) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(r);
}

// Rows can be padded: a stride below the row's own length means the plane is packed.
int rowStride(int bytesPerRow, int rowBytes) { return bytesPerRow >= rowBytes ? bytesPerRow : rowBytes; }

// Bytes a plane needs for `rows` rows whose last one holds `lastRowBytes`.
qsizetype neededBytes(int stride, int rows, int lastRowBytes) {
  if (rows <= 0) return 0;
  return static_cast<qsizetype>(stride) * (rows - 1) + lastRowBytes;
}

// The products are multiples of 1/1024 and 1/131072 well inside double precision, so the
// formulas' double sums are exact: the same values in integers, rounded half away from zero.
// A negative sum clamps to 0 whichever way it rounds, so a floor shift of t + half is enough;
// every term fits 32 bits.
inline int clampedShift(int32_t t, int shift) {
  return std::clamp((t + (int32_t{1} << (shift - 1))) >> shift, 0, 255);
}

// Chroma terms of one 2 x 2 block, scaled as the formulas' denominators.
struct ChromaTerms {
  int32_t r, g, b;
};
inline ChromaTerms chromaTerms(int u, int v) {
  return {v * 1436 - 179 * 1024, 135 * 131072 - u * 46549 - v * 93604, u * 1814 - 227 * 1024};
}
inline uint32_t yuvPixel(int y, const ChromaTerms& c) {
  const int r = clampedShift(y * 1024 + c.r, 10);
  const int g = clampedShift(y * 131072 + c.g, 17);
  const int b = clampedShift(y * 1024 + c.b, 10);
  return packRgba(r, g, b, 255);
}
inline uint32_t yuvPixel(int y, int u, int v) { return yuvPixel(y, chromaTerms(u, v)); }

}  // namespace

uint32_t ImageUtils::yuv2rgb(int y, int u, int v) { return yuvPixel(y, u, v); }

std::optional<QImage> ImageUtils::convertCameraImage(const CameraFrame& frame) {
  switch (frame.format) {
    case ImageFormatGroup::Yuv420: return convertYUV420ToImage(frame);
    case ImageFormatGroup::Bgra8888: return convertBGRA8888ToImage(frame);
    default: return std::nullopt;
  }
}

namespace {

// Where the planes of a YUV 4:2:0 frame are, once their sizes have been checked.
struct YuvLayout {
  int w = 0, h = 0;
  const uint8_t* luma = nullptr;
  const uint8_t* us = nullptr;
  const uint8_t* vs = nullptr;
  int lumaStride = 0, chromaStride = 0, pixelStride = 0;

  void convertRow(int y, uint32_t* out) const {
    const uint8_t* lumaRow = luma + static_cast<qsizetype>(y) * lumaStride;
    const qsizetype chromaRow = static_cast<qsizetype>(chromaStride) * (y / 2);
    const uint8_t* uRow = us + chromaRow;
    const uint8_t* vRow = vs + chromaRow;
    const int pairs = w / 2;
    for (int i = 0; i < pairs; ++i) {
      const qsizetype c = static_cast<qsizetype>(pixelStride) * i;
      const ChromaTerms terms = chromaTerms(uRow[c], vRow[c]);
      out[2 * i] = yuvPixel(lumaRow[2 * i], terms);
      out[2 * i + 1] = yuvPixel(lumaRow[2 * i + 1], terms);
    }
    if (w % 2) {
      const qsizetype c = static_cast<qsizetype>(pixelStride) * pairs;
      out[w - 1] = yuvPixel(lumaRow[w - 1], chromaTerms(uRow[c], vRow[c]));
    }
  }
};

std::optional<YuvLayout> yuvLayout(const CameraFrame& frame) {
  const int w = frame.width;
  const int h = frame.height;
  if (w <= 0 || h <= 0 || frame.planes.size() < 3 || !frame.planes[1].bytesPerPixel) return std::nullopt;
  const CameraPlane& yPlane = frame.planes[0];
  const CameraPlane& uPlane = frame.planes[1];
  const CameraPlane& vPlane = frame.planes[2];
  const int pixelStride = *uPlane.bytesPerPixel;
  const int chromaStride = uPlane.bytesPerRow;
  const int lumaStride = rowStride(yPlane.bytesPerRow, w);
  if (pixelStride <= 0 || chromaStride < 0) return std::nullopt;

  // Refuse frames whose planes are shorter than their layout says, instead of reading past them.
  const int chromaRows = (h + 1) / 2;
  const int lastChroma = pixelStride * ((w - 1) / 2) + 1;
  if (yPlane.bytes.size() < neededBytes(lumaStride, h, w) ||
      uPlane.bytes.size() < neededBytes(chromaStride, chromaRows, lastChroma) ||
      vPlane.bytes.size() < neededBytes(chromaStride, chromaRows, lastChroma))
    return std::nullopt;
  YuvLayout l;
  l.w = w;
  l.h = h;
  l.luma = reinterpret_cast<const uint8_t*>(yPlane.bytes.constData());
  l.us = reinterpret_cast<const uint8_t*>(uPlane.bytes.constData());
  l.vs = reinterpret_cast<const uint8_t*>(vPlane.bytes.constData());
  l.lumaStride = lumaStride;
  l.chromaStride = chromaStride;
  l.pixelStride = pixelStride;
  return l;
}

int quarterTurns(int degrees) {
  const int turns = ((degrees % 360) + 360) % 360;
  return turns % 90 == 0 ? turns / 90 : 0;
}

// Writes rows [y0, y0 + rows) of a w x h picture, turned clockwise, into `out`; in tiles, so
// that the column-wise writes stay in cache.
void rotateRows(const uchar* src, qsizetype srcStride, int w, int h, int y0, int rows, int turns, QImage& out) {
  uchar* bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  constexpr int kTile = 32;
  for (int ty = 0; ty < rows; ty += kTile) {
    for (int tx = 0; tx < w; tx += kTile) {
      const int yEnd = std::min(ty + kTile, rows);
      const int xEnd = std::min(tx + kTile, w);
      for (int r = ty; r < yEnd; ++r) {
        const auto* row = reinterpret_cast<const uint32_t*>(src + r * srcStride);
        const int y = y0 + r;
        if (turns == 1) {
          for (int x = tx; x < xEnd; ++x) reinterpret_cast<uint32_t*>(bits + x * stride)[h - 1 - y] = row[x];
        } else if (turns == 2) {
          auto* dst = reinterpret_cast<uint32_t*>(bits + (h - 1 - y) * stride);
          for (int x = tx; x < xEnd; ++x) dst[w - 1 - x] = row[x];
        } else {
          for (int x = tx; x < xEnd; ++x) reinterpret_cast<uint32_t*>(bits + (w - 1 - x) * stride)[y] = row[x];
        }
      }
    }
  }
}

}  // namespace

std::optional<QImage> ImageUtils::convertYUV420ToImage(const CameraFrame& frame) {
  const std::optional<YuvLayout> l = yuvLayout(frame);
  if (!l) return std::nullopt;
  QImage image(l->w, l->h, QImage::Format_RGBA8888);
  for (int y = 0; y < l->h; ++y) l->convertRow(y, reinterpret_cast<uint32_t*>(image.scanLine(y)));
  return image;
}

std::optional<QImage> ImageUtils::convertAndOrient(const CameraFrame& frame, const CameraDescription& camera) {
  const int turns = PlatformQuery::isAndroid() ? quarterTurns(camera.sensorOrientation) : 0;
  if (frame.format != ImageFormatGroup::Yuv420 || turns == 0) {
    std::optional<QImage> picture = convertCameraImage(frame);
    if (!picture) return std::nullopt;
    return orientForPlatform(*picture, camera);
  }
  const std::optional<YuvLayout> l = yuvLayout(frame);
  if (!l) return std::nullopt;
  // Strips of rows are converted into a buffer that stays in cache, then turned into place.
  constexpr int kStrip = 32;
  const bool swap = turns != 2;
  QImage out(swap ? l->h : l->w, swap ? l->w : l->h, QImage::Format_RGBA8888);
  std::vector<uint32_t> strip(static_cast<size_t>(l->w) * kStrip);
  for (int y0 = 0; y0 < l->h; y0 += kStrip) {
    const int rows = std::min(kStrip, l->h - y0);
    for (int r = 0; r < rows; ++r) l->convertRow(y0 + r, strip.data() + static_cast<size_t>(r) * l->w);
    rotateRows(reinterpret_cast<const uchar*>(strip.data()), static_cast<qsizetype>(l->w) * 4, l->w, l->h, y0, rows,
               turns, out);
  }
  return out;
}

std::optional<QImage> ImageUtils::convertBGRA8888ToImage(const CameraFrame& frame) {
  if (frame.planes.empty()) return std::nullopt;
  const CameraPlane& plane = frame.planes[0];
  if (!plane.width || !plane.height) return std::nullopt;
  const int w = *plane.width;
  const int h = *plane.height;
  if (w <= 0 || h <= 0) return std::nullopt;
  const int stride = rowStride(plane.bytesPerRow, w * 4);
  if (plane.bytes.size() < neededBytes(stride, h, w * 4)) return std::nullopt;

  QImage image(w, h, QImage::Format_RGBA8888);
  const auto* src = reinterpret_cast<const uint8_t*>(plane.bytes.constData());
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = src + static_cast<qsizetype>(y) * stride;
    auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + 4 * x;
      out[x] = packRgba(p[2], p[1], p[0], p[3]);
    }
  }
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
  const int w = src.width();
  const int h = src.height();
  const bool swap = turns != 2;
  QImage out(swap ? h : w, swap ? w : h, QImage::Format_RGBA8888);
  rotateRows(src.constBits(), src.bytesPerLine(), w, h, 0, h, turns, out);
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
  QImage out(w, h, QImage::Format_RGBA8888);
  for (int row = 0; row < h; ++row)
    std::memcpy(out.scanLine(row), src.constScanLine(y + row) + 4 * x, static_cast<size_t>(w) * 4);
  return out;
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
  const long long W = src.width();
  const long long H = src.height();
  const int nw = size.width();
  const int nh = size.height();
  std::vector<int> columns(nw);
  for (int x = 0; x < nw; ++x) columns[x] = static_cast<int>(x * W / nw);
  for (int y = 0; y < nh; ++y) {
    const uchar* row = src.constScanLine(static_cast<int>(y * H / nh));
    for (int x = 0; x < nw; ++x) {
      const uchar* p = row + 4 * columns[x];
      *out++ = table[p[0]];
      *out++ = table[p[1]];
      *out++ = table[p[2]];
    }
  }
}

QImage ImageUtils::resize(const QImage& image) {
  if (image.isNull()) return {};
  return resizeNearest(image, resizeTarget(image.size()));
}

}  // namespace vision
