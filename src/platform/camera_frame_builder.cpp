/*
 * Converts pictures to camera frames in the two phone layouts and back again. On the way in, the
 * source is first brought to a 32-bit format so that its rows can be read as QRgb; the YUV path
 * then writes luma at full size and chroma averaged over blocks of two by two pixels. On the way
 * back, toImage follows the strides stored in the planes and gives a null image for frames it
 * cannot read. Chroma is halved in both directions, so a YUV round trip loses colour detail.
 */
#include "platform/camera_frame_builder.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds before clamping: 255.5 becomes 256 and then 255, where a bare cast of 256 would wrap to
// 0.
uchar clampByte(double v) { return static_cast<uchar>(std::clamp(std::lround(v), 0L, 255L)); }

// Full-range BT.601, the inverse of the conversion the vision checks apply.
uchar lumaOf(QRgb p) { return clampByte(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)); }
uchar cbOf(double r, double g, double b) { return clampByte(-0.168736 * r - 0.331264 * g + 0.5 * b + 128.0); }
// Pure red gives 0.5 * 255 + 128 = 255.5, a case that needs the clamp.
uchar crOf(double r, double g, double b) { return clampByte(0.5 * r - 0.418688 * g - 0.081312 * b + 128.0); }

}  // namespace

namespace CameraFrameBuilder {

CameraFrame yuv420FromImage(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  const int w = image.width();
  const int h = image.height();
  // Rounded up so that an odd last column or row still gets a chroma sample: 5 pixels give 3.
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;

  QByteArray luma(w * h, Qt::Uninitialized);
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = reinterpret_cast<uchar*>(luma.data()) + y * w;
    for (int x = 0; x < w; ++x) out[x] = lumaOf(row[x]);
  }

  // One V/U buffer as on Android (NV21): rows of 2 * cw bytes, V first.
  const int chromaRow = 2 * cw;
  QByteArray vu(chromaRow * ch, Qt::Uninitialized);
  for (int cy = 0; cy < ch; ++cy) {
    for (int cx = 0; cx < cw; ++cx) {
      double r = 0, g = 0, b = 0;
      int n = 0;
      for (int dy = 0; dy < 2; ++dy) {
        const int y = 2 * cy + dy;
        if (y >= h) continue;
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int dx = 0; dx < 2; ++dx) {
          const int x = 2 * cx + dx;
          if (x >= w) continue;
          r += qRed(row[x]);
          g += qGreen(row[x]);
          b += qBlue(row[x]);
          ++n;
        }
      }
      // n is 4 inside the picture, 2 on an odd edge and 1 in an odd corner; it is never 0, since
      // each block starts inside the picture.
      r /= n;
      g /= n;
      b /= n;
      vu[cy * chromaRow + 2 * cx] = static_cast<char>(crOf(r, g, b));
      vu[cy * chromaRow + 2 * cx + 1] = static_cast<char>(cbOf(r, g, b));
    }
  }

  CameraFrame frame;
  frame.format = ImageFormatGroup::Yuv420;
  frame.width = w;
  frame.height = h;
  frame.planes.push_back(CameraPlane{luma, w, 1, std::nullopt, std::nullopt});
  // The U and V planes are copies of that buffer from its second byte and up to its last, as a
  // camera's planes reach the module: by value, two bytes a sample, each one byte short of it.
  frame.planes.push_back(CameraPlane{vu.mid(1), chromaRow, 2, std::nullopt, std::nullopt});
  // For a 4 x 4 picture the buffer holds 8 bytes and each chroma plane 7; the last sample sits at
  // index 6 in both, so the missing byte is never read.
  frame.planes.push_back(CameraPlane{vu.left(vu.size() - 1), chromaRow, 2, std::nullopt, std::nullopt});
  return frame;
}

CameraFrame bgra8888FromImage(const QImage& source) {
  // ARGB32 in memory on a little-endian machine is B, G, R, A.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const int w = image.width();
  const int h = image.height();
  QByteArray bytes(w * h * 4, Qt::Uninitialized);
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* out = reinterpret_cast<uchar*>(bytes.data()) + y * w * 4;
    for (int x = 0; x < w; ++x) {
      out[4 * x] = static_cast<uchar>(qBlue(row[x]));
      out[4 * x + 1] = static_cast<uchar>(qGreen(row[x]));
      out[4 * x + 2] = static_cast<uchar>(qRed(row[x]));
      out[4 * x + 3] = static_cast<uchar>(qAlpha(row[x]));
    }
  }
  CameraFrame frame;
  frame.format = ImageFormatGroup::Bgra8888;
  frame.width = w;
  frame.height = h;
  frame.planes.push_back(CameraPlane{bytes, w * 4, 4, w, h});
  return frame;
}

CameraFrame fromImage(const QImage& image, ImageFormatGroup format) {
  return format == ImageFormatGroup::Bgra8888 ? bgra8888FromImage(image) : yuv420FromImage(image);
}

QImage toImage(const CameraFrame& frame) {
  const int w = frame.width;
  const int h = frame.height;
  if (w <= 0 || h <= 0) return {};
  if (frame.format == ImageFormatGroup::Bgra8888 && !frame.planes.empty()) {
    const CameraPlane& p = frame.planes[0];
    // Each row counts with its full stride, so a frame whose last row lacks its padding is
    // refused.
    if (p.bytes.size() < p.bytesPerRow * h) return {};
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
      const uchar* in = reinterpret_cast<const uchar*>(p.bytes.constData()) + y * p.bytesPerRow;
      QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < w; ++x) out[x] = qRgba(in[4 * x + 2], in[4 * x + 1], in[4 * x], in[4 * x + 3]);
    }
    return image;
  }
  if (frame.format != ImageFormatGroup::Yuv420 || frame.planes.size() < 3) return {};
  const CameraPlane& yp = frame.planes[0];
  const CameraPlane& up = frame.planes[1];
  const CameraPlane& vp = frame.planes[2];
  // Taken from the U plane, as is the chroma row stride below, and applied to V too: both planes
  // must share one layout.
  const int pixelStride = up.bytesPerPixel.value_or(1);
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int yi = y * yp.bytesPerRow + x;
      // With chroma rows of 8 bytes and a pixel stride of 2, x = 5 and y = 3 give 1 * 8 + 2 * 2 =
      // 12, the same index for all four pixels of the block.
      const int ci = (y / 2) * up.bytesPerRow + (x / 2) * pixelStride;
      // A plane too short for one pixel drops the whole picture instead of returning part of it.
      if (yi >= yp.bytes.size() || ci >= up.bytes.size() || ci >= vp.bytes.size()) return {};
      const double Y = static_cast<uchar>(yp.bytes[yi]);
      const double U = static_cast<uchar>(up.bytes[ci]) - 128.0;
      const double V = static_cast<uchar>(vp.bytes[ci]) - 128.0;
      // Pure red, stored as Y 76, U 85 and V 255, comes back as (254, 0, 0): rounding costs a
      // step.
      out[x] = qRgb(clampByte(Y + 1.402 * V), clampByte(Y - 0.344136 * U - 0.714136 * V), clampByte(Y + 1.772 * U));
    }
  }
  return image;
}

}  // namespace CameraFrameBuilder
