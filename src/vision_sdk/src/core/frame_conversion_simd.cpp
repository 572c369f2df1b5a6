// The fast paths of the frame conversions, written once over Highway and compiled for every
// target of this build (AVX-512, AVX2, NEON; the plain fallback has none and leaves the frames
// to the portable twins). They give the portable twins' bytes: the same integer arithmetic.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/frame_conversion_simd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/cache_control.h>

#include <algorithm>
#include <optional>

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
using D8 = hn::ScalableTag<uint8_t>;
using D16 = hn::ScalableTag<int16_t>;
using DU16 = hn::ScalableTag<uint16_t>;
using VU = hn::Vec<DU>;
using V8 = hn::Vec<D8>;
using V16 = hn::Vec<D16>;
constexpr int N = static_cast<int>(hn::MaxLanes(DU()));

// A frame is converted in blocks of 16 rows by 64 columns into a buffer that stays in L1, then
// written out N x N pixels at a time, turned in registers. Rows and columns beyond the last
// whole block take the portable path.
constexpr int kRows = 16;
constexpr int kCols = 64;
constexpr int kStep = 4 * N;  // pixels of a row converted at once: a vector of bytes
static_assert(kCols % kStep == 0 && kRows % N == 0, "whole steps of pixels in a block");

struct Block {
  alignas(64) uint32_t px[kRows][kCols];
};

// How a block reads its chroma: 2N samples a vector, `pixelStride` bytes apart. With 2 the
// plain load reads the byte after the last sample; at the end of a plane the tight one reads
// from the byte before the first instead (the sample in each lane's upper byte).
enum class Chroma { kPlain, kTight };

template <Chroma kMode>
HWY_INLINE V16 loadChroma(const uint8_t* p, ptrdiff_t pixelStride) {
  const D16 d;
  const DU16 du;
  if (pixelStride == 1) return hn::PromoteTo(d, hn::LoadU(hn::Rebind<uint8_t, D16>(), p));
  if constexpr (kMode == Chroma::kTight) return hn::BitCast(d, hn::ShiftRight<8>(hn::BitCast(du, hn::LoadU(D8(), p - 1))));
  return hn::And(hn::BitCast(d, hn::LoadU(D8(), p)), hn::Set(d, 0xFF));
}

// The offset of one channel as bytes, each sample's for both of its pixels, split into the part
// to add and the part to take away: adding one and taking away the other with saturation gives
// the channel clamped to 0..255, y + offset whichever its sign.
struct ByteOffsets {
  V8 up, down;
};

HWY_INLINE ByteOffsets bytesOf(V16 o) {
  const D16 d;
  const V16 up = hn::Max(o, hn::Zero(d));
  const V16 down = hn::Sub(up, o);
  const V16 twice = hn::Set(d, 0x0101);  // an offset below 256 in both bytes of its lane
  return {hn::BitCast(D8(), hn::Mul(up, twice)), hn::BitCast(D8(), hn::Mul(down, twice))};
}

// The chroma offsets of 2N samples (see portable::chromaOffsets) in 16-bit lanes. Red and blue:
// (s * 32 * k + 2^14) >> 15 is (s * k + 512) >> 10, one rounding multiply. Green: 135 less
// (u * 46549 + v * 93604 + 65535) >> 17, the products split in 16-bit halves and the carry of
// the low halves counted.
struct Offsets {
  ByteOffsets r, g, b;
};

HWY_INLINE Offsets offsetsOf(V16 u, V16 v) {
  const D16 d;
  const DU16 du;
  const V16 r = hn::Sub(hn::MulFixedPoint15(hn::ShiftLeft<5>(v), hn::Set(d, 1436)), hn::Set(d, 179));
  const V16 b = hn::Sub(hn::MulFixedPoint15(hn::ShiftLeft<5>(u), hn::Set(d, 1814)), hn::Set(d, 227));
  const auto uu = hn::BitCast(du, u), vv = hn::BitCast(du, v);
  const auto pl = hn::Mul(uu, hn::Set(du, 46549)), ql = hn::Mul(vv, hn::Set(du, 28068));  // 93604 - 65536
  const auto high = hn::Add(hn::Add(hn::MulHigh(uu, hn::Set(du, 46549)), hn::MulHigh(vv, hn::Set(du, 28068))), vv);
  const auto low = hn::Add(pl, ql);
  // Adding 65535 to the low halves carries once unless they are zero, once more if they overflowed.
  const auto carries = hn::Sub(hn::Min(low, hn::Set(du, 1)), hn::VecFromMask(du, hn::Ne(hn::SaturatedAdd(pl, ql), low)));
  const V16 g = hn::Sub(hn::Set(d, 135), hn::BitCast(d, hn::ShiftRight<1>(hn::Add(high, carries))));
  return {bytesOf(r), bytesOf(g), bytesOf(b)};
}

HWY_INLINE V8 channel(V8 y, const ByteOffsets& o) { return hn::SaturatedSub(hn::SaturatedAdd(y, o.up), o.down); }

// Pixel column, within a step of 4N, held by column `at` of a block written out of order: the
// interleaving works within 128-bit blocks, so vector q of a step holds pixels 16k + 4q + i at
// lanes 4k + i. The quarter turns place each column where it belongs instead of reordering.
constexpr int pixelAt(int at) {
  const int q = at / N, j = at % N;
  return 16 * (j / 4) + 4 * q + j % 4;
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

// Rows y0 .. y0 + 15 (y0 even), columns x0 .. x0 + 63 (x0 even) of the frame into `block`, 4N
// pixels of two rows at a time; in pixel order (kOrdered) or in the order of pixelAt.
template <Chroma kMode, bool kOrdered>
HWY_INLINE void convertBlock(const YuvLayout& l, int x0, int y0, Block& block) {
  prefetchAhead(l, x0, y0);
  const D8 d8;
  const V8 alpha = hn::Set(d8, 0xFF);
  for (int cr = 0; cr < kRows / 2; ++cr) {
    const int y = y0 + 2 * cr;
    const ptrdiff_t chromaRow = l.chromaStride * (y / 2);
    for (int cx = 0; cx < kCols; cx += kStep) {
      const ptrdiff_t c = chromaRow + l.pixelStride * ((x0 + cx) / 2);
      const Offsets o = offsetsOf(loadChroma<kMode>(l.us + c, l.pixelStride), loadChroma<kMode>(l.vs + c, l.pixelStride));
      for (int dy = 0; dy < 2; ++dy) {
        const V8 luma = hn::LoadU(d8, l.luma + static_cast<ptrdiff_t>(y + dy) * l.lumaStride + x0 + cx);
        const V8 r = channel(luma, o.r), g = channel(luma, o.g), b = channel(luma, o.b);
        uint32_t* dst = &block.px[2 * cr + dy][cx];
        if constexpr (kOrdered) {
          hn::StoreInterleaved4(r, g, b, alpha, d8, reinterpret_cast<uint8_t*>(dst));
        } else {
          const hn::Repartition<uint16_t, D8> d16;
          const DU du;
          const auto rgLo = hn::BitCast(d16, hn::InterleaveLower(d8, r, g));
          const auto rgHi = hn::BitCast(d16, hn::InterleaveUpper(d8, r, g));
          const auto baLo = hn::BitCast(d16, hn::InterleaveLower(d8, b, alpha));
          const auto baHi = hn::BitCast(d16, hn::InterleaveUpper(d8, b, alpha));
          hn::Store(hn::BitCast(du, hn::InterleaveLower(d16, rgLo, baLo)), du, dst);
          hn::Store(hn::BitCast(du, hn::InterleaveUpper(d16, rgLo, baLo)), du, dst + N);
          hn::Store(hn::BitCast(du, hn::InterleaveLower(d16, rgHi, baHi)), du, dst + 2 * N);
          hn::Store(hn::BitCast(du, hn::InterleaveUpper(d16, rgHi, baHi)), du, dst + 3 * N);
        }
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
// their places after `turns` quarter turns; (x0, y0) and the source in pixel order.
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

// Columns tx .. tx + N - 1 of a block written in the order of pixelAt, all 16 rows, after a
// quarter turn (turns 1 or 3): each turned row takes 16 pixels, a line of 64 bytes, written
// piece after piece (one vector on AVX-512, two on AVX2, four on NEON).
template <int kTurns>
HWY_INLINE void placeColumns(const Block& block, int tx, int x0, int y0, int w, int h, const PixelsSpan& out) {
  const DU d;
  constexpr int G = kRows / N;
  VU r[G][N];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i) r[g][i] = hn::Load(d, &block.px[g * N + (kTurns == 1 ? N - 1 - i : i)][tx]);
    nnrt::HWY_NAMESPACE::simd_transpose::transposeSquare(d, r[g]);
  }
  const int step = tx / kStep * kStep;
#pragma GCC unroll 16
  for (int c = 0; c < N; ++c) {
    const int x = x0 + step + pixelAt(tx - step + c);
    uint32_t* row = kTurns == 1 ? out.row(x) + (h - kRows - y0) : out.row(w - 1 - x) + y0;
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) store(row + g * N, r[kTurns == 1 ? G - 1 - g : g][c]);
  }
}

// How the chroma of the block at (x0, y0) can be read inside both planes: plainly, tightly (at
// the planes' ends, two bytes a sample), or not at all (the portable path takes the block).
std::optional<Chroma> chromaReads(const YuvLayout& l, int x0, int y0) {
  const ptrdiff_t first = l.chromaStride * (y0 / 2) + l.pixelStride * (x0 / 2);
  const ptrdiff_t lastSample = l.chromaStride * (y0 / 2 + kRows / 2 - 1) + l.pixelStride * ((x0 + kCols) / 2 - 1);
  const size_t size = std::min(l.uSize, l.vSize);
  if (static_cast<size_t>(lastSample + l.pixelStride) <= size) return Chroma::kPlain;
  if (l.pixelStride == 2 && first >= 1 && static_cast<size_t>(lastSample + 1) <= size) return Chroma::kTight;
  return std::nullopt;
}

template <Chroma kMode>
HWY_INLINE void convertAndPlace(const YuvLayout& l, int x0, int y0, int turns, Block& block, const PixelsSpan& out) {
  if (turns % 2 == 0) {
    convertBlock<kMode, true>(l, x0, y0, block);
    for (int tx = 0; tx < kCols; tx += N)
      for (int ty = 0; ty < kRows; ty += N) placeTile(&block.px[ty][tx], kCols, x0 + tx, y0 + ty, l.w, l.h, turns, out);
    return;
  }
  convertBlock<kMode, false>(l, x0, y0, block);
  for (int tx = 0; tx < kCols; tx += N) {
    if (turns == 1) placeColumns<1>(block, tx, x0, y0, l.w, l.h, out);
    else placeColumns<3>(block, tx, x0, y0, l.w, l.h, out);
  }
}

bool convertYuvHere(const YuvLayout& l, int turns, const PixelsSpan& out) {
  if (l.pixelStride != 1 && l.pixelStride != 2) return false;
  const int fullRows = l.h / kRows * kRows;
  const int fullCols = l.w / kCols * kCols;
  Block block;
  for (int y0 = 0; y0 < fullRows; y0 += kRows)
    for (int x0 = 0; x0 < fullCols; x0 += kCols) {
      const std::optional<Chroma> reads = chromaReads(l, x0, y0);
      if (!reads) portable::convertRect(l, turns, out, x0, y0, kCols, kRows);
      else if (*reads == Chroma::kPlain) convertAndPlace<Chroma::kPlain>(l, x0, y0, turns, block, out);
      else convertAndPlace<Chroma::kTight>(l, x0, y0, turns, block, out);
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
