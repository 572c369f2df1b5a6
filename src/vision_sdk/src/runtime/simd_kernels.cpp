// The hand kernels of the runtime (the residual and halving blocks on pixels and on channel
// planes, the first convolution), written once over Highway and compiled for every target of
// this build: AVX-512, AVX2 and NEON; the plain fallback compiles none of them and leaves these
// operators to the engine. What differs per target is the table of register tiles below and the
// one-lane shift of a vector.
// The layout of every buffer is the same on every target: channel counts and plane rows are
// rounded up to 16 floats (hand::kLanes), a whole number of vectors of each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "runtime/simd_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "runtime/hand_kernel_support.h"
#include "runtime/simd_kernels.h"
#include "runtime/simd_transpose_inl.h"

HWY_BEFORE_NAMESPACE();
namespace nnrt {
namespace HWY_NAMESPACE {

#if HWY_TARGET & (HWY_EMU128 | HWY_SCALAR)

const SimdKernels* kernelsHere() { return nullptr; }

#else

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;
constexpr size_t N = hn::MaxLanes(D());
constexpr size_t kRow = hand::kLanes;
static_assert(kRow % N == 0, "padded rows hold whole vectors of every target");

// The register tiles of this target: sums that stay in registers beside the vectors they are
// made from. AVX2 has 16 vector registers of 8 floats, AVX-512 32 of 16, NEON 32 of 4.
struct Tiles {
  int planeChannels, planeVectors;     // on planes: output channels by vectors of pixels
  int pixelVectors;                    // on pixels: vectors of output channels per tile, at most
  int registers;                       // on pixels the pixels per tile follow (pixelTile)
  int depthwisePixels, halvingPixels;  // depthwise on pixels: neighbouring outputs per tile
  bool shiftInputs;                    // depthwise on planes: shift the inputs, not their sums
  bool maskedTails;                    // a tile's last vector of channels always under its mask: a
                                       // masked load or store is one plain instruction (AVX-512),
                                       // not a slow one (AVX2) or several (NEON)
};
#if HWY_TARGET == HWY_AVX2
constexpr Tiles kTiles{6, 2, 3, 16, 10, 5, false, false};
#elif HWY_TARGET == HWY_NEON
constexpr Tiles kTiles{6, 4, 6, 32, 14, 7, false, false};
#else
constexpr Tiles kTiles{6, 4, 8, 32, 14, 7, true, true};
#endif

// Pixels per tile on pixels of `v` vectors: the sums, a row of weights and a broadcast fit.
constexpr int pixelTile(int v) { return std::min(8, (kTiles.registers - 1 - v) / v); }

size_t vectorsFor(size_t floats) { return (floats + N - 1) / N; }

// Lanes of vector `v` that hold one of `count` values.
M lanesBelow(size_t v, size_t count) {
  const D d;
  return hn::FirstN(d, count > v * N ? count - v * N : 0);
}

V clamp(V v, V lo, V hi) { return hn::Min(hn::Max(v, lo), hi); }

// Calls f(std::integral_constant<int, n>) for 1 <= n <= kMax.
template <int kMax, class F>
HWY_INLINE void withCount(size_t n, F&& f) {
  if constexpr (kMax > 1) {
    if (n < static_cast<size_t>(kMax)) return withCount<kMax - 1>(n, f);
  }
  if (n == static_cast<size_t>(kMax)) f(std::integral_constant<int, kMax>{});
}

// ---------------------------------------------------------------- sums shared by the kernels

// The inputs of a plane tile: input k at taps[k], or at first + k * stride when there is no table.
struct PlaneInputs {
  const float* const* taps;
  const float* first;
  size_t stride;
};

// O output channels by P vectors of pixels on planes, over K inputs: input k holds the pixels
// from `at` on, its weights are w[k * wStride + o], each broadcast over the pixels.
template <int O, int P, bool kTable>
HWY_INLINE void planeSums(V (&acc)[O][P], const float* bias, const PlaneInputs& in, size_t K, const float* w,
                          size_t wStride, size_t at) {
  const D d;
#pragma GCC unroll 16
  for (int o = 0; o < O; ++o) {
    const V b = hn::Set(d, bias[o]);
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) acc[o][p] = b;
  }
  const float* next = in.first + at;
  for (size_t k = 0; k < K; ++k, w += wStride, next += in.stride) {
    const float* src = kTable ? in.taps[k] + at : next;
    V v[P];
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) v[p] = hn::LoadU(d, src + static_cast<size_t>(p) * N);
#pragma GCC unroll 16
    for (int o = 0; o < O; ++o) {
      const V s = hn::Set(d, w[o]);
#pragma GCC unroll 4
      for (int p = 0; p < P; ++p) acc[o][p] = hn::MulAdd(s, v[p], acc[o][p]);
    }
  }
}

// P pixels by VV vectors of output channels on pixels, over K inputs: input k of pixel p is
// src[p][k] (or src[p][offsets[k]]), broadcast over the channels; its weights are the vectors at
// w + k * wStride.
template <int VV, int P, bool kOffsets>
HWY_INLINE void pixelSums(V (&acc)[P][VV], const float* bias, const float* const* src, const ptrdiff_t* offsets,
                          size_t K, const float* w, size_t wStride) {
  const D d;
#pragma GCC unroll 8
  for (int v = 0; v < VV; ++v) {
    const V b = hn::LoadU(d, bias + static_cast<size_t>(v) * N);
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) acc[p][v] = b;
  }
  for (size_t k = 0; k < K; ++k, w += wStride) {
    V wv[VV];
#pragma GCC unroll 8
    for (int v = 0; v < VV; ++v) wv[v] = hn::LoadU(d, w + static_cast<size_t>(v) * N);
    const ptrdiff_t o = kOffsets ? offsets[k] : static_cast<ptrdiff_t>(k);
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) {
      const V s = hn::Set(d, src[p][o]);
#pragma GCC unroll 8
      for (int v = 0; v < VV; ++v) acc[p][v] = hn::MulAdd(s, wv[v], acc[p][v]);
    }
  }
}

// Stores VV vectors of P pixels' channels from channel vector v0 on: the residual x added (a
// block's; the convolution has none), clamped; the last vector of a channel count that is no
// multiple of N under its mask. With masked tails the tile's last vector always goes under a mask
// (all lanes where it is whole), so that no vector waits on a branch.
template <int VV, int P, bool kResidual>
HWY_INLINE void storePixels(V (&acc)[P][VV], const float* x, float* y, size_t channels, size_t v0, V lo, V hi) {
  const D d;
  const size_t lastVector = vectorsFor(channels) - 1;
  const M tail = lanesBelow(lastVector, channels);
  const bool ragged = channels % N != 0;
  const M lastOfTile = v0 + VV - 1 == lastVector ? tail : hn::FirstN(d, N);
#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
#pragma GCC unroll 8
    for (int v = 0; v < VV; ++v) {
      const size_t vector = v0 + static_cast<size_t>(v);
      const size_t at = static_cast<size_t>(p) * channels + vector * N;
      const bool masked = kTiles.maskedTails ? v == VV - 1 : ragged && vector == lastVector;
      if (masked) {
        const M m = kTiles.maskedTails ? lastOfTile : tail;
        V r = acc[p][v];
        if constexpr (kResidual) r = hn::Add(hn::MaskedLoad(m, d, x + at), r);
        hn::BlendedStore(clamp(r, lo, hi), m, d, y + at);
      } else {
        V r = acc[p][v];
        if constexpr (kResidual) r = hn::Add(hn::LoadU(d, x + at), r);
        hn::StoreU(clamp(r, lo, hi), d, y + at);
      }
    }
  }
}

// The weights and the output of a row of plane tiles: sums of input k take w[k * wStride + o],
// start at bias[o], add the residual x (the convolution has none) and are clamped; lanes past
// the row's width (from vector `edge` on) are stored as zeros.
struct PlaneOut {
  const float* bias;
  const float* w;
  size_t wStride, K;
  const float* x;
  size_t xs;
  float* y;
  size_t ys;
  size_t edge, width;  // the first vector with lanes past the width, and the width
  V lo, hi;
};

// Stores O channels by P vectors of pixels on planes from channel o0 and vector j0. What it reads
// of `out` is copied first: the stores could alias it, which would make every use a reload.
template <int O, int P, bool kResidual>
HWY_INLINE void storePlanes(V (&acc)[O][P], const PlaneOut& out, size_t o0, size_t j0) {
  const D d;
  const V lo = out.lo, hi = out.hi;
  const size_t xs = out.xs, ys = out.ys, edge = out.edge, width = out.width;
  const float* xr = kResidual ? out.x + o0 * xs + j0 * N : nullptr;
  float* yr = out.y + o0 * ys + j0 * N;
#pragma GCC unroll 16
  for (int o = 0; o < O; ++o, yr += ys) {
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) {
      V r = acc[o][p];
      if constexpr (kResidual) r = hn::Add(hn::LoadU(d, xr + static_cast<size_t>(p) * N), r);
      r = clamp(r, lo, hi);
      const size_t vector = j0 + static_cast<size_t>(p);
      if (vector >= edge) r = hn::IfThenElseZero(lanesBelow(vector, width), r);
      hn::Store(r, d, yr + static_cast<size_t>(p) * N);
    }
    if constexpr (kResidual) xr += xs;
  }
}

// A plane tile: O channels by P vectors from (o0, j0), over K inputs (planeSums), then stored.
// Kept out of line, so that its sums and loaded vectors have all the registers.
template <int O, int P, bool kTable>
HWY_NOINLINE void planeTile(const PlaneInputs& in, const PlaneOut& out, size_t o0, size_t j0) {
  V acc[O][P];
  planeSums<O, P, kTable>(acc, out.bias + o0, in, out.K, out.w + o0, out.wStride, j0 * N);
  storePlanes<O, P, !kTable>(acc, out, o0, j0);
}

// Every output channel of the plane vectors j0 to j0 + P - 1; tiles of fewer vectors take more
// channels, so that the sums stay as many.
template <int P, bool kTable>
void planeColumns(size_t channels, const PlaneInputs& in, const PlaneOut& out, size_t j0) {
  constexpr int O = kTiles.planeChannels * kTiles.planeVectors / P;
  size_t o = 0;
  for (; o + O <= channels; o += O) planeTile<O, P, kTable>(in, out, o, j0);
  for (; o < channels; ++o) planeTile<1, P, kTable>(in, out, o, j0);
}

// Every channel and vector of a plane row `width` pixels wide (kTable: the first convolution, its
// inputs a table of taps; else a block's pointwise part, with its residual).
template <bool kTable>
void planeRow(const float* bias, size_t channels, const PlaneInputs& in, size_t K, const float* w, size_t wStride,
              const float* x, size_t xs, float* y, size_t ys, size_t vectors, size_t width, V lo, V hi) {
  const PlaneOut out{bias, w, wStride, K, x, xs, y, ys, width / N, width, lo, hi};
  constexpr int P = kTiles.planeVectors;
  size_t j = 0;
  for (; j + P <= vectors; j += P) planeColumns<P, kTable>(channels, in, out, j);
  if constexpr (P > 2)
    for (; j + 2 <= vectors; j += 2) planeColumns<2, kTable>(channels, in, out, j);
  for (; j < vectors; ++j) planeColumns<1, kTable>(channels, in, out, j);
}

// ---------------------------------------------------------------- residual blocks on pixels

size_t outWidth(const ResidualBlock& b) { return b.halving ? b.width / 2 : b.width; }

// Depthwise 3x3 with stride S (1 or 2) of Q neighbouring output pixels from column c, all with
// their window inside the row, for channel vector v. Each input pixel of a row is loaded once and
// feeds every output it touches; Q independent sums hide the latency of the multiply-adds.
template <int Q, int S, bool kWhole>
HWY_INLINE void depthwiseTile(const ResidualBlock& b, const float* const* rows, size_t c, float* d, size_t v, M m) {
  const D df;
  const size_t C = b.channels, CP = b.paddedChannels;
  V acc[Q];
  const V bias = hn::LoadU(df, b.dwBias.data() + v * N);
#pragma GCC unroll 16
  for (int q = 0; q < Q; ++q) acc[q] = bias;
#pragma GCC unroll 3
  for (int dy = 0; dy < 3; ++dy) {
    const float* w = b.dwWeights.data() + static_cast<size_t>(dy * 3) * CP + v * N;
    const V w0 = hn::LoadU(df, w), w1 = hn::LoadU(df, w + CP), w2 = hn::LoadU(df, w + 2 * CP);
    const float* p = rows[dy] + (S == 1 ? c - 1 : 2 * c) * C + v * N;
#pragma GCC unroll 33
    for (int j = 0; j < S * (Q - 1) + 3; ++j, p += C) {
      const V in = kWhole ? hn::LoadU(df, p) : hn::MaskedLoad(m, df, p);
      if constexpr (S == 1) {
        if (j < Q) acc[j] = hn::MulAdd(in, w0, acc[j]);
        if (j >= 1 && j <= Q) acc[j - 1] = hn::MulAdd(in, w1, acc[j - 1]);
        if (j >= 2) acc[j - 2] = hn::MulAdd(in, w2, acc[j - 2]);
      } else {
        if (j % 2 == 0 && j / 2 < Q) acc[j / 2] = hn::MulAdd(in, w0, acc[j / 2]);
        if (j % 2 == 1) acc[j / 2] = hn::MulAdd(in, w1, acc[j / 2]);
        if (j % 2 == 0 && j >= 2) acc[j / 2 - 1] = hn::MulAdd(in, w2, acc[j / 2 - 1]);
      }
    }
  }
#pragma GCC unroll 16
  for (int q = 0; q < Q; ++q) hn::StoreU(acc[q], df, d + (c + static_cast<size_t>(q)) * CP + v * N);
}

// Every channel vector of Q pixels; only the last vector of a channel count that is no multiple
// of N loads under a mask.
template <int Q, bool kHalving>
void depthwiseTiles(const ResidualBlock& b, const float* const* rows, size_t c, float* d) {
  const size_t vectors = vectorsFor(b.channels);
  const M tail = lanesBelow(vectors - 1, b.channels);
  constexpr int S = kHalving ? 2 : 1;
  for (size_t v = 0; v + 1 < vectors; ++v) depthwiseTile<Q, S, true>(b, rows, c, d, v, tail);
  if (b.channels % N) depthwiseTile<Q, S, false>(b, rows, c, d, vectors - 1, tail);
  else depthwiseTile<Q, S, true>(b, rows, c, d, vectors - 1, tail);
}

// One pixel of the depthwise part, for the columns whose window leaves the row.
void depthwiseEdge(const ResidualBlock& b, const float* const* rows, size_t c, float* d) {
  const D df;
  const size_t W = b.width, C = b.channels, CP = b.paddedChannels, vectors = vectorsFor(C);
  const long first = b.halving ? 2 * static_cast<long>(c) : static_cast<long>(c) - 1;
  for (size_t v = 0; v < vectors; ++v) {
    const M m = lanesBelow(v, C);
    V acc = hn::LoadU(df, b.dwBias.data() + v * N);
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx) {
        const long cc = first + dx;
        if (cc < 0 || cc >= static_cast<long>(W)) continue;
        const float* p = rows[dy] + static_cast<size_t>(cc) * C + v * N;
        const float* w = b.dwWeights.data() + static_cast<size_t>(dy * 3 + dx) * CP + v * N;
        acc = hn::MulAdd(hn::MaskedLoad(m, df, p), hn::LoadU(df, w), acc);
      }
    hn::StoreU(acc, df, d + c * CP + v * N);
  }
}

// The residual of a halving block: the 2 x 2 maximum of input rows `top` and `top + W * C`, its
// channels beyond the input's left at zero.
void pooledRow(ResidualBlock& b, const float* top) {
  const D df;
  const size_t C = b.channels, OC = b.outChannels, vectors = vectorsFor(C), rowFloats = b.width * C;
  for (size_t c = 0; c < b.width / 2; ++c) {
    const float* p = top + 2 * c * C;
    for (size_t v = 0; v < vectors; ++v) {
      const M m = lanesBelow(v, C);
      const float* q = p + v * N;
      const V a = hn::Max(hn::MaskedLoad(m, df, q), hn::MaskedLoad(m, df, q + C));
      const V e = hn::Max(hn::MaskedLoad(m, df, q + rowFloats), hn::MaskedLoad(m, df, q + rowFloats + C));
      float* out = b.pooled.data() + c * OC + v * N;
      if ((v + 1) * N <= C) hn::StoreU(hn::Max(a, e), df, out);
      else hn::BlendedStore(hn::Max(a, e), m, df, out);
    }
  }
}

// P pixels of the depthwise row from d: pointwise over its channels, for VV vectors of output
// channels from v0, with the residual x and the clamp, into y. Kept out of line like the plane
// tiles, its bounds made after the sums, so that the sums and weights have the registers.
template <int VV, int P>
HWY_NOINLINE void pointwiseTile(const ResidualBlock& b, const float* d, const float* x, float* y, size_t v0) {
  const D df;
  const float* src[P];
#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) src[p] = d + static_cast<size_t>(p) * b.paddedChannels;
  V acc[P][VV];
  pixelSums<VV, P, false>(acc, b.pwBias.data() + v0 * N, src, nullptr, b.channels, b.pwWeights.data() + v0 * N,
                          b.paddedOut);
  storePixels<VV, P, true>(acc, x, y, b.outChannels, v0, hn::Set(df, b.outMin), hn::Set(df, b.outMax));
}

// Every pixel of the depthwise row d, for VV vectors of output channels from v0.
template <int VV>
void pointwisePixels(const ResidualBlock& b, const float* d, const float* x, float* y, size_t outW, size_t v0) {
  constexpr int P = pixelTile(VV);
  const size_t CP = b.paddedChannels, OC = b.outChannels;
  size_t c = 0;
  for (; c + P <= outW; c += P) pointwiseTile<VV, P>(b, d + c * CP, x + c * OC, y + c * OC, v0);
  for (; c < outW; ++c) pointwiseTile<VV, 1>(b, d + c * CP, x + c * OC, y + c * OC, v0);
}

void runPixelBlock(ResidualBlock& b, const float* x, float* y) {
  const size_t H = b.height, W = b.width, C = b.channels, OC = b.outChannels;
  const size_t outH = b.halving ? H / 2 : H, outW = outWidth(b);
  constexpr int Q = kTiles.depthwisePixels, QH = kTiles.halvingPixels;
  float* d = b.row.data();
  const size_t rowFloats = W * C, outRowFloats = outW * OC, outVectors = vectorsFor(OC);
  for (size_t n = 0; n < b.batch; ++n) {
    const float* xs = x + n * H * rowFloats;
    float* ys = y + n * outH * outRowFloats;
    for (size_t r = 0; r < outH; ++r) {
      const float* rows[3];
      pixelWindow(b, xs, r, rows);
      // Depthwise 3x3 into the row buffer; the tiles take the columns whose window is inside.
      size_t c = 0;
      if (b.halving) {
        for (; 2 * c + 2 * QH < W; c += QH) depthwiseTiles<QH, true>(b, rows, c, d);
        for (; 2 * c + 2 < W; ++c) depthwiseTiles<1, true>(b, rows, c, d);
        for (; c < outW; ++c) depthwiseEdge(b, rows, c, d);
      } else {
        depthwiseEdge(b, rows, 0, d);
        if (W > 1) {
          c = 1;
          for (; c + Q < W; c += Q) depthwiseTiles<Q, false>(b, rows, c, d);
          for (; c + 4 < W; c += 4) depthwiseTiles<4, false>(b, rows, c, d);
          for (; c + 1 < W; ++c) depthwiseTiles<1, false>(b, rows, c, d);
          depthwiseEdge(b, rows, W - 1, d);
        }
      }
      // Pointwise, residual and clamp, straight into the output row, a block of channels at a time.
      const float* xr = xs + r * rowFloats;
      if (b.halving) {
        pooledRow(b, xs + 2 * r * rowFloats);
        xr = b.pooled.data();
      }
      float* yr = ys + r * outRowFloats;
      for (size_t v0 = 0; v0 < outVectors; v0 += static_cast<size_t>(kTiles.pixelVectors)) {
        const size_t count = std::min(outVectors - v0, static_cast<size_t>(kTiles.pixelVectors));
        withCount<kTiles.pixelVectors>(count, [&](auto vv) { pointwisePixels<vv()>(b, d, xr, yr, outW, v0); });
      }
    }
  }
}

// ---------------------------------------------------------------- residual blocks on planes

// The N floats of a plane row at `at`; zeros at and past the row's `rowFloats`.
HWY_INLINE V planeAt(const float* row, size_t at, size_t rowFloats) {
  const D d;
  if (at + N <= rowFloats) return hn::LoadU(d, row + at);
  if (at >= rowFloats) return hn::Zero(d);
  return hn::IfThenElseZero(hn::FirstN(d, rowFloats - at), hn::LoadU(d, row + at));
}

// [below[N - 1], v[0], ..., v[N - 2]] and [v[1], ..., v[N - 1], above[0]]: the left and right
// windows of a vector of neighbouring pixels. The one piece written per target: this Highway
// has no shift of whole vectors across their 128-bit blocks.
HWY_INLINE V shiftedUp(V below, V v) {
#if HWY_TARGET == HWY_AVX3
  return V{_mm512_castsi512_ps(_mm512_alignr_epi32(_mm512_castps_si512(v.raw), _mm512_castps_si512(below.raw), 15))};
#else
  const D d;
  if constexpr (N == 4) return hn::CombineShiftRightBytes<12>(d, v, below);
  else return hn::CombineShiftRightBytes<12>(d, v, hn::ConcatLowerUpper(d, v, below));  // 8 lanes
#endif
}

HWY_INLINE V shiftedDown(V v, V above) {
#if HWY_TARGET == HWY_AVX3
  return V{_mm512_castsi512_ps(_mm512_alignr_epi32(_mm512_castps_si512(above.raw), _mm512_castps_si512(v.raw), 1))};
#else
  const D d;
  if constexpr (N == 4) return hn::CombineShiftRightBytes<4>(d, above, v);
  else return hn::CombineShiftRightBytes<4>(d, hn::ConcatLowerUpper(d, above, v), v);  // 8 lanes
#endif
}

// The depthwise row of one channel, stride 1. Output x is L[x - 1] + C[x] + R[x + 1], with L, C
// and R the sums over the three rows of the left, middle and right taps at one input column: two
// one-lane shifts a vector, of sums, where shifting the inputs took six (on AVX2 each shift is two
// shuffles, and the shuffles bounded the loop). Zeros past the row's ends.
HWY_INLINE void depthwiseSums(const V* w, V bias, const float* const* r, size_t vectors, float* d) {
  const D df;
  const V zero = hn::Zero(df);
  V lPrev = zero, l = zero, c = zero, rs = zero;
  const auto sumsAt = [&](size_t j, V& ls, V& cs, V& rsum) {
    const V a = hn::LoadU(df, r[0] + j * N), m = hn::LoadU(df, r[1] + j * N), e = hn::LoadU(df, r[2] + j * N);
    ls = hn::MulAdd(e, w[6], hn::MulAdd(m, w[3], hn::Mul(a, w[0])));
    cs = hn::MulAdd(e, w[7], hn::MulAdd(m, w[4], hn::MulAdd(a, w[1], bias)));
    rsum = hn::MulAdd(e, w[8], hn::MulAdd(m, w[5], hn::Mul(a, w[2])));
  };
  sumsAt(0, l, c, rs);
  for (size_t j = 0; j < vectors; ++j) {
    V ln = zero, cn = zero, rn = zero;
    if (j + 1 < vectors) sumsAt(j + 1, ln, cn, rn);
    hn::Store(hn::Add(hn::Add(shiftedUp(lPrev, l), c), shiftedDown(rs, rn)), df, d + j * N);
    lPrev = l;
    l = ln;
    c = cn;
    rs = rn;
  }
}

// The same, each input vector shifted by one lane either way (one instruction on AVX-512), in one
// sum per window row: three short chains of multiply-adds. Two vectors a turn, so that the
// vectors move on from one turn to the next with a few register copies, not one per use.
HWY_INLINE void depthwiseShifts(const V* w, V bias, const float* const* r, size_t vectors, float* d) {
  const D df;
  const V zero = hn::Zero(df);
  const auto out = [&](const V (&prev)[3], const V (&cur)[3], const V (&next)[3]) {
    V acc[3] = {bias, zero, zero};
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      acc[k] = hn::MulAdd(shiftedUp(prev[k], cur[k]), w[k * 3], acc[k]);
      acc[k] = hn::MulAdd(cur[k], w[k * 3 + 1], acc[k]);
      acc[k] = hn::MulAdd(shiftedDown(cur[k], next[k]), w[k * 3 + 2], acc[k]);
    }
    return hn::Add(hn::Add(acc[0], acc[1]), acc[2]);
  };
  const auto load = [&](size_t j, V (&v)[3]) {
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) v[k] = j < vectors ? hn::LoadU(df, r[k] + j * N) : zero;  // zeros past the row
  };
  V prev[3] = {zero, zero, zero}, cur[3];
  load(0, cur);
  size_t j = 0;
  for (; j + 2 < vectors; j += 2) {
    V a[3], b[3];
    load(j + 1, a);
    load(j + 2, b);
    hn::Store(out(prev, cur, a), df, d + j * N);
    hn::Store(out(cur, a, b), df, d + (j + 1) * N);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      prev[k] = a[k];
      cur[k] = b[k];
    }
  }
  for (; j < vectors; ++j) {
    V next[3];
    load(j + 1, next);
    hn::Store(out(prev, cur, next), df, d + j * N);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      prev[k] = cur[k];
      cur[k] = next[k];
    }
  }
}

// The same with stride 2 (a halving block): output column c takes input columns 2c, 2c + 1 and
// 2c + 2, the even and odd lanes of two input vectors; the right taps' sums of the even lanes,
// shifted by one lane, give the third column. Input vectors past the row read as zeros; only the
// last turns check, the others load without a branch.
void depthwiseHalvingChannel(const V* w, V bias, const float* const* r, size_t inFloats, size_t vectors, float* d) {
  const D df;
  const size_t inVectors = inFloats / N;  // plane rows hold whole vectors
  const auto sumsAt = [&](size_t j, V& ab, V& rsum, auto checked) {
    ab = bias;
    rsum = hn::Zero(df);
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      const size_t at = 2 * j * N;
      const V a = checked() ? planeAt(r[k], at, inFloats) : hn::LoadU(df, r[k] + at);
      const V e = checked() ? planeAt(r[k], at + N, inFloats) : hn::LoadU(df, r[k] + at + N);
      const V even = hn::ConcatEven(df, e, a);
      ab = hn::MulAdd(hn::ConcatOdd(df, e, a), w[k * 3 + 1], hn::MulAdd(even, w[k * 3], ab));
      rsum = hn::MulAdd(even, w[k * 3 + 2], rsum);
    }
  };
  const std::true_type checked;
  const std::false_type unchecked;
  V ab, rs;
  if (inVectors >= 2) sumsAt(0, ab, rs, unchecked);
  else sumsAt(0, ab, rs, checked);
  size_t j = 0;
  const auto step = [&](auto check) {
    V abNext, rn;
    sumsAt(j + 1, abNext, rn, check);  // past the row: zeros in, so the bias alone, never stored
    hn::Store(hn::Add(ab, shiftedDown(rs, rn)), df, d + j * N);
    ab = abNext;
    rs = rn;
  };
  for (; j < vectors && 2 * j + 3 < inVectors; ++j) step(unchecked);
  for (; j < vectors; ++j) step(checked);
}

// Rows r - 1, r and r + 1 (2r to 2r + 2 when halving) at channel 0; channel c is `stride` further.
struct PlaneRows {
  const float* rows[3];
  size_t stride;
};

// The depthwise row of every channel into `d`, [channels][output row of the plane], each channel
// by `channel`, with its nine weights broadcast; one loop per kind, so that the weights stay in
// registers.
template <class F>
HWY_INLINE void eachChannel(const ResidualBlock& b, const PlaneRows& in, float* d, F&& channel) {
  const D df;
  const size_t CP = b.paddedChannels, outRow = hand::vectorsOf(outWidth(b)) * kRow;
  for (size_t c = 0; c < b.channels; ++c, d += outRow) {
    V w[9];
#pragma GCC unroll 9
    for (int t = 0; t < 9; ++t) w[t] = hn::Set(df, b.dwWeights[static_cast<size_t>(t) * CP + c]);
    const float* r[3] = {in.rows[0] + c * in.stride, in.rows[1] + c * in.stride, in.rows[2] + c * in.stride};
    channel(w, hn::Set(df, b.dwBias[c]), r, d);
  }
}

void depthwisePlanes(const ResidualBlock& b, const PlaneRows& in, float* d) {
  const size_t vectors = hand::vectorsOf(outWidth(b)) * kRow / N;
  if (b.halving) {
    eachChannel(b, in, d, [&](const V* w, V bias, const float* const* r, float* out) {
      depthwiseHalvingChannel(w, bias, r, in.stride, vectors, out);
    });
  } else if (kTiles.shiftInputs) {
    eachChannel(b, in, d, [&](const V* w, V bias, const float* const* r, float* out) {
      depthwiseShifts(w, bias, r, vectors, out);
    });
  } else {
    eachChannel(b, in, d, [&](const V* w, V bias, const float* const* r, float* out) {
      depthwiseSums(w, bias, r, vectors, out);
    });
  }
}

// The residual of a halving block on planes: the 2 x 2 maximum of rows `top` and `bottom` into
// the first channels of `pooled`; the channels after the input's stay zero.
void pooledPlanes(const ResidualBlock& b, const float* top, const float* bottom, size_t stride, float* pooled) {
  const D df;
  const size_t outRow = hand::vectorsOf(outWidth(b)) * kRow, vectors = outRow / N, inVectors = stride / N;
  for (size_t c = 0; c < b.channels; ++c, top += stride, bottom += stride, pooled += outRow)
    for (size_t j = 0; j < vectors; ++j) {
      const size_t at = 2 * j * N;
      V a, e;
      if (2 * j + 1 < inVectors) {
        a = hn::Max(hn::LoadU(df, top + at), hn::LoadU(df, bottom + at));
        e = hn::Max(hn::LoadU(df, top + at + N), hn::LoadU(df, bottom + at + N));
      } else {
        a = hn::Max(planeAt(top, at, stride), planeAt(bottom, at, stride));
        e = hn::Max(planeAt(top, at + N, stride), planeAt(bottom, at + N, stride));
      }
      hn::Store(hn::Max(hn::ConcatEven(df, e, a), hn::ConcatOdd(df, e, a)), df, pooled + j * N);
    }
}

// A row of pixels ([width][channels]) to planes ([channels][stride]) or back, N pixels by N
// channels at a time, turned in registers; plane lanes past the width become zeros. The loads
// and stores of a square are unrolled, so that it stays in registers.
template <bool kToPlanes>
void convertRow(size_t C, size_t W, float* pixels, float* planes, size_t stride) {
  const D d;
  for (size_t x = 0; x < (kToPlanes ? stride : W); x += N) {
    const size_t n = x < W ? std::min(N, W - x) : 0;
    for (size_t c = 0; c < C; c += N) {
      const size_t channels = std::min(N, C - c);
      const M m = hn::FirstN(d, channels);
      const size_t count = kToPlanes ? n : channels;
      V r[N];
#pragma GCC unroll 16
      for (size_t i = 0; i < N; ++i) {
        if (i >= count) r[i] = hn::Zero(d);
        else if (!kToPlanes) r[i] = hn::LoadU(d, planes + (c + i) * stride + x);
        else if (channels == N && !kTiles.maskedTails) r[i] = hn::LoadU(d, pixels + (x + i) * C + c);
        else r[i] = hn::MaskedLoad(m, d, pixels + (x + i) * C + c);
      }
      simd_transpose::transposeSquare(d, r);
#pragma GCC unroll 16
      for (size_t i = 0; i < N; ++i) {
        if (kToPlanes && i < channels) hn::StoreU(r[i], d, planes + (c + i) * stride + x);
        if (kToPlanes || i >= n) continue;
        if (channels == N && !kTiles.maskedTails) hn::StoreU(r[i], d, pixels + (x + i) * C + c);
        else hn::BlendedStore(r[i], m, d, pixels + (x + i) * C + c);
      }
    }
  }
}

// Output rows [from, to) of one picture of a block on planes: xs and ys are the picture's input
// and output where they are whole tensors, the rings of a pass otherwise.
void blockRowsHere(ResidualBlock& b, const float* xs, float* ys, size_t from, size_t to) {
  const D df;
  const size_t W = b.width, C = b.channels, OC = b.outChannels, DS = hand::vectorsOf(W) * kRow;
  const size_t outW = outWidth(b), outDS = hand::vectorsOf(outW) * kRow;
  const size_t rowFloats = C * DS, outRowFloats = OC * outDS;
  const V lo = hn::Set(df, b.outMin), hi = hn::Set(df, b.outMax);
  float* d = hand::lineAligned(b.row);
  float* ring = hand::lineAligned(b.ring);
  float* pooled = hand::lineAligned(b.pooled);
  const float* zeros = hand::lineAligned(b.zeros);
  // The pointwise part reads channel k of the depthwise row.
  const PlaneInputs depthwiseRow{nullptr, d, outDS};
  if (from == 0) b.loaded = 0;
  for (size_t r = from; r < to; ++r) {
    PlaneRows in{};
    planeWindow(b, xs, r, rowFloats, ring, zeros,
                [&](const float* row, float* planes) { convertRow<true>(C, W, const_cast<float*>(row), planes, DS); },
                in.rows);
    in.stride = DS;
    depthwisePlanes(b, in, d);
    const float* residual = in.rows[1];
    if (b.halving) {
      pooledPlanes(b, in.rows[0], in.rows[1], DS, pooled);
      residual = pooled;
    }
    float* out = b.ringOut ? b.ringOut.row(r) : b.planarOut ? ys + r * outRowFloats : hand::lineAligned(b.outRow);
    planeRow<false>(b.pwBias.data(), OC, depthwiseRow, C, b.pwWeights.data(), b.paddedOut, residual, outDS, out,
                    outDS, outDS / N, outW, lo, hi);
    if (!b.ringOut && !b.planarOut) convertRow<false>(OC, outW, ys + r * outW * OC, out, outDS);
  }
}

void residualBlockHere(ResidualBlock& b, const float* x, float* y) {
  if (!b.planes) return runPixelBlock(b, x, y);
  const size_t H = b.height, outH = b.halving ? H / 2 : H;
  for (size_t n = 0; n < b.batch; ++n)
    blockRowsHere(b, x + n * pictureFloats(b, true), y + n * pictureFloats(b, false), 0, outH);
}

// ---------------------------------------------------------------- the first convolution

// P output pixels by VV vectors of channels from v0: tap t of pixel p is src[p][offsets[t]].
template <int VV, int P>
HWY_INLINE void convTile(const DirectConv& c, const float* const* src, const ptrdiff_t* offsets, float* y, size_t v0,
                         V lo, V hi) {
  V acc[P][VV];
  pixelSums<VV, P, true>(acc, c.bias.data() + v0 * N, src, offsets, c.taps, c.weights.data() + v0 * N, c.paddedOut);
  storePixels<VV, P, false>(acc, nullptr, y, c.outC, v0, lo, hi);
}

template <int VV>
void convPixels(const DirectConv& c, const float* origin, ptrdiff_t pixelStep, long from, long to, float* yr,
                size_t v0, V lo, V hi) {
  constexpr int P = pixelTile(VV);
  long ox = from;
  for (; ox + P <= to; ox += P) {
    const float* src[P];
    for (int p = 0; p < P; ++p) src[p] = origin + (ox + p) * pixelStep;
    convTile<VV, P>(c, src, c.offsets.data(), yr + ox * static_cast<long>(c.outC), v0, lo, hi);
  }
  for (; ox < to; ++ox) {
    const float* src[1] = {origin + ox * pixelStep};
    convTile<VV, 1>(c, src, c.offsets.data(), yr + ox * static_cast<long>(c.outC), v0, lo, hi);
  }
}

// A pixel whose window leaves the picture reads a copy of it with zeros outside.
void edgePixel(DirectConv& c, const float* image, long iy0, long ox, float* y, V lo, V hi) {
  const long inH = static_cast<long>(c.inH), inW = static_cast<long>(c.inW), inC = static_cast<long>(c.inC);
  const long ix0 = ox * static_cast<long>(c.strideW) - static_cast<long>(c.padLeft);
  float* wnd = c.window.data();
  for (long ky = 0; ky < static_cast<long>(c.kernelH); ++ky)
    for (long kx = 0; kx < static_cast<long>(c.kernelW); ++kx) {
      const long iy = iy0 + ky, ix = ix0 + kx;
      const bool inside = iy >= 0 && iy < inH && ix >= 0 && ix < inW;
      for (long ch = 0; ch < inC; ++ch) *wnd++ = inside ? image[(iy * inW + ix) * inC + ch] : 0.0f;
    }
  const float* src[1] = {c.window.data()};
  const size_t vectors = vectorsFor(c.outC);
  for (size_t v0 = 0; v0 < vectors; v0 += static_cast<size_t>(kTiles.pixelVectors)) {
    const size_t count = std::min(vectors - v0, static_cast<size_t>(kTiles.pixelVectors));
    withCount<kTiles.pixelVectors>(count, [&](auto vv) {
      convTile<vv(), 1>(c, src, c.identity.data(), y + ox * static_cast<long>(c.outC), v0, lo, hi);
    });
  }
}

void runPixelConv(DirectConv& c, const float* x, float* y) {
  const D df;
  const V lo = hn::Set(df, c.outMin), hi = hn::Set(df, c.outMax);
  const long inH = static_cast<long>(c.inH), inW = static_cast<long>(c.inW);
  const long kh = static_cast<long>(c.kernelH), kw = static_cast<long>(c.kernelW);
  const ptrdiff_t pixelStep = static_cast<ptrdiff_t>(c.strideW * c.inC);
  // Columns whose window lies inside the picture.
  long firstInside = 0;
  while (firstInside < static_cast<long>(c.outW) &&
         firstInside * static_cast<long>(c.strideW) - static_cast<long>(c.padLeft) < 0)
    ++firstInside;
  long endInside = firstInside;
  while (endInside < static_cast<long>(c.outW) &&
         endInside * static_cast<long>(c.strideW) - static_cast<long>(c.padLeft) + kw <= inW)
    ++endInside;
  const size_t vectors = vectorsFor(c.outC);
  for (size_t n = 0; n < c.batch; ++n) {
    const float* image = x + n * c.inH * c.inW * c.inC;
    for (size_t oy = 0; oy < c.outH; ++oy) {
      float* yr = y + ((n * c.outH + oy) * c.outW) * c.outC;
      const long iy0 = static_cast<long>(oy * c.strideH) - static_cast<long>(c.padTop);
      const bool rowInside = iy0 >= 0 && iy0 + kh <= inH;
      const long from = rowInside ? firstInside : static_cast<long>(c.outW);
      for (long ox = 0; ox < from; ++ox) edgePixel(c, image, iy0, ox, yr, lo, hi);
      if (!rowInside) continue;
      const float* origin = image + (iy0 * inW - static_cast<long>(c.padLeft)) * static_cast<long>(c.inC);
      for (size_t v0 = 0; v0 < vectors; v0 += static_cast<size_t>(kTiles.pixelVectors)) {
        const size_t count = std::min(vectors - v0, static_cast<size_t>(kTiles.pixelVectors));
        withCount<kTiles.pixelVectors>(count, [&](auto vv) {
          convPixels<vv()>(c, origin, pixelStep, firstInside, endInside, yr, v0, lo, hi);
        });
      }
      for (long ox = endInside; ox < static_cast<long>(c.outW); ++ox) edgePixel(c, image, iy0, ox, yr, lo, hi);
    }
  }
}

// C neighbouring channels of N pixels from p, one vector per channel.
template <size_t C>
HWY_INLINE void loadChannels(const float* p, V (&v)[C]) {
  const D d;
  if constexpr (C == 1) v[0] = hn::LoadU(d, p);
  else if constexpr (C == 2) hn::LoadInterleaved2(d, p, v[0], v[1]);
  else if constexpr (C == 3) hn::LoadInterleaved3(d, p, v[0], v[1], v[2]);
  else hn::LoadInterleaved4(d, p, v[0], v[1], v[2], v[3]);
}

// An input row of pixels split into planes, one per channel and column remainder r of the
// stride S: column ix lands in plane (channel, ix % S) at 16 + ix / S. Whole groups of S N
// pixels go as vectors (the even and odd lanes of two for stride 2), the rest one by one; the
// columns after the row are never written and stay zero.
template <size_t C>
void splitRow(const DirectConv& c, const float* row, float* planes) {
  const D d;
  const size_t S = c.strideW, group = S * N, whole = c.inW / group * group, PF = c.planeFloats;
  size_t x = 0;
  for (; x < whole; x += group) {
    V v[2][C];
    for (size_t h = 0; h < S; ++h) loadChannels<C>(row + (x + h * N) * C, v[h]);
    for (size_t ch = 0; ch < C; ++ch) {
      if (S == 1) {
        hn::StoreU(v[0][ch], d, planes + ch * PF + kRow + x);
      } else {
        hn::StoreU(hn::ConcatEven(d, v[1][ch], v[0][ch]), d, planes + (2 * ch) * PF + kRow + x / 2);
        hn::StoreU(hn::ConcatOdd(d, v[1][ch], v[0][ch]), d, planes + (2 * ch + 1) * PF + kRow + x / 2);
      }
    }
  }
  for (; x < c.inW; ++x)
    for (size_t ch = 0; ch < C; ++ch) planes[(ch * S + x % S) * PF + kRow + x / S] = row[x * C + ch];
}

void splitRowOf(const DirectConv& c, const float* row, float* planes) {
  switch (c.inC) {
    case 1: return splitRow<1>(c, row, planes);
    case 2: return splitRow<2>(c, row, planes);
    case 3: return splitRow<3>(c, row, planes);
    default: return splitRow<4>(c, row, planes);
  }
}

constexpr size_t kMaxPlaneKernelRows = 16;
constexpr size_t kMaxTaps = kMaxPlaneKernelRows * kMaxPlaneKernelRows * 4;

// Output rows [from, to) of one picture `image` as planes, into ys or the ring of a pass.
void convRowsHere(DirectConv& c, const float* image, float* ys, size_t from, size_t to) {
  const D df;
  const size_t DS = hand::vectorsOf(c.outW) * kRow;
  const size_t slot = c.inC * c.strideW * c.planeFloats, kh = c.kernelH;
  const V lo = hn::Set(df, c.outMin), hi = hn::Set(df, c.outMax);
  float* ring = hand::lineAligned(c.ring);
  const float* zeros = ring + kh * slot;
  const float* rows[kMaxPlaneKernelRows];
  const float* taps[kMaxTaps];
  if (from == 0) c.nextRow = 0;
  for (size_t oy = from; oy < to; ++oy) {
    const long iy0 = static_cast<long>(oy * c.strideH) - static_cast<long>(c.padTop);
    c.nextRow = std::max(c.nextRow, iy0);
    for (size_t ky = 0; ky < kh; ++ky) {
      const long iy = iy0 + static_cast<long>(ky);
      if (iy < 0 || iy >= static_cast<long>(c.inH)) {
        rows[ky] = zeros;
        continue;
      }
      for (; c.nextRow <= iy; ++c.nextRow)
        splitRowOf(c, image + static_cast<size_t>(c.nextRow) * c.inW * c.inC,
                   ring + static_cast<size_t>(c.nextRow) % kh * slot);
      rows[ky] = ring + static_cast<size_t>(iy) % kh * slot;
    }
    for (size_t t = 0; t < c.taps; ++t) taps[t] = rows[c.tapRows[t]] + c.planeOffsets[t];
    float* yr = c.ringOut ? c.ringOut.row(oy) : ys + oy * c.outC * DS;
    planeRow<true>(c.bias.data(), c.outC, PlaneInputs{taps, nullptr, 0}, c.taps, c.weights.data(), c.paddedOut,
                   nullptr, 0, yr, DS, DS / N, c.outW, lo, hi);
  }
}

void runPlanarConv(DirectConv& c, const float* x, float* y) {
  for (size_t n = 0; n < c.batch; ++n)
    convRowsHere(c, x + n * c.inH * c.inW * c.inC, y + n * planarOutputFloats(c) / c.batch, 0, c.outH);
}

void directConvHere(DirectConv& c, const float* x, float* y) {
  if (c.planarOut) runPlanarConv(c, x, y);
  else runPixelConv(c, x, y);
}

const SimdKernels* kernelsHere() {
  static const SimdKernels kernels{HWY_TARGET, &residualBlockHere, &directConvHere, &blockRowsHere, &convRowsHere};
  return &kernels;
}

#endif  // HWY_TARGET & (HWY_EMU128 | HWY_SCALAR)

}  // namespace HWY_NAMESPACE
}  // namespace nnrt
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace nnrt {

HWY_EXPORT(kernelsHere);

const SimdKernels* simdKernels() {
  if (!fastPathsAllowed()) return nullptr;
  return HWY_DYNAMIC_DISPATCH(kernelsHere)();
}

}  // namespace nnrt

#endif  // HWY_ONCE
