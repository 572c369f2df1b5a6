#pragma once

#include <algorithm>
#include <cstdint>

#include "core/frame_conversion.h"

// The two twins of each frame conversion. Only frame_conversion.cpp chooses between them;
// tests call both.
namespace vision {

namespace portable {

// The formulas' products are multiples of 1/1024 and 1/131072 well inside double precision, so
// their double sums are exact: the same values in integers, rounded half away from zero. Since
// Y * 1024 (and Y * 131072) is a multiple of the divisor, each channel is Y plus a chroma offset
// rounded down from (term + half) / divisor; a negative sum clamps to 0 whichever way it rounds.
struct ChromaOffsets {
  int r, g, b;
};
inline int floorShift(int32_t t, int shift) { return t >> shift; }
inline ChromaOffsets chromaOffsets(int u, int v) {
  return {floorShift(v * 1436 - 179 * 1024 + 512, 10), floorShift(135 * 131072 + 65536 - u * 46549 - v * 93604, 17),
          floorShift(u * 1814 - 227 * 1024 + 512, 10)};
}
inline uint32_t yuvPixel(int y, const ChromaOffsets& o) {
  return packRgba(std::clamp(y + o.r, 0, 255), std::clamp(y + o.g, 0, 255), std::clamp(y + o.b, 0, 255), 255);
}

void convertRow(const YuvLayout& l, int y, int x0, int x1, uint32_t* out);
// Pixels (x0 .. x0 + count - 1, y) of a w x h picture to their places after `turns` quarter turns.
void placeTurned(const uint32_t* row, int x0, int count, int y, int w, int h, int turns, const PixelsSpan& out);
// A rectangle of the frame, converted and turned.
void convertRect(const YuvLayout& l, int turns, const PixelsSpan& out, int x0, int y0, int cols, int rows);

void convertYuv(const YuvLayout& frame, int turns, const PixelsSpan& out);
void convertBgra(const uint8_t* bytes, ptrdiff_t rowBytes, int w, int h, const PixelsSpan& out);
void rotatePixels(const PixelsView& source, int turns, const PixelsSpan& out);

}  // namespace portable

// The versions of the active vector target; false (nothing written) where no target fits, the
// portable twins are forced, or the layout is one they do not handle.
namespace fast {

bool convertYuv(const YuvLayout& frame, int turns, const PixelsSpan& out);
bool convertBgra(const uint8_t* bytes, ptrdiff_t rowBytes, int w, int h, const PixelsSpan& out);
bool rotatePixels(const PixelsView& source, int turns, const PixelsSpan& out);

}  // namespace fast

}  // namespace vision
