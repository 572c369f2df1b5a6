// The fast paths of the frame conversions, written once over Highway and compiled for every
// target of this build (AVX-512, AVX2, NEON; the plain fallback has none and leaves the frames
// to the portable twins). They give the portable twins' bytes: the same integer arithmetic.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/frame_conversion_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/cache_control.h>

#include "core/frame_conversion_fast.h"
#include "runtime/cpu_features.h"
#include "runtime/simd_transpose_inl.h"

HWY_BEFORE_NAMESPACE();
namespace vision {
namespace HWY_NAMESPACE {

#if HWY_TARGET & (HWY_EMU128 | HWY_SCALAR)

bool convertYuvHere(const YuvLayout&, int, const PixelsSpan&) { return false; }
bool convertBgraHere(const uint8_t*, ptrdiff_t, int, int, const PixelsSpan&) { return false; }
bool rotatePixelsHere(const PixelsView&, int, const PixelsSpan&) { return false; }

#else

namespace hn = hwy::HWY_NAMESPACE;
using DU = hn::ScalableTag<uint32_t>;
using DI = hn::ScalableTag<int32_t>;
using VU = hn::Vec<DU>;
using VI = hn::Vec<DI>;
constexpr int N = static_cast<int>(hn::MaxLanes(DU()));

// A frame is converted in blocks of 16 rows by 64 columns into a buffer that stays in L1, then
// written out N x N pixels at a time, turned in registers. Rows and columns beyond the last
// whole block take the portable path.
constexpr int kRows = 16;
constexpr int kCols = 64;

struct Block {
  alignas(64) uint32_t px[kRows][kCols];
};

// Chroma offsets of N samples (see portable::chromaOffsets).
struct Offsets {
  VI r, g, b;
};

HWY_INLINE Offsets offsetsOf(VI u, VI v) {
  const DI d;
  const VI r = hn::ShiftRight<10>(hn::Add(hn::Mul(v, hn::Set(d, 1436)), hn::Set(d, -179 * 1024 + 512)));
  const VI g = hn::ShiftRight<17>(hn::Sub(hn::Set(d, 135 * 131072 + 65536),
                                          hn::Add(hn::Mul(u, hn::Set(d, 46549)), hn::Mul(v, hn::Set(d, 93604)))));
  const VI b = hn::ShiftRight<10>(hn::Add(hn::Mul(u, hn::Set(d, 1814)), hn::Set(d, -227 * 1024 + 512)));
  return {r, g, b};
}

// N chroma samples, `pixelStride` bytes apart (1 or 2); with 2, the byte after the last sample
// is read too (convertYuvHere checks that the plane has it).
HWY_INLINE VI loadChroma(const uint8_t* p, ptrdiff_t pixelStride) {
  const DI d;
  if (pixelStride == 1) return hn::PromoteTo(d, hn::LoadU(hn::Rebind<uint8_t, DI>(), p));
  const hn::Rebind<uint16_t, DI> d16;
  return hn::And(hn::PromoteTo(d, hn::LoadU(d16, reinterpret_cast<const uint16_t*>(p))), hn::Set(d, 0xFF));
}

// The offsets of one channel for 4N pixels, from those of the 2N chroma samples they take (two
// vectors of N), as bytes: each sample's for both of its pixels, split into the part to add and
// the part to take away. Adding one and taking away the other with saturation gives the channel
// clamped to 0..255: y + offset whichever its sign.
struct ByteOffsets {
  hn::Vec<hn::ScalableTag<uint8_t>> up, down;
};

HWY_INLINE ByteOffsets bytesOf(VI first, VI second) {
  const hn::Repartition<int16_t, DI> d16;
  const hn::Rebind<int16_t, DI> half;
  const hn::ScalableTag<uint8_t> d8;
  const auto o = hn::Combine(d16, hn::DemoteTo(half, second), hn::DemoteTo(half, first));  // in order
  const auto up = hn::Max(o, hn::Zero(d16));
  const auto down = hn::Max(hn::Neg(o), hn::Zero(d16));
  // An offset below 256 in a 16-bit lane, copied into its upper byte: the same for both pixels.
  return {hn::BitCast(d8, hn::Or(up, hn::ShiftLeft<8>(up))), hn::BitCast(d8, hn::Or(down, hn::ShiftLeft<8>(down)))};
}

template <class V8>
HWY_INLINE V8 channel(V8 y, const ByteOffsets& o) {
  return hn::SaturatedSub(hn::SaturatedAdd(y, o.up), o.down);
}

// A fresh frame is in memory, not in the caches, and a block reads 24 rows at once: more streams
// than the hardware prefetcher follows. The block two ahead is asked for while this one is converted.
constexpr int kPrefetchAhead = 2 * kCols;

HWY_INLINE void prefetchAhead(const YuvLayout& l, int x0, int y0) {
  const int x = x0 + kPrefetchAhead;
  for (int r = 0; r < kRows; ++r) hwy::Prefetch(l.luma + static_cast<ptrdiff_t>(y0 + r) * l.lumaStride + x);
  for (int cr = 0; cr < kRows / 2; ++cr) {
    const ptrdiff_t at = l.chromaStride * (y0 / 2 + cr) + l.pixelStride * (x / 2);
    hwy::Prefetch(l.us + at);
    hwy::Prefetch(l.vs + at);
  }
}

// Rows y0 .. y0 + 15 (y0 even), columns x0 .. x0 + 63 (x0 even) of the frame into `block`,
// 4N pixels of two rows at a time: their channels as bytes, stored interleaved with the alpha.
HWY_INLINE void convertBlock(const YuvLayout& l, int x0, int y0, Block& block) {
  prefetchAhead(l, x0, y0);
  const hn::ScalableTag<uint8_t> d8;
  constexpr int M = 4 * N;
  static_assert(kCols % M == 0, "whole steps of pixels in a block row");
  const auto alpha = hn::Set(d8, 0xFF);
  for (int cr = 0; cr < kRows / 2; ++cr) {
    const int y = y0 + 2 * cr;
    const ptrdiff_t chromaRow = l.chromaStride * (y / 2);
    for (int cx = 0; cx < kCols; cx += M) {
      const ptrdiff_t c = l.pixelStride * ((x0 + cx) / 2);
      const uint8_t* u = l.us + chromaRow + c;
      const uint8_t* v = l.vs + chromaRow + c;
      const ptrdiff_t second = l.pixelStride * N;
      const Offsets a = offsetsOf(loadChroma(u, l.pixelStride), loadChroma(v, l.pixelStride));
      const Offsets b = offsetsOf(loadChroma(u + second, l.pixelStride), loadChroma(v + second, l.pixelStride));
      const ByteOffsets r = bytesOf(a.r, b.r), g = bytesOf(a.g, b.g), bl = bytesOf(a.b, b.b);
      for (int dy = 0; dy < 2; ++dy) {
        const auto luma = hn::LoadU(d8, l.luma + static_cast<ptrdiff_t>(y + dy) * l.lumaStride + x0 + cx);
        hn::StoreInterleaved4(channel(luma, r), channel(luma, g), channel(luma, bl), alpha, d8,
                              reinterpret_cast<uint8_t*>(&block.px[2 * cr + dy][cx]));
      }
    }
  }
}

// A whole cache line of the picture goes straight to memory: the picture is larger than the
// caches, and this spares reading each line before writing it.
HWY_INLINE void store(uint32_t* dst, VU v) {
  const DU d;
  if ((reinterpret_cast<uintptr_t>(dst) & (N * 4 - 1)) == 0 && N * 4 >= 32) hn::Stream(v, d, dst);
  else hn::StoreU(v, d, dst);
}

// Writes the N x N pixels at (x0, y0) of a w x h picture, rows `stride` apart in `src`, to
// their places after `turns` quarter turns.
HWY_INLINE void placeTile(const uint32_t* src, ptrdiff_t stride, int x0, int y0, int w, int h, int turns,
                          const PixelsSpan& out) {
  const DU d;
  if (turns == 2) {
    for (int i = 0; i < N; ++i)
      hn::StoreU(hn::Reverse(d, hn::LoadU(d, src + i * stride)), d, out.row(h - 1 - (y0 + i)) + (w - N - x0));
    return;
  }
  if (turns == 0) {
    for (int i = 0; i < N; ++i) hn::StoreU(hn::LoadU(d, src + i * stride), d, out.row(y0 + i) + x0);
    return;
  }
  // A quarter turn clockwise reads the rows bottom up; three quarters top down.
  VU r[N];
#pragma GCC unroll 16
  for (int i = 0; i < N; ++i) r[i] = hn::LoadU(d, src + (turns == 1 ? N - 1 - i : i) * stride);
  nnrt::HWY_NAMESPACE::simd_transpose::transposeSquare(d, r);
#pragma GCC unroll 16
  for (int c = 0; c < N; ++c) {
    uint32_t* dst = turns == 1 ? out.row(x0 + c) + (h - N - y0) : out.row(w - 1 - (x0 + c)) + y0;
    store(dst, r[c]);
  }
}

// Whether the chroma reads of the block at (x0, y0) stay inside both planes.
bool chromaFits(const YuvLayout& l, int x0, int y0) {
  const ptrdiff_t lastRow = l.chromaStride * (y0 / 2 + kRows / 2 - 1);
  const ptrdiff_t end = lastRow + l.pixelStride * ((x0 + kCols) / 2 - 1) + l.pixelStride;
  return static_cast<size_t>(end) <= l.uSize && static_cast<size_t>(end) <= l.vSize;
}

bool convertYuvHere(const YuvLayout& l, int turns, const PixelsSpan& out) {
  if (l.pixelStride != 1 && l.pixelStride != 2) return false;
  const int fullRows = l.h / kRows * kRows;
  const int fullCols = l.w / kCols * kCols;
  Block block;
  for (int y0 = 0; y0 < fullRows; y0 += kRows)
    for (int x0 = 0; x0 < fullCols; x0 += kCols) {
      if (!chromaFits(l, x0, y0)) {
        portable::convertRect(l, turns, out, x0, y0, kCols, kRows);
        continue;
      }
      convertBlock(l, x0, y0, block);
      // Column by column, so that the tiles one above the other, which fill the same lines of a
      // turned picture, are written one after the other.
      for (int tx = 0; tx < kCols; tx += N)
        for (int ty = 0; ty < kRows; ty += N)
          placeTile(&block.px[ty][tx], kCols, x0 + tx, y0 + ty, l.w, l.h, turns, out);
    }
  hwy::FlushStream();
  if (fullCols < l.w) portable::convertRect(l, turns, out, fullCols, 0, l.w - fullCols, fullRows);
  if (fullRows < l.h) portable::convertRect(l, turns, out, 0, fullRows, l.w, l.h - fullRows);
  return true;
}

bool convertBgraHere(const uint8_t* bytes, ptrdiff_t rowBytes, int w, int h, const PixelsSpan& out) {
  const hn::ScalableTag<uint8_t> d8;
  alignas(16) static constexpr uint8_t kOrder[16] = {2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15};
  const auto order = hn::LoadDup128(d8, kOrder);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = bytes + static_cast<ptrdiff_t>(y) * rowBytes;
    uint32_t* dst = out.row(y);
    int x = 0;
    for (; x + N <= w; x += N)
      hn::StoreU(hn::TableLookupBytes(hn::LoadU(d8, row + 4 * x), order), d8, reinterpret_cast<uint8_t*>(dst + x));
    for (; x < w; ++x) {
      const uint8_t* p = row + 4 * x;
      dst[x] = packRgba(p[2], p[1], p[0], p[3]);
    }
  }
  return true;
}

bool rotatePixelsHere(const PixelsView& s, int turns, const PixelsSpan& out) {
  const int fullRows = s.height / N * N;
  const int fullCols = s.width / N * N;
  for (int y0 = 0; y0 < fullRows; y0 += N)
    for (int x0 = 0; x0 < fullCols; x0 += N) placeTile(s.row(y0) + x0, s.stride, x0, y0, s.width, s.height, turns, out);
  hwy::FlushStream();
  for (int y = 0; y < s.height; ++y) {
    const int x0 = y < fullRows ? fullCols : 0;
    portable::placeTurned(s.row(y) + x0, x0, s.width - x0, y, s.width, s.height, turns, out);
  }
  return true;
}

#endif  // HWY_TARGET & (HWY_EMU128 | HWY_SCALAR)

}  // namespace HWY_NAMESPACE
}  // namespace vision
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vision::fast {

HWY_EXPORT(convertYuvHere);
HWY_EXPORT(convertBgraHere);
HWY_EXPORT(rotatePixelsHere);

bool convertYuv(const YuvLayout& frame, int turns, const PixelsSpan& out) {
  return nnrt::fastPathsAllowed() && HWY_DYNAMIC_DISPATCH(convertYuvHere)(frame, turns, out);
}

bool convertBgra(const uint8_t* bytes, ptrdiff_t rowBytes, int w, int h, const PixelsSpan& out) {
  return nnrt::fastPathsAllowed() && HWY_DYNAMIC_DISPATCH(convertBgraHere)(bytes, rowBytes, w, h, out);
}

bool rotatePixels(const PixelsView& source, int turns, const PixelsSpan& out) {
  return nnrt::fastPathsAllowed() && HWY_DYNAMIC_DISPATCH(rotatePixelsHere)(source, turns, out);
}

}  // namespace vision::fast

#endif  // HWY_ONCE
