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

// How a block reads its chroma: 2N samples a vector, one byte apart (planar) or two. Two bytes
// apart, the plain load reads the byte after the last sample; at the end of a plane the tight one
// reads from the byte before the first instead (the sample in each lane's upper byte).
enum class Chroma { kPlanar, kPlain, kTight };

template <Chroma kMode>
HWY_INLINE V16 loadChroma(const uint8_t* p) {
  const D16 d;
  if constexpr (kMode == Chroma::kPlanar) return hn::PromoteTo(d, hn::LoadU(hn::Rebind<uint8_t, D16>(), p));
  if constexpr (kMode == Chroma::kTight) return hn::BitCast(d, hn::ShiftRight<8>(hn::BitCast(DU16(), hn::LoadU(D8(), p - 1))));
  return hn::And(hn::BitCast(d, hn::LoadU(D8(), p)), hn::Set(d, 0xFF));
}

constexpr ptrdiff_t kChromaBytes[] = {1, 2, 2};  // between samples, per Chroma
template <Chroma kMode>
constexpr ptrdiff_t kPixelStride = kChromaBytes[static_cast<int>(kMode)];

// The offset of one channel as bytes, each sample's for both of its pixels, split into the part
// to add and the part to take away: adding one and taking away the other with saturation gives
// the channel clamped to 0..255, y + offset whichever its sign.
struct ByteOffsets {
  V8 up, down;
};

// Each 16-bit lane's low byte (a value below 256) in both of its bytes.
HWY_INLINE V8 twice(V16 o) {
  alignas(16) static constexpr uint8_t kLowBytes[16] = {0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14};
  const D8 d8;
  return hn::TableLookupBytes(hn::BitCast(d8, o), hn::LoadDup128(d8, kLowBytes));
}

// An offset of `plus` - `minus` (both 0 to 511) as its two parts.
HWY_INLINE ByteOffsets bytesOf(V16 plus, V16 minus) {
  const DU16 du;
  const auto p = hn::BitCast(du, plus), m = hn::BitCast(du, minus);
  return {twice(hn::BitCast(D16(), hn::SaturatedSub(p, m))), twice(hn::BitCast(D16(), hn::SaturatedSub(m, p)))};
}

// The chroma offsets of 2N samples (see portable::chromaOffsets) in 16-bit lanes, from the
// samples doubled. Red and blue: (2s * 16k + 2^14) >> 15 is (s * k + 512) >> 10, one rounding
// multiply. Green: 135 less (u * 46549 + 2v * 46802 + 65535) >> 17, the products split in 16-bit
// halves h and l: that is (hu + hv + c) >> 1 with c = ceil((lu + lv) / 65536). c is 0 only for
// u = v = 0, where the high halves are 0 too, and otherwise 1 plus the top bit of
// ceil((lu + lv) / 2) - 1; so the rounding average of the high halves' sum and that bit gives it
// without leaving 16 bits.
struct Offsets {
  ByteOffsets r, g, b;
};

HWY_INLINE Offsets offsetsOf(V16 u, V16 v) {
  const D16 d;
  const DU16 du;
  const V16 u2 = hn::Add(u, u), v2 = hn::Add(v, v);
  const V16 r = hn::MulFixedPoint15(v2, hn::Set(d, 1436 * 16));
  const V16 b = hn::MulFixedPoint15(u2, hn::Set(d, 1814 * 16));
  const auto uu = hn::BitCast(du, u), vv = hn::BitCast(du, v2);
  const auto ku = hn::Set(du, 46549), kv = hn::Set(du, 46802);
  const auto high = hn::Add(hn::MulHigh(uu, ku), hn::MulHigh(vv, kv));
  const auto halfLow = hn::AverageRound(hn::Mul(uu, ku), hn::Mul(vv, kv));
  const auto topBit = hn::ShiftRight<15>(hn::SaturatedSub(halfLow, hn::Set(du, 1)));
  const V16 g = hn::BitCast(d, hn::AverageRound(high, topBit));
  return {bytesOf(r, hn::Set(d, 179)), bytesOf(hn::Set(d, 135), g), bytesOf(b, hn::Set(d, 227))};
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

// Rows y0 .. y0 + 15 (y0 even), columns x0 .. x0 + 63 (x0 even) of the frame into `block`, 4N
// pixels of two rows at a time, the chroma offsets of a step shared by both rows; in pixel order
// (kOrdered) or in the order of pixelAt. One call a block, so that its loop keeps the registers.
template <Chroma kMode, bool kOrdered>
HWY_NOINLINE void convertBlock(const YuvLayout& l, int x0, int y0, Block& block) {
  constexpr ptrdiff_t kPs = kPixelStride<kMode>;
  const D8 d8;
  const V8 alpha = hn::Set(d8, 0xFF);
  const ptrdiff_t lumaStride = l.lumaStride, chromaStride = l.chromaStride;
  const uint8_t* luma = l.luma + static_cast<ptrdiff_t>(y0) * lumaStride + x0;
  const ptrdiff_t chroma = chromaStride * (y0 / 2) + kPs * (x0 / 2);
  const uint8_t* us = l.us + chroma;
  const uint8_t* vs = l.vs + chroma;
  for (int cr = 0; cr < kRows / 2; ++cr, luma += 2 * lumaStride, us += chromaStride, vs += chromaStride) {
    hwy::Prefetch(luma + kPrefetchAhead);
    hwy::Prefetch(luma + lumaStride + kPrefetchAhead);
    hwy::Prefetch(us + kPs * kPrefetchAhead / 2);
    hwy::Prefetch(vs + kPs * kPrefetchAhead / 2);
#pragma GCC unroll 4
    for (int cx = 0; cx < kCols; cx += kStep) {
      const Offsets o = offsetsOf(loadChroma<kMode>(us + kPs * cx / 2), loadChroma<kMode>(vs + kPs * cx / 2));
#pragma GCC unroll 2
      for (int dy = 0; dy < 2; ++dy) {
        const V8 y = hn::LoadU(d8, luma + dy * lumaStride + cx);
        const V8 r = channel(y, o.r), g = channel(y, o.g), b = channel(y, o.b);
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
// caches, and this spares reading each line before writing it. kAligned: `dst` is known to start
// a vector's worth of bytes.
template <bool kAligned>
HWY_INLINE void storeLine(uint32_t* dst, VU v) {
  const DU d;
  if constexpr (kAligned && N * 4 >= 32) hn::Stream(v, d, dst);
  else hn::StoreU(v, d, dst);
}

HWY_INLINE void store(uint32_t* dst, VU v) {
  if ((reinterpret_cast<uintptr_t>(dst) & (N * 4 - 1)) == 0) storeLine<true>(dst, v);
  else storeLine<false>(dst, v);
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

// Where a block's columns go after a quarter turn: the turned line of frame column x0 + i, 16
// pixels, starts at first + i * lineStep.
struct TurnedLines {
  uint32_t* first;
  ptrdiff_t lineStep;
};

TurnedLines turnedLines(const PixelsSpan& out, int x0, int y0, int w, int h, int turns) {
  if (turns == 1) return {out.row(x0) + (h - kRows - y0), out.stride};
  return {out.row(w - 1 - x0) + y0, -out.stride};
}

// Every store of the turned blocks starts a vector's worth of bytes when the picture, its rows
// and (a quarter turn clockwise) its height are in whole vectors.
bool turnedLinesAligned(const PixelsSpan& out, int h, int turns) {
  return (reinterpret_cast<uintptr_t>(out.data) & (N * 4 - 1)) == 0 && out.stride % N == 0 && (turns == 3 || h % N == 0);
}

// A block written in the order of pixelAt, after a quarter turn (turns 1 or 3), N columns at a
// time: each turned row takes 16 pixels, a line of 64 bytes, written piece after piece (one
// vector on AVX-512, two on AVX2, four on NEON).
template <int kTurns, bool kAligned>
HWY_NOINLINE void placeTurned(const Block& block, TurnedLines lines) {
  const DU d;
  constexpr int G = kRows / N;
  for (int tx = 0; tx < kCols; tx += N) {
    VU r[G][N];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
#pragma GCC unroll 16
      for (int i = 0; i < N; ++i) r[g][i] = hn::Load(d, &block.px[g * N + (kTurns == 1 ? N - 1 - i : i)][tx]);
      nnrt::HWY_NAMESPACE::simd_transpose::transposeSquare(d, r[g]);
    }
    // Column c of these N holds pixel pixelAt(tx % kStep + c) of its step: four consecutive
    // pixels, then the four 16 further on.
    const int step = tx / kStep * kStep;
    uint32_t* quad = lines.first + (step + pixelAt(tx - step)) * lines.lineStep;
#pragma GCC unroll 16
    for (int c = 0; c < N; ++c) {
      uint32_t* line = quad + (16 * (c / 4) + c % 4) * lines.lineStep;
#pragma GCC unroll 4
      for (int g = 0; g < G; ++g) storeLine<kAligned>(line + g * N, r[kTurns == 1 ? G - 1 - g : g][c]);
    }
  }
}

// How the chroma of the block at (x0, y0) can be read inside both planes: plainly, tightly (at
// the planes' ends, two bytes a sample), or not at all (the portable path takes the block).
std::optional<Chroma> chromaReads(const YuvLayout& l, int x0, int y0) {
  const ptrdiff_t first = l.chromaStride * (y0 / 2) + l.pixelStride * (x0 / 2);
  const ptrdiff_t lastSample = l.chromaStride * (y0 / 2 + kRows / 2 - 1) + l.pixelStride * ((x0 + kCols) / 2 - 1);
  const size_t size = std::min(l.uSize, l.vSize);
  if (static_cast<size_t>(lastSample + l.pixelStride) <= size) return l.pixelStride == 1 ? Chroma::kPlanar : Chroma::kPlain;
  if (l.pixelStride == 2 && first >= 1 && static_cast<size_t>(lastSample + 1) <= size) return Chroma::kTight;
  return std::nullopt;
}

template <Chroma kMode>
void convertAndPlace(const YuvLayout& l, int x0, int y0, int turns, bool aligned, Block& block, const PixelsSpan& out) {
  if (turns % 2 == 0) {
    convertBlock<kMode, true>(l, x0, y0, block);
    for (int tx = 0; tx < kCols; tx += N)
      for (int ty = 0; ty < kRows; ty += N) placeTile(&block.px[ty][tx], kCols, x0 + tx, y0 + ty, l.w, l.h, turns, out);
    return;
  }
  convertBlock<kMode, false>(l, x0, y0, block);
  const TurnedLines lines = turnedLines(out, x0, y0, l.w, l.h, turns);
  if (turns == 1) aligned ? placeTurned<1, true>(block, lines) : placeTurned<1, false>(block, lines);
  else aligned ? placeTurned<3, true>(block, lines) : placeTurned<3, false>(block, lines);
}

bool convertYuvHere(const YuvLayout& l, int turns, const PixelsSpan& out) {
  if (l.pixelStride != 1 && l.pixelStride != 2) return false;
  const int fullRows = l.h / kRows * kRows;
  const int fullCols = l.w / kCols * kCols;
  const bool aligned = turnedLinesAligned(out, l.h, turns);
  Block block;
  for (int y0 = 0; y0 < fullRows; y0 += kRows)
    for (int x0 = 0; x0 < fullCols; x0 += kCols) {
      const std::optional<Chroma> reads = chromaReads(l, x0, y0);
      if (!reads) portable::convertRect(l, turns, out, x0, y0, kCols, kRows);
      else if (*reads == Chroma::kPlanar) convertAndPlace<Chroma::kPlanar>(l, x0, y0, turns, aligned, block, out);
      else if (*reads == Chroma::kPlain) convertAndPlace<Chroma::kPlain>(l, x0, y0, turns, aligned, block, out);
      else convertAndPlace<Chroma::kTight>(l, x0, y0, turns, aligned, block, out);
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
