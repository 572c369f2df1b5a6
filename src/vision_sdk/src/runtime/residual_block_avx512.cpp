// The AVX-512 kernels of the residual blocks, written with its intrinsics: on AVX-512 they measured
// faster than the AVX-512 build of the one source for every target (simd_kernels.cpp), so they
// stay that target's path (simd_kernels.h).
#include "runtime/residual_block.h"

#include <algorithm>
#include <type_traits>

#include "runtime/hand_kernel_support.h"
#include "runtime/simd_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

// GCC 12 warns inside its own min/max intrinsics (an undefined vector it starts from).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace nnrt {

namespace {

using namespace hand;

// Pixels per tile, so that tile sums, one row of weights and a broadcast fit 32 registers.
constexpr int tilePixels(int vectors) { return vectors <= 3 ? 8 : vectors <= 4 ? 6 : vectors <= 6 ? 4 : vectors <= 7 ? 3 : 2; }

__attribute__((target("avx512f"))) inline __mmask16 firstLanes(size_t n) {
  return n >= kLanes ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << n) - 1);
}

// Sums of O channels by P vectors of pixels on channel planes: each starts at its channel's bias
// and takes w[o] x in[p], the weight broadcast over the pixels.
template <int O, int P>
__attribute__((target("avx512f"))) inline void startSums(__m512 (&acc)[O][P], const float* bias) {
#pragma GCC unroll 8
  for (int o = 0; o < O; ++o) {
    const __m512 b = _mm512_set1_ps(bias[o]);
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) acc[o][p] = b;
  }
}

template <int O, int P>
__attribute__((target("avx512f"))) inline void addProducts(__m512 (&acc)[O][P], const float* w, const float* in) {
  __m512 v[P];
#pragma GCC unroll 4
  for (int p = 0; p < P; ++p) v[p] = _mm512_loadu_ps(in + static_cast<size_t>(p) * kLanes);
#pragma GCC unroll 8
  for (int o = 0; o < O; ++o) {
    const __m512 s = _mm512_set1_ps(w[o]);
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) acc[o][p] = _mm512_fmadd_ps(s, v[p], acc[o][p]);
  }
}

// Calls f(std::integral_constant<int, n>) for 1 <= n <= kMaxVectors; nothing otherwise.
template <class F>
void withVectorCount(size_t n, F&& f) {
  switch (n) {
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    case 4: f(std::integral_constant<int, 4>{}); break;
    case 5: f(std::integral_constant<int, 5>{}); break;
    case 6: f(std::integral_constant<int, 6>{}); break;
    case 7: f(std::integral_constant<int, 7>{}); break;
    case 8: f(std::integral_constant<int, 8>{}); break;
    default: break;
  }
}

size_t outWidth(const ResidualBlock& b) { return b.halving ? b.width / 2 : b.width; }

template <int NV>
__attribute__((target("avx512f"))) inline __mmask16 laneMask(int v, __mmask16 tail) {
  return v == NV - 1 ? tail : static_cast<__mmask16>(0xFFFF);
}

// P pixels: pointwise over the `channels` of the depthwise row `d`, the residual `x` and the
// clamp, into `outChannels` of `y`.
template <int NV, int P>
__attribute__((target("avx512f"))) void pointwiseTile(const ResidualBlock& b, const float* d, const float* x, float* y,
                                                      __mmask16 tail, __m512 lo, __m512 hi) {
  const size_t K = b.channels, CP = b.paddedChannels, C = b.outChannels, WP = b.paddedOut;
  __m512 acc[P][NV];
#pragma GCC unroll 8
  for (int v = 0; v < NV; ++v) {
    const __m512 bias = _mm512_loadu_ps(b.pwBias.data() + v * kLanes);
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) acc[p][v] = bias;
  }
  const float* w = b.pwWeights.data();
  for (size_t k = 0; k < K; ++k, w += WP) {
    __m512 wv[NV];
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) wv[v] = _mm512_loadu_ps(w + v * kLanes);
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) {
      const __m512 s = _mm512_set1_ps(d[p * CP + k]);
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) acc[p][v] = _mm512_fmadd_ps(s, wv[v], acc[p][v]);
    }
  }
#pragma GCC unroll 8
  for (int p = 0; p < P; ++p) {
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) {
      const __mmask16 m = laneMask<NV>(v, tail);
      __m512 r = _mm512_add_ps(_mm512_maskz_loadu_ps(m, x + p * C + v * kLanes), acc[p][v]);
      r = _mm512_min_ps(_mm512_max_ps(r, lo), hi);
      _mm512_mask_storeu_ps(y + p * C + v * kLanes, m, r);
    }
  }
}

// Depthwise 3x3 with stride S (1 or 2) of Q neighbouring output pixels starting at column c,
// all with their window inside the row, one slice of 16 channels at a time (channels are
// independent). Each input pixel of a row is loaded once and feeds every output it touches; Q
// independent sums hide the latency of the multiply-adds.
template <int Q, int S, bool kWhole>
__attribute__((target("avx512f"))) void depthwiseTile(const ResidualBlock& b, const float* const* rows, size_t c,
                                                      float* d, size_t v, __mmask16 m) {
  const size_t C = b.channels, CP = b.paddedChannels;
  __m512 acc[Q];
  const __m512 bias = _mm512_loadu_ps(b.dwBias.data() + v * kLanes);
#pragma GCC unroll 16
  for (int q = 0; q < Q; ++q) acc[q] = bias;
#pragma GCC unroll 3
  for (int dy = 0; dy < 3; ++dy) {
    const float* w = b.dwWeights.data() + static_cast<size_t>(dy * 3) * CP + v * kLanes;
    const __m512 w0 = _mm512_loadu_ps(w), w1 = _mm512_loadu_ps(w + CP), w2 = _mm512_loadu_ps(w + 2 * CP);
    const float* p = rows[dy] + (S == 1 ? c - 1 : 2 * c) * C + v * kLanes;
#pragma GCC unroll 33
    for (int j = 0; j < S * (Q - 1) + 3; ++j, p += C) {
      const __m512 in = kWhole ? _mm512_loadu_ps(p) : _mm512_maskz_loadu_ps(m, p);
      if constexpr (S == 1) {
        if (j < Q) acc[j] = _mm512_fmadd_ps(in, w0, acc[j]);
        if (j >= 1 && j <= Q) acc[j - 1] = _mm512_fmadd_ps(in, w1, acc[j - 1]);
        if (j >= 2) acc[j - 2] = _mm512_fmadd_ps(in, w2, acc[j - 2]);
      } else {
        if (j % 2 == 0 && j / 2 < Q) acc[j / 2] = _mm512_fmadd_ps(in, w0, acc[j / 2]);
        if (j % 2 == 1) acc[j / 2] = _mm512_fmadd_ps(in, w1, acc[j / 2]);
        if (j % 2 == 0 && j >= 2) acc[j / 2 - 1] = _mm512_fmadd_ps(in, w2, acc[j / 2 - 1]);
      }
    }
  }
#pragma GCC unroll 16
  for (int q = 0; q < Q; ++q) _mm512_storeu_ps(d + (c + q) * CP + v * kLanes, acc[q]);
}

// Every channel slice of Q pixels; whole slices load without a mask, only the last slice of a
// channel count that is no multiple of 16 needs one.
template <int Q, bool kHalving>
__attribute__((target("avx512f"))) void depthwiseTiles(const ResidualBlock& b, const float* const* rows, size_t c,
                                                       float* d, __mmask16 tail) {
  const size_t slices = b.paddedChannels / kLanes;
  for (size_t v = 0; v < slices; ++v) {
    const bool whole = v + 1 < slices || tail == 0xFFFF;
    constexpr int S = kHalving ? 2 : 1;
    if (whole) depthwiseTile<Q, S, true>(b, rows, c, d, v, 0xFFFF);
    else depthwiseTile<Q, S, false>(b, rows, c, d, v, tail);
  }
}

// One pixel of the depthwise part, for the columns whose window leaves the row.
__attribute__((target("avx512f"))) void depthwiseEdge(const ResidualBlock& b, const float* const* rows, size_t c,
                                                      float* d, __mmask16 tail) {
  const size_t W = b.width, C = b.channels, CP = b.paddedChannels, slices = CP / kLanes;
  const long first = b.halving ? 2 * static_cast<long>(c) : static_cast<long>(c) - 1;
  for (size_t v = 0; v < slices; ++v) {
    const __mmask16 m = v + 1 < slices ? static_cast<__mmask16>(0xFFFF) : tail;
    __m512 acc = _mm512_loadu_ps(b.dwBias.data() + v * kLanes);
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx) {
        const long cc = first + dx;
        if (cc < 0 || cc >= static_cast<long>(W)) continue;
        const float* p = rows[dy] + static_cast<size_t>(cc) * C + v * kLanes;
        const float* w = b.dwWeights.data() + static_cast<size_t>(dy * 3 + dx) * CP + v * kLanes;
        acc = _mm512_fmadd_ps(_mm512_maskz_loadu_ps(m, p), _mm512_loadu_ps(w), acc);
      }
    _mm512_storeu_ps(d + c * CP + v * kLanes, acc);
  }
}

// The residual of a halving block: the 2 x 2 maximum of input rows `top` and `top + W * C`, its
// channels beyond the input's left at zero.
__attribute__((target("avx512f"))) void pooledRow(ResidualBlock& b, const float* top, __mmask16 tail) {
  const size_t C = b.channels, OC = b.outChannels, slices = b.paddedChannels / kLanes, rowFloats = b.width * C;
  for (size_t c = 0; c < b.width / 2; ++c) {
    const float* p = top + 2 * c * C;
    for (size_t v = 0; v < slices; ++v) {
      const __mmask16 m = v + 1 < slices ? static_cast<__mmask16>(0xFFFF) : tail;
      const float* q = p + v * kLanes;
      const __m512 a = _mm512_max_ps(_mm512_maskz_loadu_ps(m, q), _mm512_maskz_loadu_ps(m, q + C));
      const __m512 e = _mm512_max_ps(_mm512_maskz_loadu_ps(m, q + rowFloats), _mm512_maskz_loadu_ps(m, q + rowFloats + C));
      _mm512_mask_storeu_ps(b.pooled.data() + c * OC + v * kLanes, m, _mm512_max_ps(a, e));
    }
  }
}

template <int NV>
__attribute__((target("avx512f"))) void runBlock(ResidualBlock& b, const float* x, float* y) {
  const size_t H = b.height, W = b.width, C = b.channels, CP = b.paddedChannels, OC = b.outChannels;
  const size_t outH = b.halving ? H / 2 : H, outW = b.halving ? W / 2 : W;
  auto maskOf = [](size_t channels) {
    return channels % kLanes ? static_cast<__mmask16>((1u << (channels % kLanes)) - 1) : static_cast<__mmask16>(0xFFFF);
  };
  const __mmask16 inTail = maskOf(C), outTail = maskOf(OC);
  const __m512 lo = _mm512_set1_ps(b.outMin), hi = _mm512_set1_ps(b.outMax);
  constexpr int P = tilePixels(NV);
  float* d = b.row.data();
  const size_t rowFloats = W * C, outRowFloats = outW * OC;
  for (size_t n = 0; n < b.batch; ++n) {
    const float* xs = x + n * H * rowFloats;
    float* ys = y + n * outH * outRowFloats;
    for (size_t r = 0; r < outH; ++r) {
      const float* rows[3];
      pixelWindow(b, xs, r, rows);
      // Depthwise 3x3 into the row buffer; the tiles take the columns whose window is inside.
      size_t c = 0;
      if (b.halving) {
        for (; 2 * c + 2 * 7 < W; c += 7) depthwiseTiles<7, true>(b, rows, c, d, inTail);
        for (; 2 * c + 2 < W; ++c) depthwiseTiles<1, true>(b, rows, c, d, inTail);
        for (; c < outW; ++c) depthwiseEdge(b, rows, c, d, inTail);
      } else {
        depthwiseEdge(b, rows, 0, d, inTail);
        if (W > 1) {
          c = 1;
          for (; c + 14 < W; c += 14) depthwiseTiles<14, false>(b, rows, c, d, inTail);
          for (; c + 4 < W; c += 4) depthwiseTiles<4, false>(b, rows, c, d, inTail);
          for (; c + 1 < W; ++c) depthwiseTiles<1, false>(b, rows, c, d, inTail);
          depthwiseEdge(b, rows, W - 1, d, inTail);
        }
      }
      // Pointwise, residual and clamp, straight into the output row.
      const float* xr = xs + r * rowFloats;
      if (b.halving) {
        pooledRow(b, xs + 2 * r * rowFloats, inTail);
        xr = b.pooled.data();
      }
      float* yr = ys + r * outRowFloats;
      c = 0;
      for (; c + P <= outW; c += P) pointwiseTile<NV, P>(b, d + c * CP, xr + c * OC, yr + c * OC, outTail, lo, hi);
      for (; c < outW; ++c) pointwiseTile<NV, 1>(b, d + c * CP, xr + c * OC, yr + c * OC, outTail, lo, hi);
    }
  }
}

// Rows r - 1, r and r + 1 at column 0 of channel 0; channel c is `stride` floats further.
struct PlaneRows {
  const float* rows[3];
  size_t stride;
};

// One vector of the depthwise row of one channel: for each of the three rows, the centre vector
// and its neighbours, from which the left and right windows are made by shifting one lane.
__attribute__((target("avx512f"))) void depthwisePlaneChannel(const __m512* w, __m512 bias, const float* const* r,
                                                             size_t vectors, float* d) {
  const __m512 zero = _mm512_setzero_ps();
  __m512 prev[3], cur[3];
#pragma GCC unroll 3
  for (int k = 0; k < 3; ++k) {
    prev[k] = zero;
    cur[k] = _mm512_loadu_ps(r[k]);
  }
  for (size_t j = 0; j < vectors; ++j) {
    // One sum per row, added at the end: three short chains of multiply-adds instead of one long.
    __m512 acc[3] = {bias, zero, zero};
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      const __m512 next = j + 1 < vectors ? _mm512_loadu_ps(r[k] + (j + 1) * kLanes) : zero;
      const __m512i c = _mm512_castps_si512(cur[k]);
      const __m512 left = _mm512_castsi512_ps(_mm512_alignr_epi32(c, _mm512_castps_si512(prev[k]), 15));
      const __m512 right = _mm512_castsi512_ps(_mm512_alignr_epi32(_mm512_castps_si512(next), c, 1));
      acc[k] = _mm512_fmadd_ps(left, w[k * 3], acc[k]);
      acc[k] = _mm512_fmadd_ps(cur[k], w[k * 3 + 1], acc[k]);
      acc[k] = _mm512_fmadd_ps(right, w[k * 3 + 2], acc[k]);
      prev[k] = cur[k];
      cur[k] = next;
    }
    _mm512_storeu_ps(d + j * kLanes, _mm512_add_ps(_mm512_add_ps(acc[0], acc[1]), acc[2]));
  }
}

// Columns 2c and 2c + 1 of the 32 in a and b: the even and the odd lanes.
__attribute__((target("avx512f"))) inline __m512 evenLanes(__m512 a, __m512 b) {
  return _mm512_permutex2var_ps(a, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
}
__attribute__((target("avx512f"))) inline __m512 oddLanes(__m512 a, __m512 b) {
  return _mm512_permutex2var_ps(a, _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b);
}

// Vector v of a plane row of `count` vectors; zeros past its end.
__attribute__((target("avx512f"))) inline __m512 planeVector(const float* row, size_t v, size_t count) {
  return v < count ? _mm512_loadu_ps(row + v * kLanes) : _mm512_setzero_ps();
}

// The same with stride 2 (a halving block): output column c takes input columns 2c, 2c + 1 and
// 2c + 2, the even and odd lanes of two input vectors and the even ones shifted by one lane.
__attribute__((target("avx512f"))) void depthwiseHalvingChannel(const __m512* w, __m512 bias, const float* const* r,
                                                               size_t inVectors, size_t vectors, float* d) {
  const __m512 zero = _mm512_setzero_ps();
  for (size_t j = 0; j < vectors; ++j) {
    __m512 acc[3] = {bias, zero, zero};
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      const __m512 even = evenLanes(planeVector(r[k], 2 * j, inVectors), planeVector(r[k], 2 * j + 1, inVectors));
      const __m512 odd = oddLanes(planeVector(r[k], 2 * j, inVectors), planeVector(r[k], 2 * j + 1, inVectors));
      const __m512 next = planeVector(r[k], 2 * j + 2, inVectors);
      const __m512 right = _mm512_castsi512_ps(_mm512_alignr_epi32(_mm512_castps_si512(next), _mm512_castps_si512(even), 1));
      acc[k] = _mm512_fmadd_ps(even, w[k * 3], acc[k]);
      acc[k] = _mm512_fmadd_ps(odd, w[k * 3 + 1], acc[k]);
      acc[k] = _mm512_fmadd_ps(right, w[k * 3 + 2], acc[k]);
    }
    _mm512_storeu_ps(d + j * kLanes, _mm512_add_ps(_mm512_add_ps(acc[0], acc[1]), acc[2]));
  }
}

// The depthwise row of every channel into `d`, [channels][output vectors x 16].
__attribute__((target("avx512f"))) void depthwisePlanes(const ResidualBlock& b, const PlaneRows& in, float* d) {
  const size_t CP = b.paddedChannels, inVectors = vectorsOf(b.width), vectors = vectorsOf(outWidth(b));
  for (size_t c = 0; c < b.channels; ++c, d += vectors * kLanes) {
    __m512 w[9];
#pragma GCC unroll 9
    for (int t = 0; t < 9; ++t) w[t] = _mm512_set1_ps(b.dwWeights[static_cast<size_t>(t) * CP + c]);
    const float* r[3] = {in.rows[0] + c * in.stride, in.rows[1] + c * in.stride, in.rows[2] + c * in.stride};
    if (b.halving) depthwiseHalvingChannel(w, _mm512_set1_ps(b.dwBias[c]), r, inVectors, vectors, d);
    else depthwisePlaneChannel(w, _mm512_set1_ps(b.dwBias[c]), r, vectors, d);
  }
}

// The residual of a halving block on planes: the 2 x 2 maximum of rows `top` and `bottom` into
// the first channels of `pooled`; the channels after the input's stay zero.
__attribute__((target("avx512f"))) void pooledPlanes(const ResidualBlock& b, const float* top, const float* bottom,
                                                    size_t stride, float* pooled) {
  const size_t inVectors = vectorsOf(b.width), vectors = vectorsOf(outWidth(b));
  for (size_t c = 0; c < b.channels; ++c, top += stride, bottom += stride, pooled += vectors * kLanes)
    for (size_t j = 0; j < vectors; ++j) {
      const __m512 a = _mm512_max_ps(planeVector(top, 2 * j, inVectors), planeVector(bottom, 2 * j, inVectors));
      const __m512 e = _mm512_max_ps(planeVector(top, 2 * j + 1, inVectors), planeVector(bottom, 2 * j + 1, inVectors));
      _mm512_storeu_ps(pooled + j * kLanes, _mm512_max_ps(evenLanes(a, e), oddLanes(a, e)));
    }
}

// O output channels from o0 by P vectors of pixels from j0: pointwise over the depthwise row `d`,
// the residual `x` and the clamp. Lanes past the width are stored as zeros: the padding.
template <int O, int P>
__attribute__((target("avx512f"))) void pointwisePlaneTile(const ResidualBlock& b, const float* d, size_t DS, size_t o0,
                                                          size_t j0, const float* x, size_t xs, float* y, size_t ys,
                                                          size_t lastVector, __mmask16 tail, __m512 lo, __m512 hi) {
  __m512 acc[O][P];
  startSums<O, P>(acc, b.pwBias.data() + o0);
  const float* w = b.pwWeights.data() + o0;
  const float* dk = d + j0 * kLanes;
  for (size_t k = 0; k < b.channels; ++k, w += b.paddedOut, dk += DS) addProducts<O, P>(acc, w, dk);
#pragma GCC unroll 8
  for (int o = 0; o < O; ++o) {
    const size_t oc = o0 + static_cast<size_t>(o);
#pragma GCC unroll 4
    for (int p = 0; p < P; ++p) {
      const size_t at = (j0 + static_cast<size_t>(p)) * kLanes;
      __m512 r = _mm512_add_ps(_mm512_loadu_ps(x + oc * xs + at), acc[o][p]);
      r = _mm512_min_ps(_mm512_max_ps(r, lo), hi);
      if (j0 + static_cast<size_t>(p) == lastVector) r = _mm512_maskz_mov_ps(tail, r);
      _mm512_storeu_ps(y + oc * ys + at, r);
    }
  }
}

template <int P>
__attribute__((target("avx512f"))) void pointwisePlaneColumns(const ResidualBlock& b, const float* d, size_t DS, size_t j0,
                                                             const float* x, size_t xs, float* y, size_t ys,
                                                             __mmask16 tail, __m512 lo, __m512 hi) {
  constexpr int O = 24 / P;
  const size_t last = vectorsOf(outWidth(b)) - 1;
  size_t o = 0;
  for (; o + O <= b.outChannels; o += O) pointwisePlaneTile<O, P>(b, d, DS, o, j0, x, xs, y, ys, last, tail, lo, hi);
  for (; o < b.outChannels; ++o) pointwisePlaneTile<1, P>(b, d, DS, o, j0, x, xs, y, ys, last, tail, lo, hi);
}

// r[i] becomes what was lane i of r[0..15].
__attribute__((target("avx512f"))) inline void transpose16(__m512* r) {
  __m512 t[16];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    t[2 * i] = _mm512_unpacklo_ps(r[2 * i], r[2 * i + 1]);
    t[2 * i + 1] = _mm512_unpackhi_ps(r[2 * i], r[2 * i + 1]);
  }
#pragma GCC unroll 4
  for (int g = 0; g < 16; g += 4) {
    r[g] = _mm512_shuffle_ps(t[g], t[g + 2], 0x44);
    r[g + 1] = _mm512_shuffle_ps(t[g], t[g + 2], 0xEE);
    r[g + 2] = _mm512_shuffle_ps(t[g + 1], t[g + 3], 0x44);
    r[g + 3] = _mm512_shuffle_ps(t[g + 1], t[g + 3], 0xEE);
  }
#pragma GCC unroll 2
  for (int h = 0; h < 16; h += 8)
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      t[h + i] = _mm512_shuffle_f32x4(r[h + i], r[h + 4 + i], 0x88);
      t[h + 4 + i] = _mm512_shuffle_f32x4(r[h + i], r[h + 4 + i], 0xDD);
    }
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) {
    r[i] = _mm512_shuffle_f32x4(t[i], t[8 + i], 0x88);
    r[8 + i] = _mm512_shuffle_f32x4(t[i], t[8 + i], 0xDD);
  }
}

// A row of pixels ([width][channels]) to planes ([channels][stride]) or back, 16 pixels by 16
// channels at a time; plane lanes past the width are zeros.
template <bool kToPlanes>
__attribute__((target("avx512f"))) void convertRow(size_t C, size_t W, float* pixels, float* planes, size_t stride) {
  for (size_t x = 0; x < W; x += kLanes) {
    const size_t n = std::min(kLanes, W - x);
    for (size_t c = 0; c < C; c += kLanes) {
      const size_t channels = std::min(kLanes, C - c);
      const __mmask16 m = firstLanes(channels);
      const size_t count = kToPlanes ? n : channels;
      __m512 r[16];
      for (size_t i = 0; i < kLanes; ++i)
        r[i] = i >= count          ? _mm512_setzero_ps()
               : kToPlanes         ? _mm512_maskz_loadu_ps(m, pixels + (x + i) * C + c)
                                   : _mm512_loadu_ps(planes + (c + i) * stride + x);
      transpose16(r);
      if (kToPlanes)
        for (size_t i = 0; i < channels; ++i) _mm512_storeu_ps(planes + (c + i) * stride + x, r[i]);
      else
        for (size_t p = 0; p < n; ++p) _mm512_mask_storeu_ps(pixels + (x + p) * C + c, m, r[p]);
    }
  }
}

}  // namespace

// Output rows [from, to) of one picture of a block on planes (see blockRowsHere in simd_kernels.cpp).
__attribute__((target("avx512f"))) void blockRowsAvx512(ResidualBlock& b, const float* xs, float* ys, size_t from,
                                                        size_t to) {
  const size_t W = b.width, C = b.channels, OC = b.outChannels, DS = vectorsOf(W) * kLanes;
  const size_t outW = outWidth(b), vectors = vectorsOf(outW), outDS = vectors * kLanes;
  const size_t rowFloats = C * DS, outRowFloats = OC * outDS;
  const __mmask16 tail = outW % kLanes ? firstLanes(outW % kLanes) : static_cast<__mmask16>(0xFFFF);
  const __m512 lo = _mm512_set1_ps(b.outMin), hi = _mm512_set1_ps(b.outMax);
  float* d = lineAligned(b.row);
  float* ring = lineAligned(b.ring);
  float* pooled = lineAligned(b.pooled);
  const float* zeros = lineAligned(b.zeros);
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
    float* out = b.ringOut ? b.ringOut.row(r) : b.planarOut ? ys + r * outRowFloats : lineAligned(b.outRow);
    size_t j = 0;
    for (; j + 4 <= vectors; j += 4) pointwisePlaneColumns<4>(b, d, outDS, j, residual, outDS, out, outDS, tail, lo, hi);
    for (; j + 2 <= vectors; j += 2) pointwisePlaneColumns<2>(b, d, outDS, j, residual, outDS, out, outDS, tail, lo, hi);
    for (; j < vectors; ++j) pointwisePlaneColumns<1>(b, d, outDS, j, residual, outDS, out, outDS, tail, lo, hi);
    if (!b.ringOut && !b.planarOut) convertRow<false>(OC, outW, ys + r * outW * OC, out, outDS);
  }
}

void runResidualBlockAvx512(ResidualBlock& b, const float* x, float* y) {
  if (b.planes) {
    for (size_t n = 0; n < b.batch; ++n)
      blockRowsAvx512(b, x + n * pictureFloats(b, true), y + n * pictureFloats(b, false), 0,
                      b.halving ? b.height / 2 : b.height);
    return;
  }
  withVectorCount(b.paddedOut / kLanes, [&](auto vectors) { runBlock<vectors()>(b, x, y); });
}

}  // namespace nnrt

#pragma GCC diagnostic pop
#endif
