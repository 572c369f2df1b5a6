/*
 * Converts camera frames to RGBA pictures, turns them by quarter turns and samples them into float
 * model input. yuvLayout checks the plane sizes once; the conversions after it do no bounds checks
 * of their own, so a frame should pass through it first. The public conversions try the fast twin
 * and run the portable one over the whole picture when that returns false. In the portable code
 * convertRow makes the pixels, and placeTurned or turnRows puts them in place.
 */
#include "core/frame_conversion.h"

#include <algorithm>
#include <vector>

#include "core/frame_conversion_fast.h"

namespace vision {

namespace {

// Bytes a plane needs for `rows` rows whose last one holds `lastRowBytes`.
size_t neededBytes(ptrdiff_t stride, int rows, ptrdiff_t lastRowBytes) {
  // The last row counts without its padding: stride 8, 3 rows and 5 bytes in the last need 8 * 2 +
  // 5 = 21 bytes, not 24.
  if (rows <= 0) return 0;
  return static_cast<size_t>(stride * (rows - 1) + lastRowBytes);
}

}  // namespace

std::optional<YuvLayout> yuvLayout(const YuvPlanes& p) {
  const int w = p.width;
  const int h = p.height;
  if (w <= 0 || h <= 0 || !p.y || !p.u || !p.v) return std::nullopt;
  const ptrdiff_t pixelStride = p.chromaPixelBytes;
  const ptrdiff_t chromaStride = p.chromaRowBytes;
  // Rows can be padded: a stride below the row's own length means the plane is packed.
  const ptrdiff_t lumaStride = std::max(p.yRowBytes, w);
  if (pixelStride <= 0 || chromaStride < 0) return std::nullopt;
  // Refuse frames whose planes are shorter than their layout says, instead of reading past them.
  const int chromaRows = (h + 1) / 2;
  // Ends at the last sample itself, not at a full pixel stride. With a width of 640 and samples 2
  // bytes apart that is 2 * 319 + 1 = 639 bytes, so an interleaved plane one byte short of 640 is
  // accepted.
  const ptrdiff_t lastChroma = pixelStride * ((w - 1) / 2) + 1;
  if (p.ySize < neededBytes(lumaStride, h, w) || p.uSize < neededBytes(chromaStride, chromaRows, lastChroma) ||
      p.vSize < neededBytes(chromaStride, chromaRows, lastChroma))
    return std::nullopt;
  YuvLayout l;
  l.w = w;
  l.h = h;
  l.luma = p.y;
  l.us = p.u;
  l.vs = p.v;
  l.lumaStride = lumaStride;
  l.chromaStride = chromaStride;
  l.pixelStride = pixelStride;
  l.uSize = p.uSize;
  l.vSize = p.vSize;
  return l;
}

// With u = v = 128 the offsets are 1, -2 and 0, so y = 100 gives R 101, G 98, B 100.
uint32_t yuvToRgba(int y, int u, int v) { return portable::yuvPixel(y, portable::chromaOffsets(u, v)); }

int quarterTurns(int degrees) {
  // The remainder of a negative number is negative in C++, hence the added 360: -90 becomes 270,
  // three turns, and 450 becomes 90, one turn.
  const int turns = ((degrees % 360) + 360) % 360;
  return turns % 90 == 0 ? turns / 90 : 0;
}

namespace portable {

// x0 and x1 are frame columns, but `out` is filled from its first element, so the caller offsets
// the pointer itself.
void convertRow(const YuvLayout& l, int y, int x0, int x1, uint32_t* out) {
  const uint8_t* lumaRow = l.luma + static_cast<ptrdiff_t>(y) * l.lumaStride;
  const ptrdiff_t chromaRow = l.chromaStride * (y / 2);
  const uint8_t* uRow = l.us + chromaRow;
  const uint8_t* vRow = l.vs + chromaRow;
  for (int x = x0; x < x1;) {
    const ptrdiff_t c = l.pixelStride * (x / 2);
    const ChromaOffsets o = chromaOffsets(uRow[c], vRow[c]);
    // The two pixels of a pair share their chroma.
    const int pairEnd = std::min(x1, (x | 1) + 1);
    for (; x < pairEnd; ++x) *out++ = yuvPixel(lumaRow[x], o);
  }
}

// `w` and `h` are those of the whole picture before turning, as the mirrored positions count from
// its far edges. In a 4 x 3 picture, pixel (0, 0) goes to row 0, column 2 after one turn, to row
// 2, column 3 after two, and to row 3, column 0 after three.
void placeTurned(const uint32_t* row, int x0, int count, int y, int w, int h, int turns, const PixelsSpan& out) {
  for (int i = 0; i < count; ++i) {
    const int x = x0 + i;
    switch (turns) {
      case 1: out.row(x)[h - 1 - y] = row[i]; break;
      case 2: out.row(h - 1 - y)[w - 1 - x] = row[i]; break;
      case 3: out.row(w - 1 - x)[y] = row[i]; break;
      default: out.row(y)[x] = row[i]; break;
    }
  }
}

void convertRect(const YuvLayout& l, int turns, const PixelsSpan& out, int x0, int y0, int cols, int rows) {
  // One row is buffered and reused, as a turned row lands in a column of `out` and can't be
  // converted in place.
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int y = y0; y < y0 + rows; ++y) {
    convertRow(l, y, x0, x0 + cols, row.data());
    placeTurned(row.data(), x0, cols, y, l.w, l.h, turns, out);
  }
}

namespace {

// Writes rows [y0, y0 + rows) of a w x h picture, turned clockwise, into `out`; in tiles, so
// that the column-wise writes stay in cache.
void turnRows(const uint32_t* src, ptrdiff_t srcStride, int w, int h, int y0, int rows, int turns,
              const PixelsSpan& out) {
  constexpr int kTile = 32;
  for (int ty = 0; ty < rows; ty += kTile) {
    for (int tx = 0; tx < w; tx += kTile) {
      const int yEnd = std::min(ty + kTile, rows);
      const int xEnd = std::min(tx + kTile, w);
      for (int r = ty; r < yEnd; ++r) {
        // `src` starts at picture row y0, so r finds the source row while y, the row in the whole
        // picture, finds the destination.
        const uint32_t* row = src + r * srcStride;
        const int y = y0 + r;
        if (turns == 1) {
          for (int x = tx; x < xEnd; ++x) out.row(x)[h - 1 - y] = row[x];
        } else if (turns == 2) {
          uint32_t* dst = out.row(h - 1 - y);
          for (int x = tx; x < xEnd; ++x) dst[w - 1 - x] = row[x];
        } else if (turns == 3) {
          for (int x = tx; x < xEnd; ++x) out.row(w - 1 - x)[y] = row[x];
        } else {
          std::copy(row + tx, row + xEnd, out.row(y) + tx);
        }
      }
    }
  }
}

}  // namespace

void convertYuv(const YuvLayout& l, int turns, const PixelsSpan& out) {
  if (turns == 0) {
    // Unturned rows are contiguous in `out`, so they need no buffer.
    for (int y = 0; y < l.h; ++y) convertRow(l, y, 0, l.w, out.row(y));
    return;
  }
  // Strips of rows are converted into a buffer that stays in cache, then turned into place.
  constexpr int kStrip = 32;
  std::vector<uint32_t> strip(static_cast<size_t>(l.w) * kStrip);
  for (int y0 = 0; y0 < l.h; y0 += kStrip) {
    // The last strip can be shorter: a height of 1080 leaves 24 rows after 33 strips.
    const int rows = std::min(kStrip, l.h - y0);
    for (int r = 0; r < rows; ++r) convertRow(l, y0 + r, 0, l.w, strip.data() + static_cast<size_t>(r) * l.w);
    turnRows(strip.data(), l.w, l.w, l.h, y0, rows, turns, out);
  }
}

void convertBgra(const uint8_t* bytes, ptrdiff_t rowBytes, int w, int h, const PixelsSpan& out) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = bytes + static_cast<ptrdiff_t>(y) * rowBytes;
    uint32_t* dst = out.row(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + 4 * x;
      dst[x] = packRgba(p[2], p[1], p[0], p[3]);
    }
  }
}

void rotatePixels(const PixelsView& source, int turns, const PixelsSpan& out) {
  // The whole picture is passed as a single strip from row 0. `out` must not share memory with
  // `source`, or pixels would be overwritten before they are read.
  turnRows(source.data, source.stride, source.width, source.height, 0, source.height, turns, out);
}

}  // namespace portable

void convertYuv(const YuvLayout& frame, int turns, const PixelsSpan& out) {
  // The qualified names matter: a plain convertYuv here would call this function again.
  if (fast::convertYuv(frame, turns, out)) return;
  portable::convertYuv(frame, turns, out);
}

void convertBgra(const uint8_t* bytes, ptrdiff_t rowBytes, int w, int h, const PixelsSpan& out) {
  if (fast::convertBgra(bytes, rowBytes, w, h, out)) return;
  portable::convertBgra(bytes, rowBytes, w, h, out);
}

void rotatePixels(const PixelsView& source, int turns, const PixelsSpan& out) {
  if (fast::rotatePixels(source, turns, out)) return;
  portable::rotatePixels(source, turns, out);
}

void sampleNearestRgb(const PixelsView& source, int w, int h, const float* table, float* out) {
  const long long W = source.width;
  const long long H = source.height;
  std::vector<int> columns(static_cast<size_t>(w));
  // The product is taken in 64 bits and rounded down, so the index stays below W: 10 columns
  // sampled to 3 give 0, 3 and 6.
  for (int x = 0; x < w; ++x) columns[static_cast<size_t>(x)] = static_cast<int>(x * W / w);
  // The rows sampled are far apart and a fresh picture is in memory: the next one is asked for
  // while this one is read.
  const size_t firstByte = w > 0 ? 4 * static_cast<size_t>(columns.front()) : 0;
  const size_t lastByte = w > 0 ? 4 * static_cast<size_t>(columns.back()) : 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(source.row(static_cast<int>(y * H / h)));
    // The last output row has no successor, and (y + 1) * H / h would point one row past the
    // source.
    if (y + 1 < h) {
      const auto* next = reinterpret_cast<const uint8_t*>(source.row(static_cast<int>((y + 1) * H / h)));
      // Steps of 64 bytes, a common cache line size; a different line size affects only speed, not
      // the result.
      for (size_t b = firstByte; b <= lastByte; b += 64) __builtin_prefetch(next + b);
    }
    for (int x = 0; x < w; ++x) {
      // Four bytes a pixel, of which the fourth, alpha, is not read.
      const uint8_t* p = row + 4 * columns[static_cast<size_t>(x)];
      *out++ = table[p[0]];
      *out++ = table[p[1]];
      *out++ = table[p[2]];
    }
  }
}

}  // namespace vision
