#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/pixels.h"

// Camera frames to pictures. Every conversion has a fast path, compiled for each vector target
// (frame_conversion_simd.cpp), and a portable twin; both give the same bytes.
namespace vision {

// The planes of a YUV 4:2:0 frame as the camera hands them over.
struct YuvPlanes {
  int width = 0;
  int height = 0;
  const uint8_t* y = nullptr;
  size_t ySize = 0;
  int yRowBytes = 0;  // below the width: packed rows
  const uint8_t* u = nullptr;
  size_t uSize = 0;
  const uint8_t* v = nullptr;
  size_t vSize = 0;
  int chromaRowBytes = 0;
  int chromaPixelBytes = 0;
};

// A frame whose planes hold every byte its layout reads.
struct YuvLayout {
  int w = 0, h = 0;
  const uint8_t* luma = nullptr;
  const uint8_t* us = nullptr;
  const uint8_t* vs = nullptr;
  ptrdiff_t lumaStride = 0, chromaStride = 0, pixelStride = 0;
  size_t uSize = 0, vSize = 0;  // bytes the chroma planes hold, at least what the layout reads
};

// None when a plane is shorter than its layout says or a stride is not positive.
std::optional<YuvLayout> yuvLayout(const YuvPlanes& planes);

// One pixel by the documented integer formula.
uint32_t yuvToRgba(int y, int u, int v);

// Clockwise quarter turns for an angle in degrees; 0 for angles that are no multiple of 90.
int quarterTurns(int degrees);

// Size of a w x h picture after `turns` quarter turns.
inline int turnedWidth(int w, int h, int turns) { return turns % 2 ? h : w; }
inline int turnedHeight(int w, int h, int turns) { return turns % 2 ? w : h; }

// Converts the frame and turns it clockwise by `turns` quarter turns in one pass; `out` has the
// turned size.
void convertYuv(const YuvLayout& frame, int turns, const PixelsSpan& out);

// BGRA 8888 rows (`rowBytes` apart) to pictures: bytes 2, 1, 0, 3 of each pixel become R, G, B, A.
void convertBgra(const uint8_t* bytes, ptrdiff_t rowBytes, int w, int h, const PixelsSpan& out);

// `out` is `source` turned clockwise by `turns` quarter turns (1 to 3).
void rotatePixels(const PixelsView& source, int turns, const PixelsSpan& out);

// Exact nearest neighbour to w x h (destination (x, y) takes source (x * W / w, y * H / h)), then
// R, G, B of each pixel through `table` (256 values) into `out`, w * h * 3 floats.
void sampleNearestRgb(const PixelsView& source, int w, int h, const float* table, float* out);

}  // namespace vision
