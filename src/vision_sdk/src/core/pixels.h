#pragma once

#include <cstddef>
#include <cstdint>

// Pictures as the vision checks see them, without any toolkit: 32-bit pixels with red in the
// lowest byte, then green, blue and alpha in the top byte (memory order R, G, B, A on little
// endian processors); rows `stride` pixels apart.
namespace vision {

struct PixelsView {
  const uint32_t* data = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;

  const uint32_t* row(int y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
};

struct PixelsSpan {
  uint32_t* data = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;

  uint32_t* row(int y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
  PixelsView view() const { return {data, width, height, stride}; }
};

inline uint32_t packRgba(int r, int g, int b, int a) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(r);
}

}  // namespace vision
