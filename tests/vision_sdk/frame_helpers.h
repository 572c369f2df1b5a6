#pragma once

#include <QImage>
#include <cstdint>

#include "platform/base/camera_types.h"

namespace vision::testing {

// A YUV 4:2:0 frame with a pattern that differs per pixel; rows padded to `lumaStride` and
// `chromaStride` bytes, chroma interleaved when `pixelStride` is 2 (U and V views of one buffer).
inline CameraFrame makeYuvFrame(int w, int h, int pixelStride, int lumaStride = 0, int chromaStride = 0) {
  if (lumaStride < w) lumaStride = w;
  const int cw = (w + 1) / 2;
  const int ch = (h + 1) / 2;
  if (chromaStride < cw * pixelStride) chromaStride = cw * pixelStride;
  CameraFrame f;
  f.format = ImageFormatGroup::Yuv420;
  f.width = w;
  f.height = h;
  QByteArray y(lumaStride * h, char(0xEE));  // padding bytes must never show
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) y[r * lumaStride + c] = char((r * 7 + c * 13) & 0xFF);
  QByteArray u(chromaStride * ch, char(0xEE)), v(chromaStride * ch, char(0xEE));
  QByteArray uv(chromaStride * ch + 1, char(0xEE));
  for (int r = 0; r < ch; ++r)
    for (int c = 0; c < cw; ++c) {
      const char uu = char((40 + r * 11 + c * 3) & 0xFF);
      const char vv = char((200 - r * 5 + c * 17) & 0xFF);
      if (pixelStride == 1) {
        u[r * chromaStride + c] = uu;
        v[r * chromaStride + c] = vv;
      } else {
        uv[r * chromaStride + c * pixelStride] = uu;
        uv[r * chromaStride + c * pixelStride + 1] = vv;
      }
    }
  CameraPlane py{y, lumaStride, 1, std::nullopt, std::nullopt};
  if (pixelStride == 1) {
    f.planes = {py, CameraPlane{u, chromaStride, 1, std::nullopt, std::nullopt},
                CameraPlane{v, chromaStride, 1, std::nullopt, std::nullopt}};
  } else {
    f.planes = {py, CameraPlane{uv.left(uv.size() - 1), chromaStride, pixelStride, std::nullopt, std::nullopt},
                CameraPlane{uv.mid(1), chromaStride, pixelStride, std::nullopt, std::nullopt}};
  }
  return f;
}

// A BGRA frame of a picture, rows padded to `stride` bytes.
inline CameraFrame makeBgraFrame(const QImage& picture, int stride = 0) {
  const QImage src = picture.convertToFormat(QImage::Format_RGBA8888);
  const int w = src.width(), h = src.height();
  if (stride < w * 4) stride = w * 4;
  QByteArray bytes(stride * h, char(0x55));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uchar* p = src.constScanLine(y) + 4 * x;
      char* o = bytes.data() + y * stride + 4 * x;
      o[0] = char(p[2]);
      o[1] = char(p[1]);
      o[2] = char(p[0]);
      o[3] = char(p[3]);
    }
  CameraFrame f;
  f.format = ImageFormatGroup::Bgra8888;
  f.width = w;
  f.height = h;
  f.planes = {CameraPlane{bytes, stride, 4, w, h}};
  return f;
}

// A picture whose every pixel differs: red = x, green = y, blue = x + y (mod 256).
inline QImage gradient(int w, int h) {
  QImage img(w, h, QImage::Format_RGBA8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixelColor(x, y, QColor(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
  return img;
}

}  // namespace vision::testing
